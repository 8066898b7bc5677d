// The main window of the tray suites: a page that counts the "velmora:tray-click" events it gets,
// and the window's state as the tests check it.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <string_view>

#include "context/constants.h"

namespace tray_page {

// The main window's initialization script: keeps each event in window.__trayClicks, as
// "no detail" for a CustomEvent without detail.
extern const char* const kCountClicks;

// The events so far as a JSON array, or a text in angle brackets when they cannot be read.
std::string clicks_seen();
// Empties the list; false when the page did not answer.
bool reset_clicks();

// GtkStatusIcon embeds a GtkPlug of its own (a GtkTrayIcon) into the tray host: the one with
// this tooltip, if there is one.
GtkWidget* tray_plug(std::string_view tooltip = velmora::kProductName);

using Variant = std::unique_ptr<GVariant, decltype(&g_variant_unref)>;
// A call on the app's session bus connection with the main loop running meanwhile: the object
// that answers may live in this process. Null (and the error in *error) when it fails; it takes
// over a floating `parameters`.
Variant call(const std::string& dest, const std::string& path, const std::string& interface,
             const std::string& method, GVariant* parameters, std::string* error = nullptr);
bool has_owner(const std::string& name);

GtkWindow* main_window();
bool main_shown_and_focused();
// Hides the main window and waits until it is unmapped (a failed assertion otherwise).
void hide_main();

}  // namespace tray_page
