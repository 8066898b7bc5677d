#include "tests/integration/tray_page.h"

#include <gtest/gtest.h>

#include "context/constants.h"
#include "platform/window/window.h"
#include "tests/integration/menu_tray_harness.h"

namespace tray_page {

const char* const kCountClicks =
    "window.__trayClicks = [];"
    "window.addEventListener('velmora:tray-click', e => window.__trayClicks.push("
    "  e instanceof CustomEvent && e.detail === null ? 'no detail' : 'detail'));";

std::string clicks_seen() {
  auto main = menu_tray::app().window(velmora::kMainWindowLabel);
  if (!main) return "<no main window>";
  return menu_tray::eval(main->web_view(), "JSON.stringify(window.__trayClicks)")
      .value_or("<no answer>");
}

bool reset_clicks() {
  auto main = menu_tray::app().window(velmora::kMainWindowLabel);
  return main && menu_tray::eval(main->web_view(), "window.__trayClicks = []; 'reset'") == "reset";
}

GtkWidget* tray_plug(std::string_view tooltip) {
  GtkWidget* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* l = toplevels; l != nullptr; l = l->next) {
    if (std::string(G_OBJECT_TYPE_NAME(l->data)) != "GtkTrayIcon") continue;
    gchar* text = gtk_widget_get_tooltip_text(GTK_WIDGET(l->data));
    if (text != nullptr && tooltip == text) found = GTK_WIDGET(l->data);
    g_free(text);
  }
  g_list_free(toplevels);
  return found;
}

GtkWindow* main_window() {
  auto main = menu_tray::app().window(velmora::kMainWindowLabel);
  return main ? main->native_window() : nullptr;
}

bool main_shown_and_focused() {
  GtkWindow* main = main_window();
  return main != nullptr && gtk_widget_get_mapped(GTK_WIDGET(main)) && gtk_window_is_active(main);
}

void hide_main() {
  GtkWindow* main = main_window();
  ASSERT_NE(main, nullptr);
  gtk_widget_hide(GTK_WIDGET(main));
  ASSERT_TRUE(menu_tray::wait_until([&] { return !gtk_widget_get_mapped(GTK_WIDGET(main)); }));
}

}  // namespace tray_page
