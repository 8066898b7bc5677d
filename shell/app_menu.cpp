/*
 * Builds a fixed menu bar (a product-named submenu, then Edit, View, Window and an empty Help) and
 * installs it through App::set_menu. About is the only custom item and carries kAboutItemId;
 * handle_menu_event sends that id back to show_about_window. Every other entry is one of the
 * platform's predefined kinds.
 */
#include "shell/app_menu.h"

#include <utility>

#include "context/constants.h"
#include "platform/menu/menu.h"
#include "shell/about_window.h"

namespace shell {

namespace {

using platform::CustomItem;
using platform::PredefinedItem;
using platform::PredefinedKind;
using platform::Submenu;

PredefinedItem standard(PredefinedKind kind) {
  return PredefinedItem{kind, std::nullopt};
}

// The product-named submenu comes first and About heads it. Separators split About, then the hide
// and show entries, then Quit.
platform::Menu app_menu() {
  const std::string product(velmora::kProductName);
  CustomItem about{kAboutItemId, about_title(), true, std::nullopt};
  platform::Menu menu;
  menu.submenus = {
      Submenu{product,
              true,
              {about, standard(PredefinedKind::Separator), standard(PredefinedKind::Hide),
               standard(PredefinedKind::HideOthers), standard(PredefinedKind::ShowAll),
               standard(PredefinedKind::Separator), standard(PredefinedKind::Quit)}},
      Submenu{"Edit",
              true,
              {standard(PredefinedKind::Undo), standard(PredefinedKind::Redo),
               standard(PredefinedKind::Separator), standard(PredefinedKind::Cut),
               standard(PredefinedKind::Copy), standard(PredefinedKind::Paste),
               standard(PredefinedKind::SelectAll)}},
      Submenu{"View", true, {standard(PredefinedKind::ToggleFullScreen)}},
      Submenu{"Window",
              true,
              {standard(PredefinedKind::Minimize), standard(PredefinedKind::Zoom),
               standard(PredefinedKind::CloseWindow)}},
      Submenu{"Help", true, {}},
  };
  return menu;
}

}  // namespace

base::Status build_app_menu(platform::App& app) {
  // The menu it replaces, if any, is released here.
  auto previous = app.set_menu(app_menu());
  // Only the error of set_menu is passed on, with its text unchanged; a success value is dropped.
  if (!previous.ok()) return base::fail(std::move(previous).error());
  return {};
}

// The whole id is compared with string equality, so "about " or "About" does nothing, and neither
// does any other id.
void handle_menu_event(platform::App& app, const std::string& item_id) {
  if (item_id == kAboutItemId) show_about_window(app);
}

}  // namespace shell
