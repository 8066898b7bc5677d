/*
 * Opens a page's window.open target in a window of its own. The page command reads the url
 * argument, picks a free label, parses the address and checks the cap on secondary windows. It
 * then builds a centered window with the product title, the shared webview data folder and the
 * window-open override. Each refusal replies a failure and opens nothing.
 */
#include "shell/secondary_window.h"

#include <algorithm>
#include <string>

#include "context/constants.h"
#include "platform/bridge/page_call.h"
#include "platform/window/window.h"
#include "shell/data_folder.h"
#include "shell/window_label.h"
#include "shell/window_open_override.h"
#include "url/url.h"

namespace shell {

namespace {

constexpr double kWindowWidth = 1024;
constexpr double kWindowHeight = 768;

}  // namespace

// Counts only labels that is_secondary_window_label accepts. With 19 such labels open, 19 < 20 and
// one more may open; with 20 open, none may.
bool room_for_secondary_window(const std::vector<std::string>& open_labels) {
  const auto open = std::count_if(open_labels.begin(), open_labels.end(), [](const std::string& l) {
    return is_secondary_window_label(l);
  });
  return static_cast<size_t>(open) < kMaxSecondaryWindows;
}

void open_in_new_window(platform::PageCall& call) {
  platform::App app = call.app();
  auto address = call.string_arg("url");
  if (!address.ok()) return call.reply(platform::CommandReply::failure(address.error()));

  // The clock is read before the address is parsed; a refused address opens nothing.
  std::string label = free_window_label(
      wall_clock(), [&app](std::string_view taken) { return app.window(taken).has_value(); });
  auto parsed = url::parse(*address);
  if (!parsed.ok()) {
    return call.reply(platform::CommandReply::failure(std::string(url::describe(parsed.error()))));
  }
  std::vector<std::string> open_labels;
  // The labels of every open window are gathered, main and about included; the count then leaves
  // those out.
  for (const platform::Window& window : app.windows()) open_labels.push_back(window.label());
  if (!room_for_secondary_window(open_labels)) {
    return call.reply(platform::CommandReply::failure("runtime error: too many windows are open"));
  }

  platform::WindowBuilder builder(app, std::move(label), platform::ExternalUrl{parsed->href()});
  builder.title(std::string(velmora::kProductName))
      .inner_size(kWindowWidth, kWindowHeight)
      .center()
      .data_folder(webview_data_folder(app));
  add_window_open_override(builder);
  auto window = std::move(builder).build();
  if (!window.ok()) return call.reply(platform::CommandReply::failure(window.error()));
  // A window that builds is answered with the JSON text null.
  call.reply(platform::CommandReply::success("null"));
}

}  // namespace shell
