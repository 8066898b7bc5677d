#include "platform/tray/tray.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <atomic>
#include <utility>

#include "platform/runtime/display_kind.h"
#include "platform/runtime/gobject_ptr.h"
#include "platform/tray/sni_item.h"
#include "platform/tray/tray_event.h"

// GtkStatusIcon (an XEmbed tray icon) is deprecated in GTK 3 but is still its only tray icon.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace platform {

// Which icon shows: the StatusNotifierItem while a watcher is on the bus and has taken it, the
// XEmbed icon otherwise. The switch drops one icon before the other may show, so there is never
// a second icon; while a registration is pending there is none (at most the watcher's bound).
struct TrayIcon::State {
  State(App app, std::string id, TrayEventHandler handler, std::string tooltip,
        GObjectPtr<GdkPixbuf> pixbuf)
      : app(std::move(app)),
        id(std::move(id)),
        handler(std::move(handler)),
        tooltip(std::move(tooltip)),
        pixbuf(std::move(pixbuf)) {}
  ~State() {
    if (watch_id != 0) g_bus_unwatch_name(watch_id);
    sni.reset();
    drop_xembed();
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  void show_xembed();
  void drop_xembed();
  void start(GDBusConnection* connection, RgbaImage image);
  void deliver(const TrayEvent& event);

  App app;
  std::string id;
  TrayEventHandler handler;
  std::string tooltip;
  GObjectPtr<GdkPixbuf> pixbuf;  // null: an icon without an image
  GObjectPtr<GtkStatusIcon> xembed;
  std::unique_ptr<SniItem> sni;  // while a session bus is there
  TrayBackend backend = TrayBackend::None;
  guint watch_id = 0;
  std::weak_ptr<State> self;
};

namespace {

std::string next_icon_id() {
  static std::atomic<unsigned long> counter{0};
  return std::to_string(static_cast<long>(getpid())) + "-" + std::to_string(++counter);
}

TrayRect icon_rect(GtkStatusIcon* icon) {
  GdkRectangle area{};
  if (!gtk_status_icon_get_geometry(icon, nullptr, &area, nullptr)) return {};
  return {double(area.x), double(area.y), double(area.width), double(area.height)};
}

gboolean on_button(GtkStatusIcon* icon, GdkEventButton* event, gpointer data) {
  auto* state = static_cast<TrayIcon::State*>(data);
  std::optional<TrayEvent> tray_event = tray_event_from_button(*event, state->id, icon_rect(icon));
  if (tray_event) state->deliver(*tray_event);
  // Handled: no "activate" or "popup-menu" follows.
  return TRUE;
}

void on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
  auto* state = static_cast<TrayIcon::State*>(data);
  // Also when the watcher changed hands: the new one knows nothing of the item yet.
  state->drop_xembed();
  state->backend = TrayBackend::None;
  state->sni->register_with_watcher();
}

void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer data) {
  auto* state = static_cast<TrayIcon::State*>(data);
  state->sni->withdraw();
  state->show_xembed();
}

}  // namespace

void TrayIcon::State::deliver(const TrayEvent& event) {
  auto shared = self.lock();
  if (!shared || !handler) return;
  TrayIcon handle(shared);
  handler(handle, event);
}

void TrayIcon::State::show_xembed() {
  // An XEmbed icon docks only in an X11 tray. On a Wayland display GtkStatusIcon has no tray
  // window at all and asserts on every update of its image.
  if (!is_x11_display(gdk_display_get_default())) {
    backend = TrayBackend::None;
    return;
  }
  backend = TrayBackend::XEmbed;
  if (xembed) return;
  xembed = GObjectPtr<GtkStatusIcon>::adopt(pixbuf ? gtk_status_icon_new_from_pixbuf(pixbuf.get())
                                                   : gtk_status_icon_new());
  GtkStatusIcon* icon = xembed.get();
  if (!tooltip.empty()) gtk_status_icon_set_tooltip_text(icon, tooltip.c_str());
  g_signal_connect(icon, "button-press-event", G_CALLBACK(on_button), this);
  g_signal_connect(icon, "button-release-event", G_CALLBACK(on_button), this);
  gtk_status_icon_set_visible(icon, TRUE);
}

void TrayIcon::State::drop_xembed() {
  if (!xembed) return;
  g_signal_handlers_disconnect_by_data(xembed.get(), this);
  gtk_status_icon_set_visible(xembed.get(), FALSE);
  xembed.reset();
}

// Nothing here waits on the bus: the watcher's presence and its answer arrive as callbacks.
void TrayIcon::State::start(GDBusConnection* connection, RgbaImage image) {
  if (connection == nullptr) {
    show_xembed();
    return;
  }
  SniItem::Content content{id, tooltip.empty() ? id : tooltip, std::move(image)};
  sni = std::make_unique<SniItem>(
      connection, std::move(content), [this](const TrayEvent& event) { deliver(event); },
      [this](bool registered) {
        if (registered) {
          backend = TrayBackend::StatusNotifierItem;
          return;
        }
        // Refused, or no answer within the bound: as if there were no watcher.
        sni->withdraw();
        show_xembed();
      });
  watch_id =
      g_bus_watch_name_on_connection(connection, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                     on_watcher_appeared, on_watcher_vanished, this, nullptr);
}

TrayIconBuilder::TrayIconBuilder(App app) : app_(std::move(app)), id_(next_icon_id()) {}

TrayIconBuilder& TrayIconBuilder::icon(RgbaImage image) {
  image_ = std::move(image);
  return *this;
}

TrayIconBuilder& TrayIconBuilder::tooltip(std::string text) {
  tooltip_ = std::move(text);
  return *this;
}

TrayIconBuilder& TrayIconBuilder::on_event(TrayEventHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

base::Result<TrayIcon> TrayIconBuilder::build() && {
  GObjectPtr<GdkPixbuf> pixbuf;
  if (!(image_.rgba.empty() && image_.width == 0 && image_.height == 0)) {
    auto made = make_pixbuf(image_);
    if (!made.ok()) return base::fail(made.error());
    pixbuf = std::move(made).value();
  }
  auto state = std::make_shared<TrayIcon::State>(app_, std::move(id_), std::move(handler_),
                                                 std::move(tooltip_), std::move(pixbuf));
  state->self = state;
  state->start(g_application_get_dbus_connection(G_APPLICATION(app_.native())), std::move(image_));
  app_.retain(state);
  return TrayIcon(std::move(state));
}

const std::string& TrayIcon::id() const {
  return state_->id;
}

App& TrayIcon::app() const {
  return state_->app;
}

TrayBackend TrayIcon::backend() const {
  return state_->backend;
}

}  // namespace platform

G_GNUC_END_IGNORE_DEPRECATIONS
