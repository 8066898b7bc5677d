// App::set_menu lives apart so that programs without a menu do not pull in the menu module.
#include "platform/runtime/app.h"
#include "platform/runtime/app_state.h"

namespace platform {

base::Result<std::optional<Menu>> App::set_menu(Menu menu) {
  std::weak_ptr<State> weak = state_;
  std::string app_name = state_->context.identity.name;
  base::Status installed =
      install_menu_bar(state_->gtk_app.get(), menu, app_name, [weak](const std::string& id) {
        auto state = weak.lock();
        if (!state) return;
        App app(state);
        // A copy: a listener may change the list.
        auto listeners = state->menu_listeners;
        for (auto& listener : listeners) listener(app, id);
      });
  if (!installed.ok()) return base::fail(installed.error());
  std::optional<Menu> previous = std::move(state_->menu);
  state_->menu = std::move(menu);
  return previous;
}

}  // namespace platform
