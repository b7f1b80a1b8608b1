#include "main/app/shell_main.h"

int main(int argc, char** argv) {
  velmo::app::shell_main(argc, argv);
}
