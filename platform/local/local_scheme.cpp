/*
 * Serves the local pages through a WebKit URI scheme handler. Each request locks the app state
 * weakly and checks that the host is exactly the local one. It then looks the path up in the app
 * context's pages and answers with a 200 response whose type comes from the page key. Requests
 * that fail any of these steps, or that arrive once the app state is gone, are finished with a
 * not-found error. Registration passes a heap copy of the weak pointer as the handler data.
 */
#include "platform/local/local_scheme.h"

#include <string>

#include "platform/local/local_address.h"
#include "platform/local/mime_types.h"
#include "platform/runtime/app_state.h"
#include "platform/runtime/destroy_notify.h"

namespace platform {

namespace {

using WeakApp = std::weak_ptr<App::State>;

void fail_request(WebKitURISchemeRequest* request) {
  g_autoptr(GError) error =
      g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such local page");
  webkit_uri_scheme_request_finish_error(request, error);
}

// Parsed again because the path alone cannot show a port or user info; g_uri_get_port returns -1
// when no port was given.
bool is_local_host(const char* uri) {
  g_autoptr(GUri) parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr);
  if (!parsed) return false;
  const char* host = g_uri_get_host(parsed);
  return host != nullptr && std::string_view(host) == kLocalHost && g_uri_get_port(parsed) == -1 &&
         g_uri_get_userinfo(parsed) == nullptr;
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  // Locked for each request, so the handler never keeps the app state alive.
  auto state = static_cast<WeakApp*>(data)->lock();
  if (!state || !is_local_host(webkit_uri_scheme_request_get_uri(request))) {
    return fail_request(request);
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto page = context::resolve_local_page(state->context.pages, path != nullptr ? path : "");
  if (!page) return fail_request(request);

  ContentType type = content_type_for(page->key);
  gsize size = page->bytes.size();
  // g_bytes_new copies the page data, and the stream holds those bytes for the response's
  // lifetime.
  g_autoptr(GBytes) bytes = g_bytes_new(page->bytes.data(), size);
  auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
  auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  std::string mime(type.mime);
  webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
  // Only the text types carry a charset, so only they get an explicit Content-Type header.
  if (!type.charset.empty()) {
    std::string header = mime + "; charset=" + std::string(type.charset);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", header.c_str());
    // The response takes over the headers.
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  }
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_local_scheme(WebKitWebContext* context, std::weak_ptr<App::State> app) {
  std::string scheme(kLocalScheme);
  // The weak pointer copy is freed through delete_on_destroy when WebKit releases the handler
  // data.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve,
                                         new WeakApp(std::move(app)), delete_on_destroy<WeakApp>);
  // Registered as secure so that pages of this scheme are treated like secure origins by WebKit.
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), scheme.c_str());
}

}  // namespace platform
