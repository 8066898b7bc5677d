// The status icon as a StatusNotifierItem on the session bus, for desktops whose panels run
// org.kde.StatusNotifierWatcher. Platform-internal.
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/gobject_ptr.h"
#include "platform/tray/tray.h"

namespace platform {

inline constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
// A watcher that has not answered the registration by then counts as absent.
inline constexpr int kWatcherReplyBoundMs = 1000;

// The event an item method call stands for: Activate is a left click, SecondaryActivate a
// middle click and ContextMenu a right click, each reported as the button coming up (the
// protocol has no press). Scroll and any other method give nothing.
std::optional<TrayEvent> tray_event_from_item_call(std::string_view method, int x, int y,
                                                   const std::string& icon_id);

// Exports the item and registers it with the watcher. One registration at a time; each ends in
// exactly one call of the outcome callback unless withdraw() comes first.
class SniItem {
 public:
  struct Content {
    std::string icon_id;  // "{pid}-{n}": the item's bus name is org.kde.StatusNotifierItem-{id}
    std::string title;    // Id, Title and the tooltip's title
    RgbaImage image;
  };
  using EventSink = std::function<void(const TrayEvent&)>;
  // true once the watcher accepted the item; false when it refused it or the name was lost.
  using Outcome = std::function<void(bool registered)>;

  SniItem(GDBusConnection* connection, Content content, EventSink on_event, Outcome on_outcome);
  ~SniItem();
  SniItem(const SniItem&) = delete;
  SniItem& operator=(const SniItem&) = delete;

  // Exports the item and owns its name (if not yet), then asks the watcher to add it.
  void register_with_watcher();
  // Cancels a pending registration, gives up the name and removes the object: hosts drop the
  // item when its name leaves the bus.
  void withdraw();

  const std::string& bus_name() const { return bus_name_; }

 private:
  static void on_method_call(GDBusConnection*, const gchar* sender, const gchar* path,
                             const gchar* interface, const gchar* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_get_property(GDBusConnection*, const gchar* sender, const gchar* path,
                                   const gchar* interface, const gchar* property, GError** error,
                                   gpointer self);
  static void on_name_acquired(GDBusConnection*, const gchar* name, gpointer self);
  static void on_name_lost(GDBusConnection*, const gchar* name, gpointer self);
  static void on_registered(GObject* source, GAsyncResult* result, gpointer call);
  void call_watcher();

  GObjectPtr<GDBusConnection> connection_;
  std::string icon_id_;
  std::string title_;
  uint32_t width_, height_;
  std::vector<uint8_t> argb_;  // the image as IconPixmap carries it
  EventSink on_event_;
  Outcome on_outcome_;
  std::string bus_name_;
  std::string service_;  // what the watcher is given: the bus name, or the item's own path
  guint object_id_ = 0;
  guint owner_id_ = 0;
  bool name_owned_ = false;
  bool wants_registration_ = false;
  GObjectPtr<GCancellable> pending_;  // the RegisterStatusNotifierItem call in flight
};

}  // namespace platform
