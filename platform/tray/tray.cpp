#include "platform/tray/tray.h"

#include <gtk/gtk.h>
#include <unistd.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <atomic>

#include "platform/runtime/gobject_ptr.h"
#include "platform/tray/tray_event.h"

// GtkStatusIcon (an XEmbed tray icon) is deprecated in GTK 3 but is still its only tray icon.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace platform {

struct TrayIcon::State {
  State(App app, std::string id, TrayEventHandler handler)
      : app(std::move(app)), id(std::move(id)), handler(std::move(handler)) {}
  ~State() {
    if (icon != nullptr) {
      g_signal_handlers_disconnect_by_data(icon, this);
      gtk_status_icon_set_visible(icon, FALSE);
      g_object_unref(icon);
    }
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  App app;
  std::string id;
  TrayEventHandler handler;
  GtkStatusIcon* icon = nullptr;  // owned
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
  auto shared = static_cast<TrayIcon::State*>(data)->self.lock();
  if (!shared || !shared->handler) return TRUE;
  std::optional<TrayEvent> tray_event = tray_event_from_button(*event, shared->id, icon_rect(icon));
  if (tray_event) {
    TrayIcon handle(shared);
    shared->handler(handle, *tray_event);
  }
  // Handled: no "activate" or "popup-menu" follows.
  return TRUE;
}

base::Result<GdkPixbuf*> make_pixbuf(const RgbaImage& image) {
  size_t expected = size_t{image.width} * image.height * 4;
  if (image.width == 0 || image.height == 0 || image.width > 4096 || image.height > 4096 ||
      image.rgba.size() != expected) {
    return base::fail("invalid icon image: " + std::to_string(image.width) + "x" +
                      std::to_string(image.height) + " RGBA needs " + std::to_string(expected) +
                      " bytes, got " + std::to_string(image.rgba.size()));
  }
  g_autoptr(GBytes) bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                static_cast<int>(image.height), static_cast<int>(image.width * 4));
  if (pixbuf == nullptr) return base::fail("runtime error: the icon image could not be made");
  return pixbuf;
}

// An XEmbed icon docks only in an X11 tray. On a Wayland display GtkStatusIcon has no tray
// window at all and asserts on every update, so there is no such icon there.
bool display_can_embed() {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gdk_display_get_default();
  return display != nullptr && GDK_IS_X11_DISPLAY(display);
#else
  return false;
#endif
}

}  // namespace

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
  if (!image_.rgba.empty() || image_.width != 0 || image_.height != 0) {
    auto made = make_pixbuf(image_);
    if (!made.ok()) return base::fail(made.error());
    pixbuf = GObjectPtr<GdkPixbuf>::adopt(*made);
  }
  auto state = std::make_shared<TrayIcon::State>(app_, std::move(id_), std::move(handler_));
  state->self = state;
  if (!display_can_embed()) {
    app_.retain(state);
    return TrayIcon(std::move(state));
  }
  GtkStatusIcon* icon =
      pixbuf ? gtk_status_icon_new_from_pixbuf(pixbuf.get()) : gtk_status_icon_new();
  state->icon = icon;
  if (!tooltip_.empty()) gtk_status_icon_set_tooltip_text(icon, tooltip_.c_str());
  g_signal_connect(icon, "button-press-event", G_CALLBACK(on_button), state.get());
  g_signal_connect(icon, "button-release-event", G_CALLBACK(on_button), state.get());
  gtk_status_icon_set_visible(icon, TRUE);
  app_.retain(state);
  return TrayIcon(std::move(state));
}

const std::string& TrayIcon::id() const {
  return state_->id;
}

App& TrayIcon::app() const {
  return state_->app;
}

}  // namespace platform

G_GNUC_END_IGNORE_DEPRECATIONS
