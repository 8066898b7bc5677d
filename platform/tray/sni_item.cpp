/*
 * Publishes a tray icon over D-Bus as a StatusNotifierItem and registers it with the watcher.
 * register_with_watcher exports the object and owns the item's bus name. Once the name is
 * acquired, call_watcher sends RegisterStatusNotifierItem; its reply, a lost name or a failed
 * export is reported through on_outcome_. Hosts read properties through on_get_property, and
 * on_method_call turns their clicks into TrayEvents for on_event_. withdraw, which the destructor
 * also runs, undoes all of this.
 */
#include "platform/tray/sni_item.h"

#include <memory>
#include <utility>

namespace platform {

namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";

// Hosts read what they need one property at a time; ItemIsMenu false (not left out, which some
// hosts read as true) makes a left click an Activate call. No Menu: nothing to open.
constexpr const char* kItemXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <method name="ContextMenu">
      <arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/>
    </method>
    <method name="Activate">
      <arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/>
    </method>
    <method name="SecondaryActivate">
      <arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/>
    </method>
    <method name="Scroll">
      <arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/>
    </method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

GDBusInterfaceInfo* item_interface() {
  // Parsed once; the text is a constant, so a parse failure is a programming error.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
  return g_dbus_node_info_lookup_interface(node, kItemInterface);
}

// One pending RegisterStatusNotifierItem call. The item cancels it before it goes away, so a
// call that was not cancelled still has its item.
struct RegisterCall {
  SniItem* item;
  // This is the call's own reference to the cancellable: pending_ may be reset or replaced before
  // the reply arrives, and on_registered still has to ask whether this call was cancelled.
  GObjectPtr<GCancellable> cancellable;
};

}  // namespace

// Maps the three click methods to a button-up click and gives none for Scroll and any other
// method. For example, ContextMenu at (10, 20) gives a right-button Up click at x 10, y 20 with
// the icon's id.
std::optional<TrayEvent> tray_event_from_item_call(std::string_view method, int x, int y,
                                                   const std::string& icon_id) {
  TrayEvent event;
  if (method == "Activate") {
    event.button = MouseButton::Left;
  } else if (method == "SecondaryActivate") {
    event.button = MouseButton::Middle;
  } else if (method == "ContextMenu") {
    event.button = MouseButton::Right;
  } else {
    return std::nullopt;
  }
  event.kind = TrayEventKind::Click;
  event.state = ButtonState::Up;
  event.id = icon_id;
  event.x = x;
  event.y = y;
  return event;
}

// Takes its own reference on the connection, converts the image once to network-order ARGB32 for
// IconPixmap, and derives the bus name from the icon id.
SniItem::SniItem(GDBusConnection* connection, Content content, EventSink on_event,
                 Outcome on_outcome)
    : connection_(GObjectPtr<GDBusConnection>::share(connection)),
      icon_id_(std::move(content.icon_id)),
      title_(std::move(content.title)),
      width_(content.image.width),
      height_(content.image.height),
      argb_(argb32_network_order(content.image)),
      on_event_(std::move(on_event)),
      on_outcome_(std::move(on_outcome)),
      bus_name_("org.kde.StatusNotifierItem-" + icon_id_) {}

// Releases the pending call, the name and the exported object, all of which carry this item as
// their user data.
SniItem::~SniItem() {
  withdraw();
}

void SniItem::register_with_watcher() {
  wants_registration_ = true;
  if (object_id_ == 0) {
    static const GDBusInterfaceVTable vtable = {on_method_call, on_get_property, nullptr, {}};
    // Hosts look for an item at the usual path under its name. A further icon of this process
    // cannot have that path on the same connection; it takes one of its own and registers by
    // path, which watchers pair with the caller's connection.
    std::string own_path = std::string(kItemPath) + "/" + icon_id_;
    // Object path elements allow no dashes, so icon id "a-b" gets the path
    // "/StatusNotifierItem/a_b".
    for (char& c : own_path) {
      if (c == '-') c = '_';
    }
    for (const std::string& path : {std::string(kItemPath), own_path}) {
      object_id_ = g_dbus_connection_register_object(
          connection_.get(), path.c_str(), item_interface(), &vtable, this, nullptr, nullptr);
      if (object_id_ != 0) {
        // At the usual path the watcher is told the bus name; at the item's own path it is told
        // the path itself.
        service_ = path == kItemPath ? bus_name_ : path;
        break;
      }
    }
    // Neither path could be exported, so registration is abandoned and the failure is reported at
    // once.
    if (object_id_ == 0) {
      wants_registration_ = false;
      on_outcome_(false);
      return;
    }
  }
  if (owner_id_ == 0) {
    // DO_NOT_QUEUE means that if another connection holds the name, on_name_lost runs instead of
    // the item waiting in line.
    owner_id_ = g_bus_own_name_on_connection(connection_.get(), bus_name_.c_str(),
                                             G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, on_name_acquired,
                                             on_name_lost, this, nullptr);
    return;  // the call follows once the name is ours
  }
  // When the name is already owned, a repeated registration calls the watcher at once; otherwise
  // on_name_acquired will call it.
  if (name_owned_) call_watcher();
}

void SniItem::call_watcher() {
  // A newer call supersedes a pending one, and the older one's reply is then ignored.
  if (pending_) g_cancellable_cancel(pending_.get());
  pending_ = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  // on_registered frees the RegisterCall; GLib calls it once per call, whether or not the call was
  // cancelled.
  auto* call = new RegisterCall{this, GObjectPtr<GCancellable>::share(pending_.get())};
  // NO_AUTO_START makes the call fail when no watcher is running, instead of starting one;
  // kWatcherReplyBoundMs bounds the wait.
  g_dbus_connection_call(connection_.get(), kWatcherName, "/StatusNotifierWatcher", kWatcherName,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", service_.c_str()),
                         nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kWatcherReplyBoundMs,
                         pending_.get(), on_registered, call);
}

// Each step checks its handle and then zeroes it, so a second withdraw does nothing more.
void SniItem::withdraw() {
  wants_registration_ = false;
  if (pending_) {
    g_cancellable_cancel(pending_.get());
    pending_.reset();
  }
  if (owner_id_ != 0) {
    g_bus_unown_name(owner_id_);
    owner_id_ = 0;
    name_owned_ = false;
  }
  if (object_id_ != 0) {
    g_dbus_connection_unregister_object(connection_.get(), object_id_);
    object_id_ = 0;
  }
}

void SniItem::on_registered(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<RegisterCall> call(static_cast<RegisterCall*>(data));
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply =
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  // A cancelled call's item may already be gone, so it is left untouched; the finish call above
  // has still released the reply.
  if (g_cancellable_is_cancelled(call->cancellable.get())) return;
  SniItem* item = call->item;
  item->pending_.reset();
  // Success means a reply arrived; an error or a timeout gives false.
  item->on_outcome_(reply != nullptr);
}

void SniItem::on_name_acquired(GDBusConnection*, const gchar*, gpointer self) {
  auto* item = static_cast<SniItem*>(self);
  item->name_owned_ = true;
  if (item->wants_registration_) item->call_watcher();
}

void SniItem::on_name_lost(GDBusConnection*, const gchar*, gpointer self) {
  auto* item = static_cast<SniItem*>(self);
  // A failure is reported only if registration was wanted or the name had been held, so a loss
  // after withdraw stays silent.
  bool was_wanted = item->wants_registration_ || item->name_owned_;
  item->withdraw();
  if (was_wanted) item->on_outcome_(false);
}

void SniItem::on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                             const gchar* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer self) {
  auto* item = static_cast<SniItem*>(self);
  int x = 0, y = 0;
  // The click methods carry (ii); Scroll carries (is), keeps x and y at 0 and maps to no event
  // anyway.
  if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ii)")))
    g_variant_get(parameters, "(ii)", &x, &y);
  std::optional<TrayEvent> event = tray_event_from_item_call(method, x, y, item->icon_id_);
  // Answer first: the handler may run a while, and the host waits for nothing.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (event) item->on_event_(*event);
}

GVariant* SniItem::on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar* property, GError** error, gpointer self) {
  auto* item = static_cast<SniItem*>(self);
  std::string_view name = property;
  // Builds an array holding one ARGB32 image of width by height pixels, or an empty array when
  // there are no image bytes.
  auto pixmaps = [&] {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
    if (!item->argb_.empty()) {
      g_variant_builder_add(&builder, "(ii@ay)", static_cast<gint32>(item->width_),
                            static_cast<gint32>(item->height_),
                            g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, item->argb_.data(),
                                                      item->argb_.size(), 1));
    }
    return g_variant_builder_end(&builder);
  };
  // The answers are fixed apart from the title and the image; with an empty IconName, hosts draw
  // IconPixmap.
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id" || name == "Title") return g_variant_new_string(item->title_.c_str());
  if (name == "Status") return g_variant_new_string("Active");
  if (name == "WindowId") return g_variant_new_int32(0);
  if (name == "IconName") return g_variant_new_string("");
  if (name == "IconPixmap") return pixmaps();
  // The tooltip has no icon name and no pixmaps; its title is the item's title and its body is
  // empty.
  if (name == "ToolTip") {
    GVariantBuilder none;
    g_variant_builder_init(&none, G_VARIANT_TYPE("a(iiay)"));
    return g_variant_new("(sa(iiay)ss)", "", &none, item->title_.c_str(), "");
  }
  if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
  return nullptr;
}

}  // namespace platform
