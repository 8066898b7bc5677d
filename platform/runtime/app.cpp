/*
 * Sets up and runs the GTK application that hosts the app's windows. AppBuilder gathers the invoke
 * key, facilities, setup hook, menu listeners and command handler. build moves them into a shared
 * App::State, creates the GtkApplication and connects startup, activate and shutdown with a raw
 * pointer to that state. startup sets the default icon and prepares the pages. The first activate
 * runs the setup hook, while later activations only present the active window. Shutdown and
 * destruction of the state both close every window and drop retained objects.
 */
#include "platform/runtime/app.h"

#include "base/fatal.h"
#include "platform/bridge/app_commands.h"
#include "platform/image/rgba_image.h"
#include "platform/runtime/app_state.h"
#include "platform/runtime/destroy_notify.h"
#include "platform/runtime/invoke_key.h"
#include "platform/runtime/paths.h"
#include "platform/window/window.h"

namespace platform {

// A holding area that build empties by moving each member into App::State.
struct AppBuilder::State {
  std::string invoke_key;
  // Keyed by facility name, so adding a facility with a name already present replaces the earlier
  // one.
  std::map<std::string, std::unique_ptr<Facility>, std::less<>> facilities;
  SetupHook setup_hook;
  std::vector<MenuEventListener> menu_listeners;
  CommandHandler command_handler;
};

namespace {

// An icon that makes no pixbuf leaves the toolkit's default.
void set_default_icon(const RgbaImage& icon) {
  auto pixbuf = make_pixbuf(icon);
  if (pixbuf.ok()) gtk_window_set_default_icon(pixbuf->get());
}

// Pages are prepared here, before activate runs the setup hook that opens windows.
void on_startup(GApplication*, gpointer data) {
  auto* state = static_cast<App::State*>(data);
  set_default_icon(state->context.default_icon);
  state->context.pages.prepare();
}

void on_activate(GApplication* application, gpointer data) {
  auto* state = static_cast<App::State*>(data);
  // setup_done makes the setup hook run at most once per process.
  if (state->setup_done) {
    // A second launch of the app: bring the running instance forward.
    if (GtkWindow* active = gtk_application_get_active_window(GTK_APPLICATION(application))) {
      gtk_window_present(active);
    }
    return;
  }
  state->setup_done = true;
  // AppConfig lists no windows to create at start; the setup hook opens them.
  if (!state->setup_hook) return;
  // shared_from_this requires that the state be owned by a shared_ptr, which build ensures with
  // make_shared.
  App app(state->shared_from_this());
  // A failing setup hook ends the process with its error text.
  base::Status status = state->setup_hook(app);
  if (!status.ok()) {
    base::fatal("Failed to setup app: error encountered during setup hook: " + status.error());
  }
}

void on_shutdown(GApplication*, gpointer data) {
  static_cast<App::State*>(data)->close_everything();
}

// Runs the task once; G_SOURCE_REMOVE drops the source, and the destroy notify then frees the
// function.
gboolean run_task(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

}  // namespace

App::State::State(context::AppContext app_context, std::string key)
    : context(std::move(app_context)), invoke_key(std::move(key)) {}

App::State::~State() {
  close_everything();
  web_contexts.clear();
  // The signal handlers carry this raw pointer, so they are cut here to keep signals from reaching
  // a freed state.
  if (gtk_app) g_signal_handlers_disconnect_by_data(gtk_app.get(), this);
}

void App::State::close_everything() {
  std::vector<GObjectPtr<GtkWindow>> open;
  // The map is emptied before any window is destroyed, so the loop is done before any destroy
  // handler runs; the shared references keep each window valid until its own destroy.
  for (auto& [label, record] : windows)
    open.push_back(GObjectPtr<GtkWindow>::share(record.window.get()));
  windows.clear();
  for (auto& window : open) gtk_widget_destroy(GTK_WIDGET(window.get()));
  retained.clear();
}

base::Result<AppBuilder> AppBuilder::create() {
  // Fails the whole creation when no invoke key can be drawn.
  auto key = draw_invoke_key();
  if (!key.ok()) return base::fail(key.error());
  auto state = std::make_unique<State>();
  state->invoke_key = std::move(key).value();
  AppBuilder builder(std::move(state));
  // Added first, so a later facility with the same name replaces it.
  builder.add_facility(make_app_facility());
  return builder;
}

AppBuilder::AppBuilder(std::unique_ptr<State> state) : state_(std::move(state)) {}
AppBuilder::AppBuilder(AppBuilder&&) noexcept = default;
AppBuilder& AppBuilder::operator=(AppBuilder&&) noexcept = default;
AppBuilder::~AppBuilder() = default;

AppBuilder& AppBuilder::add_facility(std::unique_ptr<Facility> facility) {
  std::string name(facility->name());
  state_->facilities[name] = std::move(facility);
  return *this;
}

AppBuilder& AppBuilder::set_setup_hook(SetupHook hook) {
  state_->setup_hook = std::move(hook);
  return *this;
}

AppBuilder& AppBuilder::add_menu_event_listener(MenuEventListener listener) {
  state_->menu_listeners.push_back(std::move(listener));
  return *this;
}

AppBuilder& AppBuilder::set_command_handler(CommandHandler handler) {
  state_->command_handler = std::move(handler);
  return *this;
}

// Callable only on an rvalue, because it moves the builder's state out.
base::Result<App> AppBuilder::build(context::AppContext context) && {
  std::string id = context.config.identifier;
  // GLib rejects malformed application ids, so this is checked before gtk_application_new is
  // called.
  if (!g_application_id_is_valid(id.c_str())) {
    return base::fail("invalid application identifier `" + id + "`");
  }
  auto state = std::make_shared<App::State>(std::move(context), std::move(state_->invoke_key));
  state->facilities = std::move(state_->facilities);
  state->setup_hook = std::move(state_->setup_hook);
  state->menu_listeners = std::move(state_->menu_listeners);
  state->command_handler = std::move(state_->command_handler);
  state->gtk_app = GObjectPtr<GtkApplication>::adopt(
      gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  if (!state->gtk_app) return base::fail("runtime error: the application could not be created");
  // The raw state pointer is the data that the destructor disconnects by.
  g_signal_connect(state->gtk_app.get(), "startup", G_CALLBACK(on_startup), state.get());
  g_signal_connect(state->gtk_app.get(), "activate", G_CALLBACK(on_activate), state.get());
  g_signal_connect(state->gtk_app.get(), "shutdown", G_CALLBACK(on_shutdown), state.get());
  return App(std::move(state));
}

int App::run() {
  // No arguments are passed, so GApplication parses no command line.
  return g_application_run(G_APPLICATION(state_->gtk_app.get()), 0, nullptr);
}

const context::AppContext& App::context() const {
  return state_->context;
}

std::optional<Window> App::window(std::string_view label) const {
  // A moved-from App, or an unknown label, gives nullopt.
  if (!state_ || state_->windows.find(label) == state_->windows.end()) return std::nullopt;
  return Window(*this, std::string(label));
}

std::vector<Window> App::windows() const {
  std::vector<Window> all;
  if (!state_) return all;
  for (const auto& [label, record] : state_->windows) all.emplace_back(*this, label);
  return all;
}

void App::run_on_main_thread(std::function<void()> task) const {
  // The idle source runs on the default main context, which is the thread running run().
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(task)),
                  delete_on_destroy<std::function<void()>>);
}

base::Result<std::string> App::app_data_folder() const {
  return app_data_folder_in(home_folder(), state_->context.config.identifier);
}

void App::quit() const {
  g_application_quit(G_APPLICATION(state_->gtk_app.get()));
}

GtkApplication* App::native() const {
  return state_ ? state_->gtk_app.get() : nullptr;
}

void App::retain(std::shared_ptr<void> object) const {
  // Kept until close_everything clears the list on shutdown or destruction.
  state_->retained.push_back(std::move(object));
}

}  // namespace platform
