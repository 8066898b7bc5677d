// The bare engine the app is measured against: one GTK window with one web view on a URL.
// Same web-process sandbox and a persistent data folder, as the app uses.
//
//   bare_engine [--echo] URL [DATA-DIR]
//
// --echo registers a script message handler with reply, "velmoraEcho", that answers each
// message with its own value: the raw engine round trip the page bridge is compared with.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED) {
    std::printf("LOAD-FINISHED %s\n", webkit_web_view_get_uri(view));
    std::fflush(stdout);
  }
}

static gboolean on_echo(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                        gpointer) {
  webkit_script_message_reply_return_value(reply, value);
  return TRUE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  bool echo = argc > 1 && std::strcmp(argv[1], "--echo") == 0;
  if (echo) {
    --argc;
    ++argv;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: bare_engine [--echo] URL [DATA-DIR]\n");
    return 2;
  }
  std::string data = argc > 2 ? argv[2] : std::string(g_get_user_data_dir()) + "/bare-engine";
  g_autoptr(WebKitWebsiteDataManager) manager =
      webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory",
                                      (data + "/cache").c_str(), nullptr);
  g_autoptr(WebKitWebContext) context = webkit_web_context_new_with_website_data_manager(manager);
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context),
                                               (data + "/cookies.sqlite").c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
  if (echo) {
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "velmoraEcho",
                                                                           nullptr);
    g_signal_connect(content, "script-message-with-reply-received::velmoraEcho",
                     G_CALLBACK(on_echo), nullptr);
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
