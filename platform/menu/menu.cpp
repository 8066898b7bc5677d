/*
 * Turns a Menu description into the GtkApplication menu bar, and registers the app actions and
 * accelerators its items trigger. install_menu_bar first clears old custom accelerators, then
 * MenuModelBuilder builds the model and records enabled custom ids in a CustomBinding. After that
 * it adds the actions; each replaces any same-named action of an earlier install. All enabled
 * custom items share one string-parameter action carrying the item id, and on_custom filters that
 * id against the recorded set. Key-press hooks on every window let a focused web view see the
 * editing shortcuts before the menu accelerators do.
 */
#include "platform/menu/menu.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <set>
#include <string_view>
#include <utility>

#include "platform/runtime/destroy_notify.h"
#include "platform/runtime/gobject_ptr.h"

namespace platform {

namespace {

// The app action that every enabled custom item activates, with the item id as its parameter.
constexpr const char* kCustomAction = "menu-item";
// Disabled custom items and submenus point here: a disabled action greys them out.
constexpr const char* kDisabledItemAction = "menu-item-disabled";
constexpr const char* kDisabledSubmenuAction = "menu-submenu-disabled";

struct Predefined {
  const char* action;  // app action name; null for a separator
  const char* title;   // "_" marks the mnemonic, "{}" the application name
  const char* accel;   // null: none
};

// Separator gets no action; MenuModelBuilder::submenu turns separators into section borders before
// add is reached, so no "app." name is built from a null action.
Predefined predefined(PredefinedKind kind) {
  switch (kind) {
    case PredefinedKind::Separator:
      return {nullptr, "", nullptr};
    case PredefinedKind::Hide:
      return {"hide", "Hide {}", "<Primary>h"};
    case PredefinedKind::HideOthers:
      return {"hide-others", "Hide Others", nullptr};
    case PredefinedKind::ShowAll:
      return {"show-all", "Show All", nullptr};
    case PredefinedKind::Quit:
      return {"quit", "Quit {}", "<Primary>q"};
    case PredefinedKind::Undo:
      return {"undo", "Undo", "<Primary>z"};
    case PredefinedKind::Redo:
      return {"redo", "Redo", "<Primary><Shift>z"};
    case PredefinedKind::Cut:
      return {"cut", "Cu_t", "<Primary>x"};
    case PredefinedKind::Copy:
      return {"copy", "_Copy", "<Primary>c"};
    case PredefinedKind::Paste:
      return {"paste", "_Paste", "<Primary>v"};
    case PredefinedKind::SelectAll:
      return {"select-all", "Select _All", "<Primary>a"};
    case PredefinedKind::ToggleFullScreen:
      return {"toggle-fullscreen", "Toggle Full Screen", "F11"};
    case PredefinedKind::Minimize:
      return {"minimize", "_Minimize", "<Primary>m"};
    case PredefinedKind::Zoom:
      return {"zoom", "Zoom", nullptr};
    case PredefinedKind::CloseWindow:
      return {"close-window", "C_lose Window", "<Primary>w"};
  }
  // Reached only by a value outside the enum.
  return {nullptr, "", nullptr};
}

// A literal "_" would otherwise mark the next letter as the mnemonic.
std::string escape_mnemonics(const std::string& text) {
  // For example "my_app" becomes "my__app", which GTK shows as "my_app" with no mnemonic.
  std::string out;
  for (char c : text) {
    if (c == '_') out += '_';
    out += c;
  }
  return out;
}

// Item texts mark the mnemonic with "&" ("&&" is a literal "&"); GTK marks it with "_".
std::string gtk_label(const std::string& text) {
  // Example: "&File && Edit_1" becomes "_File & Edit__1"; a lone "&" at the end still becomes "_".
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out += '&';
        ++i;
      } else {
        out += '_';
      }
    } else if (c == '_') {
      out += "__";
    } else {
      out += c;
    }
  }
  return out;
}

// --- the work of the predefined items

GtkWindow* active_window(GtkApplication* app) {
  return gtk_application_get_active_window(app);
}

// Depth-first in child order, stopping at the first web view found; the child list is freshly
// allocated and freed after the walk.
WebKitWebView* find_web_view(GtkWidget* widget) {
  if (widget == nullptr) return nullptr;
  if (WEBKIT_IS_WEB_VIEW(widget)) return WEBKIT_WEB_VIEW(widget);
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  WebKitWebView* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* l = children; l != nullptr && found == nullptr; l = l->next) {
    found = find_web_view(GTK_WIDGET(l->data));
  }
  g_list_free(children);
  return found;
}

// The web view that has the keyboard focus in the active window, else that window's first one.
WebKitWebView* focused_web_view(GtkApplication* app) {
  // gtk_window_get_focus may return a web view or a widget inside one, so the search starts there
  // before falling back to the whole window.
  GtkWindow* window = active_window(app);
  if (window == nullptr) return nullptr;
  if (WebKitWebView* view = find_web_view(gtk_window_get_focus(window))) return view;
  return find_web_view(GTK_WIDGET(window));
}

// A no-op when no window is active or the active window holds no web view.
void run_editing_command(GtkApplication* app, const char* command) {
  if (WebKitWebView* view = focused_web_view(app)) {
    webkit_web_view_execute_editing_command(view, command);
  }
}

// Used with gtk_window_iconify or gtk_window_present; each window stays referenced until the whole
// walk ends.
void for_each_window(GtkApplication* app, void (*fn)(GtkWindow*)) {
  // Copied: an action may close or reorder windows.
  GList* windows = g_list_copy_deep(
      gtk_application_get_windows(app),
      [](gconstpointer w, gpointer) { return g_object_ref(const_cast<gpointer>(w)); }, nullptr);
  // Most recently focused first: presenting from the back leaves that one on top.
  for (GList* l = g_list_last(windows); l != nullptr; l = l->prev) fn(GTK_WINDOW(l->data));
  g_list_free_full(windows, g_object_unref);
}

bool has_state(GtkWindow* window, GdkWindowState state) {
  // A window that is not realized has no GdkWindow, so it reports no state.
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk != nullptr && (gdk_window_get_state(gdk) & state) != 0;
}

// Separator and HideOthers do nothing; Hide and ShowAll act on every window, and the window
// commands act on the active window only.
void perform(PredefinedKind kind, GtkApplication* app) {
  GtkWindow* window = active_window(app);
  switch (kind) {
    case PredefinedKind::Separator:
    case PredefinedKind::HideOthers:
      return;
    case PredefinedKind::Hide:
      return for_each_window(app, gtk_window_iconify);
    case PredefinedKind::ShowAll:
      return for_each_window(app, gtk_window_present);
    case PredefinedKind::Quit:
      return g_application_quit(G_APPLICATION(app));
    case PredefinedKind::Undo:
      return run_editing_command(app, WEBKIT_EDITING_COMMAND_UNDO);
    case PredefinedKind::Redo:
      return run_editing_command(app, WEBKIT_EDITING_COMMAND_REDO);
    case PredefinedKind::Cut:
      return run_editing_command(app, WEBKIT_EDITING_COMMAND_CUT);
    case PredefinedKind::Copy:
      return run_editing_command(app, WEBKIT_EDITING_COMMAND_COPY);
    case PredefinedKind::Paste:
      return run_editing_command(app, WEBKIT_EDITING_COMMAND_PASTE);
    case PredefinedKind::SelectAll:
      return run_editing_command(app, WEBKIT_EDITING_COMMAND_SELECT_ALL);
    case PredefinedKind::ToggleFullScreen:
      if (window == nullptr) return;
      // Fullscreen is read from the GDK window state, so an unrealized window is always sent to
      // fullscreen.
      if (has_state(window, GDK_WINDOW_STATE_FULLSCREEN)) return gtk_window_unfullscreen(window);
      return gtk_window_fullscreen(window);
    case PredefinedKind::Minimize:
      if (window != nullptr) gtk_window_iconify(window);
      return;
    case PredefinedKind::Zoom:
      if (window == nullptr) return;
      // Zoom toggles: a maximized window is restored, any other is maximized.
      if (gtk_window_is_maximized(window)) return gtk_window_unmaximize(window);
      return gtk_window_maximize(window);
    case PredefinedKind::CloseWindow:
      if (window != nullptr) gtk_window_close(window);
      return;
  }
}

// --- actions

struct PredefinedBinding {
  PredefinedKind kind;
  // The binding is freed when the signal handler is disconnected as its action is finalized.
  GtkApplication* app;  // owns the action, so outlives it
};

// The parameter is unused because predefined actions are created without a parameter type.
void on_predefined(GSimpleAction*, GVariant*, gpointer data) {
  auto* binding = static_cast<PredefinedBinding*>(data);
  perform(binding->kind, binding->app);
}

// Filled by MenuModelBuilder while the model is built, then owned by the custom action's signal
// handler. It is freed when that action is replaced by a later install.
struct CustomBinding {
  // Only enabled items are recorded; disabled ones route to a different, insensitive action.
  std::set<std::string, std::less<>> enabled_ids;
  std::function<void(const std::string&)> on_item;
};

// The action is exported on the session bus, so an id that names no enabled item of the
// installed menu is ignored rather than passed on.
void on_custom(GSimpleAction*, GVariant* parameter, gpointer data) {
  auto* binding = static_cast<CustomBinding*>(data);
  // A parameter that is missing or of another type is dropped without a call.
  if (parameter == nullptr || !g_variant_is_of_type(parameter, G_VARIANT_TYPE_STRING)) return;
  std::string id = g_variant_get_string(parameter, nullptr);
  if (binding->enabled_ids.count(id) == 0) return;
  // A copy: the listener may install a new menu, which frees this binding.
  auto on_item = binding->on_item;
  on_item(id);
}

// The action map takes its own reference, and adding a name that already exists replaces the
// earlier action; the local reference is dropped on return.
void add_action(GtkApplication* app, const char* name, const GVariantType* parameter, bool enabled,
                GCallback activate, gpointer data, GClosureNotify free_data) {
  g_autoptr(GSimpleAction) action = g_simple_action_new(name, parameter);
  g_simple_action_set_enabled(action, enabled);
  // Disabled placeholder actions pass no callback and no data.
  if (activate != nullptr) {
    g_signal_connect_data(action, "activate", activate, data, free_data, GConnectFlags{});
  }
  g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(action));
}

void set_accel(GtkApplication* app, const std::string& detailed_action, const char* accel) {
  // A one-element, null-terminated list, so it replaces any accelerators earlier set for this
  // detailed action.
  const char* accels[] = {accel, nullptr};
  gtk_application_set_accels_for_action(app, detailed_action.c_str(), accels);
}

// Accelerators of custom items of an earlier menu would otherwise outlive their items.
void clear_custom_accels(GtkApplication* app) {
  const char* none[] = {nullptr};
  gchar** actions = gtk_application_list_action_descriptions(app);
  for (gchar** a = actions; a != nullptr && *a != nullptr; ++a) {
    for (const char* name : {kCustomAction, kDisabledItemAction}) {
      // Detailed names read "app.NAME::id" or "app.NAME('id')".
      std::string prefix = std::string("app.") + name;
      std::string_view detailed = *a;
      // The character after the prefix must start the target. So "app.menu-item" never matches
      // "app.menu-item-disabled::x" on the first pass; that entry is cleared on the second pass,
      // for its own name.
      if (detailed.size() > prefix.size() && detailed.substr(0, prefix.size()) == prefix &&
          (detailed[prefix.size()] == ':' || detailed[prefix.size()] == '(')) {
        gtk_application_set_accels_for_action(app, *a, none);
      }
    }
  }
  g_strfreev(actions);
}

// The string target is sunk so g_autoptr frees it. A plain id such as "save" prints as
// "menu-item::save", and ids needing quoting take the "('…')" form.
std::string detailed_custom(const char* action, const std::string& id) {
  g_autoptr(GVariant) target = g_variant_ref_sink(g_variant_new_string(id.c_str()));
  g_autofree gchar* name = g_action_print_detailed_name(action, target);
  return std::string("app.") + name;
}

// --- the model

class MenuModelBuilder {
 public:
  // Holds references to app_name and custom, so it must not outlive the caller's objects;
  // install_menu_bar keeps it on its stack.
  MenuModelBuilder(GtkApplication* app, const std::string& app_name, CustomBinding& custom)
      : app_(app), app_name_(app_name), custom_(custom) {}

  // Example: [Cut, Separator, Separator, Copy] gives two sections, because the empty one between
  // the separators is dropped. The caller owns the returned menu.
  GMenu* submenu(const Submenu& submenu) {
    GMenu* menu = g_menu_new();
    auto section = GObjectPtr<GMenu>::adopt(g_menu_new());
    for (const auto& item : submenu.items) {
      if (const auto* p = std::get_if<PredefinedItem>(&item);
          p != nullptr && p->kind == PredefinedKind::Separator) {
        close_section(menu, section);
      } else {
        add(section.get(), item);
      }
    }
    close_section(menu, section);
    return menu;
  }

 private:
  // Separators are the borders between sections; empty sections show nothing.
  static void close_section(GMenu* menu, GObjectPtr<GMenu>& section) {
    if (g_menu_model_get_n_items(G_MENU_MODEL(section.get())) > 0) {
      g_menu_append_section(menu, nullptr, G_MENU_MODEL(section.get()));
    }
    // The appended section stays alive through the menu's own reference, so the old one can be
    // released here.
    section = GObjectPtr<GMenu>::adopt(g_menu_new());
  }

  void add(GMenu* section, const MenuItem& item) {
    if (const auto* c = std::get_if<CustomItem>(&item)) {
      // Disabled items point at the insensitive action, so GTK greys them out; their id is not
      // added to enabled_ids.
      const char* action = c->enabled ? kCustomAction : kDisabledItemAction;
      std::string detailed = detailed_custom(action, c->id);
      g_autoptr(GMenuItem) entry = g_menu_item_new(gtk_label(c->text).c_str(), detailed.c_str());
      g_menu_append_item(section, entry);
      if (c->enabled) custom_.enabled_ids.insert(c->id);
      // The accelerator is bound to the exact detailed name, so it triggers only this item's id.
      if (c->accelerator) set_accel(app_, detailed, c->accelerator->c_str());
      return;
    }
    const auto& p = std::get<PredefinedItem>(item);
    Predefined info = predefined(p.kind);
    // Custom text is converted from "&" mnemonics; default titles are already in GTK syntax.
    std::string label = p.text ? gtk_label(*p.text) : default_title(p.kind, app_name_);
    std::string detailed = std::string("app.") + info.action;
    g_autoptr(GMenuItem) entry = g_menu_item_new(label.c_str(), detailed.c_str());
    g_menu_append_item(section, entry);
  }

  GtkApplication* app_;
  const std::string& app_name_;
  CustomBinding& custom_;
};

// Every kind but Separator, so each predefined item's "app." name has a registered action.
constexpr PredefinedKind kActionKinds[] = {
    PredefinedKind::Hide,
    PredefinedKind::HideOthers,
    PredefinedKind::ShowAll,
    PredefinedKind::Quit,
    PredefinedKind::Undo,
    PredefinedKind::Redo,
    PredefinedKind::Cut,
    PredefinedKind::Copy,
    PredefinedKind::Paste,
    PredefinedKind::SelectAll,
    PredefinedKind::ToggleFullScreen,
    PredefinedKind::Minimize,
    PredefinedKind::Zoom,
    PredefinedKind::CloseWindow,
};

// Each install creates fresh actions with fresh bindings; the replaced actions free the old
// bindings.
void add_predefined_actions(GtkApplication* app) {
  for (PredefinedKind kind : kActionKinds) {
    Predefined info = predefined(kind);
    // Hide Others has no Linux counterpart: shown, but insensitive.
    bool enabled = kind != PredefinedKind::HideOthers;
    add_action(app, info.action, nullptr, enabled, G_CALLBACK(on_predefined),
               new PredefinedBinding{kind, app}, delete_on_destroy<PredefinedBinding>);
    // Only kinds with a default shortcut get one, e.g. Quit gets "<Primary>q".
    if (info.accel != nullptr) set_accel(app, std::string("app.") + info.action, info.accel);
  }
}

// --- editing keys in web pages

// A GTK window runs its accelerators before the focused widget sees the key. For the editing
// keys that would take Ctrl+C, Ctrl+Z and the rest away from the page (its own keydown
// handlers, e.g. an editor's undo) and could reorder them against the keys typed around them.
// So while a web view has the focus it gets those keys first, as in a browser; the
// accelerator runs only when the page leaves the key unhandled.
constexpr const char* kEditingActions[] = {"app.undo", "app.redo",  "app.cut",
                                           "app.copy", "app.paste", "app.select-all"};
// Object data key set on windows and on the app, so repeated installs connect each handler once.
constexpr const char* kKeysHooked = "velmora-menu-editing-keys";

bool is_editing_accel(GtkApplication* app, const GdkEventKey* event) {
  // Unrelated modifiers such as lock states are masked off and the key is lowercased, so the name
  // matches the form used when the accelerators were set.
  GdkModifierType mods = GdkModifierType(event->state & gtk_accelerator_get_default_mod_mask());
  g_autofree gchar* accel = gtk_accelerator_name(gdk_keyval_to_lower(event->keyval), mods);
  g_auto(GStrv) actions = gtk_application_get_actions_for_accel(app, accel);
  for (gchar** a = actions; a != nullptr && *a != nullptr; ++a) {
    for (const char* editing : kEditingActions) {
      if (g_strcmp0(*a, editing) == 0) return true;
    }
  }
  return false;
}

// Connected before GtkWindow's default key handler, which runs accelerators before propagating the
// key. Returning FALSE lets that default order proceed.
gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer app) {
  GtkWindow* window = GTK_WINDOW(widget);
  GtkWidget* focus = gtk_window_get_focus(window);
  if (focus == nullptr || !WEBKIT_IS_WEB_VIEW(focus)) return FALSE;
  if (!is_editing_accel(GTK_APPLICATION(app), event)) return FALSE;
  // gtk_window_propagate_key_event returns FALSE when the web view leaves the key unhandled, so
  // the default handler then runs the accelerator.
  return gtk_window_propagate_key_event(window, event);
}

void hook_editing_keys(GtkWindow* window, GtkApplication* app) {
  if (g_object_get_data(G_OBJECT(window), kKeysHooked) != nullptr) return;
  g_object_set_data(G_OBJECT(window), kKeysHooked, GINT_TO_POINTER(1));
  g_signal_connect(window, "key-press-event", G_CALLBACK(on_key_press), app);
}

// Windows opened after the install get the same hook as the existing ones.
void on_window_added(GtkApplication* app, GtkWindow* window, gpointer) {
  hook_editing_keys(window, app);
}

void hook_editing_keys_of_all_windows(GtkApplication* app) {
  // The app-level mark keeps window-added from being connected once per install.
  if (g_object_get_data(G_OBJECT(app), kKeysHooked) == nullptr) {
    g_object_set_data(G_OBJECT(app), kKeysHooked, GINT_TO_POINTER(1));
    g_signal_connect(app, "window-added", G_CALLBACK(on_window_added), nullptr);
  }
  for (GList* l = gtk_application_get_windows(app); l != nullptr; l = l->next) {
    hook_editing_keys(GTK_WINDOW(l->data), app);
  }
}

}  // namespace

std::string default_title(PredefinedKind kind, const std::string& app_name) {
  std::string title = predefined(kind).title;
  // Only the first "{}" is replaced. Example: Hide with app name "my_app" gives "Hide my__app",
  // which shows "Hide my_app" with no mnemonic.
  if (auto at = title.find("{}"); at != std::string::npos) {
    title.replace(at, 2, escape_mnemonics(app_name));
  }
  return title;
}

base::Status install_menu_bar(GtkApplication* app, const Menu& menu, const std::string& app_name,
                              std::function<void(const std::string&)> on_custom_item) {
  if (app == nullptr) return base::fail("runtime error: no application to install the menu in");
  clear_custom_accels(app);

  // Heap-allocated because the custom action's handler takes ownership once add_action runs below;
  // the builder fills it first.
  auto* custom = new CustomBinding{{}, std::move(on_custom_item)};
  g_autoptr(GMenu) bar = g_menu_new();
  MenuModelBuilder builder(app, app_name, *custom);
  for (const auto& submenu : menu.submenus) {
    g_autoptr(GMenu) model = builder.submenu(submenu);
    g_autoptr(GMenuItem) entry =
        g_menu_item_new_submenu(gtk_label(submenu.title).c_str(), G_MENU_MODEL(model));
    // The "submenu-action" attribute points at an action that is always disabled, which makes the
    // submenu insensitive.
    if (!submenu.enabled) {
      g_menu_item_set_attribute(entry, "submenu-action", "s",
                                (std::string("app.") + kDisabledSubmenuAction).c_str());
    }
    g_menu_append_item(bar, entry);
  }

  add_predefined_actions(app);
  // Registered after the model is built, so the handler sees the complete set of enabled ids.
  add_action(app, kCustomAction, G_VARIANT_TYPE_STRING, true, G_CALLBACK(on_custom), custom,
             delete_on_destroy<CustomBinding>);
  add_action(app, kDisabledItemAction, G_VARIANT_TYPE_STRING, false, nullptr, nullptr, nullptr);
  add_action(app, kDisabledSubmenuAction, nullptr, false, nullptr, nullptr, nullptr);
  hook_editing_keys_of_all_windows(app);
  // Installed last, once every action the model names exists.
  gtk_application_set_menubar(app, G_MENU_MODEL(bar));
  return {};
}

}  // namespace platform
