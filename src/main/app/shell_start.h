// What the entry hands to the setup step: made once at start-up, moved into the setup step.
#pragma once

#include <string>

namespace velmo::app {

struct ShellStart {
  std::string title;      // the main window's title (window_title)
  std::string panel_url;  // the panel address chosen at start-up; never changed afterwards
};

}  // namespace velmo::app
