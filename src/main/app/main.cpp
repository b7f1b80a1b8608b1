#include "main/app/shell_main.h"

int main(int argc, char** argv) {
  velmo::shell::shell_main(argc, argv);
}
