/*
 * Helpers the tray tests share to read the main window's page and state, find the XEmbed tray plug
 * among GTK toplevels, and make D-Bus calls. clicks_seen and reset_clicks read and reset
 * window.__trayClicks, the array that kCountClicks sets up in the page. call and hide_main block
 * in menu_tray::wait_until, which keeps the main loop running meanwhile, so D-Bus replies and
 * window changes can arrive.
 */
#include "tests/integration/tray_page.h"

#include <gtest/gtest.h>

#include "context/constants.h"
#include "platform/window/window.h"
#include "tests/integration/menu_tray_harness.h"

namespace tray_page {

// Each event adds one entry. It is 'no detail' only for a CustomEvent whose detail is null, and
// any other event is recorded as 'detail'.
const char* const kCountClicks =
    "window.__trayClicks = [];"
    "window.addEventListener('velmora:tray-click', e => window.__trayClicks.push("
    "  e instanceof CustomEvent && e.detail === null ? 'no detail' : 'detail'));";

std::string clicks_seen() {
  auto main = menu_tray::app().window(velmora::kMainWindowLabel);
  // Failures come back in angle brackets, so they never equal a JSON array that a test compares
  // against.
  if (!main) return "<no main window>";
  return menu_tray::eval(main->web_view(), "JSON.stringify(window.__trayClicks)")
      .value_or("<no answer>");
}

bool reset_clicks() {
  auto main = menu_tray::app().window(velmora::kMainWindowLabel);
  // The script's last expression is 'reset', so this is true only when the eval ran and answered.
  return main && menu_tray::eval(main->web_view(), "window.__trayClicks = []; 'reset'") == "reset";
}

GtkWidget* tray_plug(std::string_view tooltip) {
  GtkWidget* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* l = toplevels; l != nullptr; l = l->next) {
    // Plugs are matched by their GType name as a string. If several share the tooltip, the last
    // one in the list is kept.
    if (std::string(G_OBJECT_TYPE_NAME(l->data)) != "GtkTrayIcon") continue;
    gchar* text = gtk_widget_get_tooltip_text(GTK_WIDGET(l->data));
    if (text != nullptr && tooltip == text) found = GTK_WIDGET(l->data);
    g_free(text);
  }
  // Only the list is freed. The returned widget gets no extra reference.
  g_list_free(toplevels);
  return found;
}

namespace {

GDBusConnection* bus() {
  return g_application_get_dbus_connection(G_APPLICATION(menu_tray::app().native()));
}

}  // namespace

Variant call(const std::string& dest, const std::string& path, const std::string& interface,
             const std::string& method, GVariant* parameters, std::string* error) {
  struct Reply {
    bool done = false;
    GVariant* value = nullptr;
    std::string error;
  };
  // The reply is on the heap because the callback may still run after this frame returns, if the
  // wait below gives up first.
  auto* reply = new Reply;
  g_dbus_connection_call(
      bus(), dest.c_str(), path.c_str(), interface.c_str(), method.c_str(), parameters, nullptr,
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* r = static_cast<Reply*>(data);
        GError* e = nullptr;
        r->value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &e);
        if (e != nullptr) {
          r->error = e->message;
          g_error_free(e);
        }
        r->done = true;
      },
      reply);
  // The call's own 5000 ms timeout makes the callback run with an error, which also sets done.
  menu_tray::wait_until([&] { return reply->done; }, 10);
  Variant value(reply->value, g_variant_unref);
  // "no reply" marks a wait that ended before the callback ran.
  if (error != nullptr) *error = reply->done ? reply->error : "no reply";
  // A call still out owns the reply: its callback frees nothing, so it stays (a test failure).
  if (reply->done) delete reply;
  return value;
}

bool has_owner(const std::string& name) {
  Variant got = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                     "NameHasOwner", g_variant_new("(s)", name.c_str()));
  gboolean owned = FALSE;
  // When the call fails, owned stays FALSE.
  if (got) g_variant_get(got.get(), "(b)", &owned);
  return owned;
}

GtkWindow* main_window() {
  auto main = menu_tray::app().window(velmora::kMainWindowLabel);
  return main ? main->native_window() : nullptr;
}

bool main_shown_and_focused() {
  GtkWindow* main = main_window();
  // Both conditions must hold: a window that is mapped but not active gives false.
  return main != nullptr && gtk_widget_get_mapped(GTK_WIDGET(main)) && gtk_window_is_active(main);
}

void hide_main() {
  GtkWindow* main = main_window();
  // ASSERT_* in a void helper returns only from this helper. The caller keeps going unless it
  // checks for the fatal failure.
  ASSERT_NE(main, nullptr);
  gtk_widget_hide(GTK_WIDGET(main));
  ASSERT_TRUE(menu_tray::wait_until([&] { return !gtk_widget_get_mapped(GTK_WIDGET(main)); }));
}

}  // namespace tray_page
