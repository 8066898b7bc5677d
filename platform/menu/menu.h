// The application menu model and its installation as the GtkApplication's menu bar.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/result.h"

typedef struct _GtkApplication GtkApplication;

namespace platform {

enum class PredefinedKind {
  Separator,
  Hide,
  HideOthers,
  ShowAll,
  Quit,
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  ToggleFullScreen,
  Minimize,
  Zoom,
  CloseWindow,
};

struct CustomItem {
  std::string id;
  std::string text;
  bool enabled = true;
  std::optional<std::string> accelerator;  // GTK accelerator syntax, e.g. "<Primary>q"
};

struct PredefinedItem {
  PredefinedKind kind;
  std::optional<std::string> text;  // none: the platform's default title
};

using MenuItem = std::variant<CustomItem, PredefinedItem>;

struct Submenu {
  std::string title;
  bool enabled = true;
  std::vector<MenuItem> items;
};

struct Menu {
  std::vector<Submenu> submenus;
};

// Default title of a predefined item ("_" marks the mnemonic; "{}" is the application name
// already filled in with app_name).
std::string default_title(PredefinedKind kind, const std::string& app_name);

// Installs menu as app's menu bar with its actions and accelerators. Custom items call
// on_custom_item with their id.
base::Status install_menu_bar(GtkApplication* app, const Menu& menu, const std::string& app_name,
                              std::function<void(const std::string&)> on_custom_item);

}  // namespace platform
