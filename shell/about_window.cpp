#include "shell/about_window.h"

#include <string>
#include <utility>

#include "context/constants.h"
#include "platform/window/window.h"

namespace shell {

std::string about_title() {
  return "Sobre " + std::string(velmora::kProductName);
}

void show_about_window(platform::App& app) {
  if (auto existing = app.window(velmora::kAboutWindowLabel)) {
    // Only the focus: not shown, de-iconified or reloaded; a failure is not the user's concern.
    (void)existing->request_focus();
    return;
  }
  platform::WindowBuilder builder(app, std::string(velmora::kAboutWindowLabel),
                                  platform::LocalPath{std::string(velmora::kAboutPage)});
  // Catalan beside the English menu items: the local pages, this title with them, are the
  // product's Catalan texts, not an untranslated leftover.
  builder.title(about_title())
      .inner_size(340, 320)
      .resizable(false)
      .minimizable(false)
      .maximizable(false)
      .center();
  // A build error is dropped: the user sees nothing happen.
  auto built = std::move(builder).build();
  (void)built;
}

}  // namespace shell
