#include "main/commands/own_page_window.h"

#include "host/webview.h"
#include "main/commands/own_page.h"

namespace velmo::commands {

bool is_own_page(host::Window& window) {
  std::shared_ptr<host::WebView> webview = window.webview();
  if (!webview) return false;
  vx::Result<std::string> address = webview->url();
  if (!address) return false;
  return is_own_page(window.label(), std::string_view(*address));
}

}  // namespace velmo::commands
