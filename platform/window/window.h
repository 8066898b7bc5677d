// Windows with a web view, built by label; looked up through App::window.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "platform/runtime/app.h"

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace platform {

struct ExternalUrl {
  std::string url;
};
struct LocalPath {
  std::string path;  // served by the local page scheme, e.g. "about.html"
};
using WindowContent = std::variant<ExternalUrl, LocalPath>;

struct LogicalSize {
  double width = 0;
  double height = 0;
};

class WindowBuilder {
 public:
  WindowBuilder(App app, std::string label, WindowContent content);
  WindowBuilder(WindowBuilder&&) noexcept;
  ~WindowBuilder();

  WindowBuilder& title(std::string title);
  WindowBuilder& inner_size(double width, double height);
  WindowBuilder& min_inner_size(double width, double height);
  WindowBuilder& resizable(bool on);
  WindowBuilder& minimizable(bool on);
  WindowBuilder& maximizable(bool on);
  WindowBuilder& center();
  // Windows with the same data folder share one web context; none means an ephemeral store.
  WindowBuilder& data_folder(std::string path);
  WindowBuilder& initialization_script(std::string script, bool main_frame_only = true);

  // Fails with "a window with label `{}` already exists" or "runtime error: {}".
  base::Result<Window> build() &&;

  struct Settings;

 private:
  std::unique_ptr<Settings> settings_;
};

// A handle by label: every operation looks the live window up, so a handle of a closed window
// fails instead of touching freed memory.
class Window {
 public:
  Window(App app, std::string label);
  const std::string& label() const { return label_; }
  bool is_alive() const;

  base::Status show() const;
  // Shows, de-iconifies, raises and focuses the window.
  base::Status focus() const;
  // Asks for the focus and nothing else: a hidden or minimised window stays as it is, and the
  // request then has no effect.
  base::Status request_focus() const;
  base::Status maximize() const;
  base::Status close() const;
  base::Status eval(std::string_view script) const;

  // Platform-internal and for tests.
  GtkWindow* native_window() const;
  WebKitWebView* web_view() const;

 private:
  App app_;
  std::string label_;
};

}  // namespace platform
