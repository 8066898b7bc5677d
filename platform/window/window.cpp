/*
 * Creates app windows, each a GtkApplicationWindow holding one WebKit web view, and acts on them
 * later by label. WindowBuilder collects Settings; build() checks that the label is free and the
 * app registered, then takes the shared web context for the data folder and fills a new content
 * manager with the bridge and the initialization scripts. It sizes the window and stores window
 * and view in the app state's windows map under the label. A destroy handler erases that record,
 * so a Window holds only app and label and looks the record up on every call, failing once the
 * window is gone.
 */
#include "platform/window/window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/bridge/bridge.h"
#include "platform/local/local_address.h"
#include "platform/local/local_scheme.h"
#include "platform/runtime/app_state.h"
#include "platform/runtime/destroy_notify.h"
#include "platform/runtime/display_kind.h"

namespace platform {

// One script from initialization_script(). It is always injected at document start, into the top
// frame only or into every frame.
struct InitializationScript {
  std::string source;
  bool main_frame_only = true;
};

// Only app, label and content are set at construction; the other members keep these defaults until
// a setter changes them.
struct WindowBuilder::Settings {
  App app;
  std::string label;
  WindowContent content;
  std::string title;
  std::optional<LogicalSize> inner_size;
  std::optional<LogicalSize> min_inner_size;
  bool resizable = true;
  bool minimizable = true;
  bool maximizable = true;
  bool center = false;
  std::optional<std::string> data_folder;
  std::vector<InitializationScript> scripts;
};

namespace {

// Data for the destroy handler. The weak reference makes a destroy that comes after the app state
// is gone do nothing.
struct WindowBinding {
  std::weak_ptr<App::State> state;
  std::string label;
};

void on_window_destroy(GtkWidget* widget, gpointer data) {
  auto* binding = static_cast<WindowBinding*>(data);
  auto state = binding->state.lock();
  if (!state) return;
  auto it = state->windows.find(binding->label);
  // The widget check keeps this handler from erasing a record that belongs to another widget under
  // the same label.
  if (it != state->windows.end() && GTK_WIDGET(it->second.window.get()) == widget) {
    state->windows.erase(it);
  }
}

// New windows come only from the shell's commands, never from window.open or target=_blank.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;
}

// Allocated per window and freed with the realize connection by delete_on_destroy.
struct WindowFunctions {
  bool minimizable;
  bool maximizable;
  bool resizable;
};

void on_realize(GtkWidget* widget, gpointer data) {
  // Only an X11 window manager takes the functions a window offers; a Wayland compositor
  // decides them itself.
  if (!is_x11_window(gtk_widget_get_window(widget))) return;
  auto* functions = static_cast<WindowFunctions*>(data);
  // Move and close are always offered, and each true setting adds its function. For example,
  // minimizable false with the other two true gives MOVE, CLOSE, RESIZE and MAXIMIZE, with no
  // MINIMIZE.
  int flags = GDK_FUNC_MOVE | GDK_FUNC_CLOSE;
  if (functions->resizable) flags |= GDK_FUNC_RESIZE;
  if (functions->minimizable) flags |= GDK_FUNC_MINIMIZE;
  if (functions->maximizable) flags |= GDK_FUNC_MAXIMIZE;
  gdk_window_set_functions(gtk_widget_get_window(widget), static_cast<GdkWMFunction>(flags));
}

// Rounds half up to whole pixels with a floor of 1: 0.4 gives 1, 799.5 gives 800, and a negative
// size gives 1.
int logical(double value) {
  return value < 1 ? 1 : static_cast<int>(value + 0.5);
}

void add_script(WebKitUserContentManager* manager, const std::string& source,
                bool main_frame_only) {
  // g_autoptr drops this reference at the end of the scope, after the manager has added the
  // script.
  g_autoptr(WebKitUserScript) script =
      webkit_user_script_new(source.c_str(),
                             main_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
                                             : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
}

// The height that the window's menu bar takes from a content area of this width; 0 without a
// bar in the window (none set, or the desktop shows it outside). The window makes its bar when
// it is realized.
int menu_bar_height(GtkWidget* window, int width) {
  // A window set to show no bar has nothing to measure.
  if (!gtk_application_window_get_show_menubar(GTK_APPLICATION_WINDOW(window))) return 0;
  // The bar is made on realize, so the window must be realized before its children are searched.
  gtk_widget_realize(window);
  GtkWidget* bar = nullptr;
  // forall, not foreach, because it also visits internal children, and the bar is not one added
  // through the container.
  gtk_container_forall(
      GTK_CONTAINER(window),
      [](GtkWidget* child, gpointer found) {
        if (GTK_IS_MENU_BAR(child)) *static_cast<GtkWidget**>(found) = child;
      },
      &bar);
  // A bar that exists but is hidden takes no room.
  if (bar == nullptr || !gtk_widget_get_visible(bar)) return 0;
  // What the window gives the bar when it lays out its content.
  int height = 0;
  gtk_widget_get_preferred_height_for_width(bar, width, &height, nullptr);
  return height;
}

// An ExternalUrl loads as given; any other content must be a LocalPath, which becomes the local
// page address.
std::string content_address(const WindowContent& content) {
  if (const auto* external = std::get_if<ExternalUrl>(&content)) return external->url;
  return local_page_url(std::get<LocalPath>(content).path);
}

}  // namespace

WindowBuilder::WindowBuilder(App app, std::string label, WindowContent content)
    : settings_(std::make_unique<Settings>(
          Settings{std::move(app), std::move(label), std::move(content)})) {}
// Defaulted here, where Settings is complete, because unique_ptr's deleter needs the full type.
WindowBuilder::WindowBuilder(WindowBuilder&&) noexcept = default;
WindowBuilder::~WindowBuilder() = default;

WindowBuilder& WindowBuilder::title(std::string title) {
  settings_->title = std::move(title);
  return *this;
}
WindowBuilder& WindowBuilder::inner_size(double width, double height) {
  settings_->inner_size = LogicalSize{width, height};
  return *this;
}
WindowBuilder& WindowBuilder::min_inner_size(double width, double height) {
  settings_->min_inner_size = LogicalSize{width, height};
  return *this;
}
WindowBuilder& WindowBuilder::resizable(bool on) {
  settings_->resizable = on;
  return *this;
}
WindowBuilder& WindowBuilder::minimizable(bool on) {
  settings_->minimizable = on;
  return *this;
}
WindowBuilder& WindowBuilder::maximizable(bool on) {
  settings_->maximizable = on;
  return *this;
}
WindowBuilder& WindowBuilder::center() {
  settings_->center = true;
  return *this;
}
WindowBuilder& WindowBuilder::data_folder(std::string path) {
  settings_->data_folder = std::move(path);
  return *this;
}
WindowBuilder& WindowBuilder::initialization_script(std::string script, bool main_frame_only) {
  // Scripts keep the order of these calls; build() adds them in that order, after the bridge.
  settings_->scripts.push_back({std::move(script), main_frame_only});
  return *this;
}

base::Result<Window> WindowBuilder::build() && {
  Settings& s = *settings_;
  const std::shared_ptr<App::State>& state = AppAccess::shared(s.app);
  // Checked first, so a label names at most one live window.
  if (state->windows.find(s.label) != state->windows.end()) {
    return base::fail("a window with label `" + s.label + "` already exists");
  }
  if (!g_application_get_is_registered(G_APPLICATION(state->gtk_app.get()))) {
    return base::fail("runtime error: the application is not running");
  }

  // The scheme handler and the destroy binding take weak references, so neither keeps the app
  // state alive.
  std::weak_ptr<App::State> weak = state;
  // Windows with the same canonical folder share one context; prepare runs only when the context
  // is newly made.
  WebKitWebContext* web_context = state->web_contexts.get(
      s.data_folder, [weak](WebKitWebContext* context) { register_local_scheme(context, weak); });

  auto manager = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  install_bridge(*state, manager.get(), s.label);
  for (const auto& script : s.scripts)
    add_script(manager.get(), script.source, script.main_frame_only);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                            "user-content-manager", manager.get(), nullptr));
  if (view == nullptr) return base::fail("runtime error: the web view could not be created");
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);

  GtkWidget* widget = gtk_application_window_new(state->gtk_app.get());
  if (widget == nullptr) {
    GObjectPtr<WebKitWebView>::adopt(view).reset();  // sinks the floating view and drops it
    return base::fail("runtime error: the window could not be created");
  }
  GtkWindow* window = GTK_WINDOW(widget);
  gtk_window_set_title(window, s.title.c_str());
  // A size request on the view, not on the window, so the page keeps exactly this size.
  if (s.inner_size && !s.resizable) {
    gtk_widget_set_size_request(GTK_WIDGET(view), logical(s.inner_size->width),
                                logical(s.inner_size->height));
    // A fixed window shows exactly its page: the menu bar would widen it past its size.
    // The menu stays in every other window and its shortcuts work here too.
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(widget), FALSE);
  } else if (s.min_inner_size) {
    // The page's minimum; the window's adds the menu bar.
    gtk_widget_set_size_request(GTK_WIDGET(view), logical(s.min_inner_size->width),
                                logical(s.min_inner_size->height));
  }
  // Set with or without a size, so a window that can resize keeps its min_inner_size request.
  gtk_window_set_resizable(window, s.resizable);
  if (s.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  // Connected only when a function must be withheld, and after the default realize handler so that
  // the GdkWindow exists when on_realize sets its functions.
  if (!s.minimizable || !s.maximizable) {
    g_signal_connect_data(widget, "realize", G_CALLBACK(on_realize),
                          new WindowFunctions{s.minimizable, s.maximizable, s.resizable},
                          delete_on_destroy<WindowFunctions>, G_CONNECT_AFTER);
  }
  gtk_container_add(GTK_CONTAINER(widget), GTK_WIDGET(view));
  // The default size adds the bar to the page height: 800 by 600 with a 24-pixel bar gives 800 by
  // 624. This comes after the view is added so the bar is measured at the page's width.
  if (s.inner_size) {
    const int width = logical(s.inner_size->width);
    gtk_window_set_default_size(window, width,
                                logical(s.inner_size->height) + menu_bar_height(widget, width));
  }

  // The record takes its own reference to the window through share; web_view is a plain pointer
  // that is valid while the window holds the view as its child.
  state->windows[s.label] = WindowRecord{GObjectPtr<GtkWindow>::share(window), view};
  // The binding is freed along with this connection.
  g_signal_connect_data(widget, "destroy", G_CALLBACK(on_window_destroy),
                        new WindowBinding{weak, s.label}, delete_on_destroy<WindowBinding>,
                        GConnectFlags{});

  // Loading starts before the window is shown, so the page's first request does not wait for
  // mapping.
  webkit_web_view_load_uri(view, content_address(s.content).c_str());
  gtk_widget_show_all(widget);
  // The returned Window holds only app and label and finds the record again on each call.
  return Window(s.app, s.label);
}

Window::Window(App app, std::string label) : app_(std::move(app)), label_(std::move(label)) {}

namespace {

// Null when the app handle has no state, or when no live window has this label.
const WindowRecord* find_record(const App& app, const std::string& label) {
  if (!AppAccess::shared(app)) return nullptr;
  auto& windows = AppAccess::state(app).windows;
  auto it = windows.find(label);
  return it == windows.end() ? nullptr : &it->second;
}

// Runs act on the live window's record, or fails for a closed window.
template <class Act>
base::Status with_record(const App& app, const std::string& label, Act act) {
  const WindowRecord* record = find_record(app, label);
  if (!record) return base::fail("runtime error: the window `" + label + "` is closed");
  act(*record);
  return {};
}

// The time of the user's action, as gtk_window_present takes it: without a current event (a
// menu item picked over D-Bus) the display's last user time, or focus stealing prevention
// would refuse the request.
guint32 focus_time(GdkWindow* window) {
  // GDK_CURRENT_TIME is returned when no event is being handled.
  guint32 time = gtk_get_current_event_time();
  return time != GDK_CURRENT_TIME ? time : x11_user_time(window);
}

}  // namespace

bool Window::is_alive() const {
  return find_record(app_, label_) != nullptr;
}

// Shows a hidden window; it neither raises it nor gives it focus.
base::Status Window::show() const {
  return with_record(app_, label_,
                     [](const WindowRecord& r) { gtk_widget_show(GTK_WIDGET(r.window.get())); });
}

// Presents the window: raises it, de-iconifies it and asks for focus.
base::Status Window::focus() const {
  return with_record(app_, label_,
                     [](const WindowRecord& r) { gtk_window_present(r.window.get()); });
}

base::Status Window::request_focus() const {
  return with_record(app_, label_, [](const WindowRecord& r) {
    GtkWidget* widget = GTK_WIDGET(r.window.get());
    GdkWindow* native = gtk_widget_get_window(widget);
    // Returns success without doing anything while there is no native window or the window is
    // unmapped.
    if (native == nullptr || !gtk_widget_get_mapped(widget)) return;
    // An activation request would make the window manager de-iconify the window.
    if (gdk_window_get_state(native) & GDK_WINDOW_STATE_ICONIFIED) return;
    // Asks for focus with the user action's time, without raising or de-iconifying the window.
    gdk_window_focus(native, focus_time(native));
  });
}

// Succeeds once the request is made; the window manager decides whether it maximizes.
base::Status Window::maximize() const {
  return with_record(app_, label_,
                     [](const WindowRecord& r) { gtk_window_maximize(r.window.get()); });
}

base::Status Window::close() const {
  // Asks the window to close; its record is erased only by the destroy handler.
  return with_record(app_, label_, [](const WindowRecord& r) { gtk_window_close(r.window.get()); });
}

base::Status Window::eval(std::string_view script) const {
  return with_record(app_, label_, [script](const WindowRecord& r) {
    // The length is passed because a string_view need not end in a null; with no callback, the
    // result and any script error are dropped.
    webkit_web_view_evaluate_javascript(r.web_view, script.data(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  });
}

// Null once the window is closed.
GtkWindow* Window::native_window() const {
  const WindowRecord* record = find_record(app_, label_);
  return record ? record->window.get() : nullptr;
}

WebKitWebView* Window::web_view() const {
  // Null once the window is closed.
  const WindowRecord* record = find_record(app_, label_);
  return record ? record->web_view : nullptr;
}

}  // namespace platform
