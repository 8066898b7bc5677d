// smoke_webview [--hold] URL
//
// Loads URL in a WebKit view and prints one line per event on stdout:
//   LOAD-FINISHED <uri>
//   TITLE <title>
//   TLS-ERROR <uri> flags=0x<GTlsCertificateFlags>
//   LOAD-FAILED <uri> <message>
// Exits 0 once the load has finished and the page has a title (with --hold it
// keeps the window open until SIGTERM or SIGINT, then exits 0), 2 on a TLS
// error, 3 on another load failure, 4 when nothing settles within 30 s, and
// 5 when the web process dies. The window takes the page's title.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <glib-unix.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

enum ExitCode { Ok = 0, Usage = 1, TlsError = 2, LoadFailed = 3, TimedOut = 4, Crashed = 5 };

constexpr guint kTimeLimitSeconds = 30;

struct Probe {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  bool hold = false;
  bool finished = false;
  bool titled = false;
  guint time_limit = 0;
  bool quitting = false;
  int exit_code = Ok;
};

// The first outcome wins; later events of the same main-loop turn are ignored.
void quit(Probe& probe, int code) {
  if (probe.quitting) return;
  probe.quitting = true;
  probe.exit_code = code;
  gtk_main_quit();
}

// The title can arrive before or after load-finished, so both are awaited.
void settle_if_ready(Probe& probe) {
  if (!probe.finished || !probe.titled) return;
  if (!probe.hold) {
    quit(probe, Ok);
  } else if (probe.time_limit != 0) {
    g_source_remove(probe.time_limit);
    probe.time_limit = 0;
  }
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto& probe = *static_cast<Probe*>(data);
  if (event != WEBKIT_LOAD_FINISHED) return;
  std::printf("LOAD-FINISHED %s\n", webkit_web_view_get_uri(view));
  probe.finished = true;
  settle_if_ready(probe);
}

void on_title(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto& probe = *static_cast<Probe*>(data);
  const char* title = webkit_web_view_get_title(view);
  if (title == nullptr || *title == '\0') return;
  std::printf("TITLE %s\n", title);
  gtk_window_set_title(GTK_WINDOW(probe.window), title);
  probe.titled = true;
  settle_if_ready(probe);
}

gboolean on_tls_error(WebKitWebView*, char* uri, GTlsCertificate*, GTlsCertificateFlags flags,
                      gpointer data) {
  std::printf("TLS-ERROR %s flags=0x%x\n", uri, static_cast<unsigned>(flags));
  quit(*static_cast<Probe*>(data), TlsError);
  return TRUE;
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer data) {
  std::printf("LOAD-FAILED %s %s\n", uri, error->message);
  quit(*static_cast<Probe*>(data), LoadFailed);
  return TRUE;
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
  std::printf("WEB-PROCESS-TERMINATED reason=%d\n", static_cast<int>(reason));
  quit(*static_cast<Probe*>(data), Crashed);
}

gboolean on_time_limit(gpointer data) {
  auto& probe = *static_cast<Probe*>(data);
  std::printf("TIMEOUT\n");
  probe.time_limit = 0;
  quit(probe, TimedOut);
  return G_SOURCE_REMOVE;
}

// A stop before the page settled counts as not settling in time.
gboolean on_stop_signal(gpointer data) {
  auto& probe = *static_cast<Probe*>(data);
  quit(probe, probe.finished && probe.titled ? Ok : TimedOut);
  return G_SOURCE_CONTINUE;
}

void on_window_destroyed(GtkWidget*, gpointer data) {
  quit(*static_cast<Probe*>(data), LoadFailed);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  Probe probe;
  const char* url = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--hold") == 0) {
      probe.hold = true;
    } else if (url == nullptr) {
      url = argv[i];
    } else {
      url = nullptr;
      break;
    }
  }
  if (url == nullptr) {
    std::fprintf(stderr, "usage: smoke_webview [--hold] URL\n");
    return Usage;
  }

  g_set_prgname("velmora-smoke");
  gtk_init(&argc, &argv);

  probe.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(probe.window), 800, 600);
  probe.view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(probe.window), GTK_WIDGET(probe.view));

  g_signal_connect(probe.view, "load-changed", G_CALLBACK(on_load_changed), &probe);
  g_signal_connect(probe.view, "notify::title", G_CALLBACK(on_title), &probe);
  g_signal_connect(probe.view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_error), &probe);
  g_signal_connect(probe.view, "load-failed", G_CALLBACK(on_load_failed), &probe);
  g_signal_connect(probe.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                   &probe);
  g_signal_connect(probe.window, "destroy", G_CALLBACK(on_window_destroyed), &probe);
  probe.time_limit = g_timeout_add_seconds(kTimeLimitSeconds, on_time_limit, &probe);
  const guint on_term = g_unix_signal_add(SIGTERM, on_stop_signal, &probe);
  const guint on_int = g_unix_signal_add(SIGINT, on_stop_signal, &probe);

  gtk_widget_show_all(probe.window);
  webkit_web_view_load_uri(probe.view, url);
  gtk_main();

  for (guint source : {probe.time_limit, on_term, on_int}) {
    if (source != 0) g_source_remove(source);
  }
  g_signal_handlers_disconnect_by_data(probe.view, &probe);
  g_signal_handlers_disconnect_by_data(probe.window, &probe);
  gtk_widget_destroy(probe.window);
  return probe.exit_code;
}
