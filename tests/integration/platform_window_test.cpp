// Windows on real GTK and WebKit: their settings, labels, web data folders, the local page
// scheme and the windows a page must not open by itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/integration/platform_harness.h"

namespace platform::testing {
namespace {

using nlohmann::json;

// Fixture that borrows the one shared app and closes every window after each test, so each test
// starts with no windows and the labels it uses, such as "main", are free again.
class WindowTest : public ::testing::Test {
 protected:
  WindowTest() : app_(shared_app()) {}
  // Without this a window left from one test would keep its label taken, and the next test's open
  // of that label would fail.
  ~WindowTest() override { app_.close_all(); }

  // Waits until the window is on screen and the window manager placed it.
  static void wait_mapped(GtkWindow* window) {
    EXPECT_TRUE(pump_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window)); }));
    // A mapped widget may not yet have its final frame, so a fixed pump follows before sizes or
    // places are read.
    pump_for(0.3);
  }

  // Returns the inner size as a pair, so one EXPECT_EQ checks width and height together.
  static std::pair<int, int> size_of(GtkWindow* window) {
    int width = 0, height = 0;
    gtk_window_get_size(window, &width, &height);
    return {width, height};
  }

  // The app is owned by shared_app(); the fixture only holds a reference.
  TestApp& app_;
};

TEST_F(WindowTest, GetsItsTitleSizesAndPlace) {
  WindowBuilder builder(app_.app(), "main", LocalPath{"index.html"});
  builder.title("Velmora Workspace")
      .inner_size(640, 480)
      .min_inner_size(400, 300)
      .resizable(true)
      .center();
  // The builder is moved into open and must not be used afterwards.
  Window window = app_.open(std::move(builder));
  GtkWindow* native = window.native_window();
  wait_mapped(native);
  EXPECT_STREQ(gtk_window_get_title(native), "Velmora Workspace");
  EXPECT_EQ(size_of(native), std::make_pair(640, 480));

  // Centred: the frame's middle is near the middle of the work area (the screen less the
  // panel); the window manager's title bar shifts it by a few pixels.
  GdkRectangle frame{};
  // The frame extents include the window manager's decoration, so centring is judged on the whole
  // frame and not on the inner area.
  gdk_window_get_frame_extents(gtk_widget_get_window(GTK_WIDGET(native)), &frame);
  GdkRectangle screen{};
  gdk_monitor_get_workarea(
      gdk_display_get_monitor_at_window(gdk_display_get_default(),
                                        gtk_widget_get_window(GTK_WIDGET(native))),
      &screen);
  // Example: a work area at x=0 with width 1920 has its middle at 960; a 640-wide frame centred
  // there starts near x=640, so 640+320=960, and the tolerance of 30 absorbs the title bar's
  // offset.
  EXPECT_NEAR(frame.x + frame.width / 2, screen.x + screen.width / 2, 30);
  EXPECT_NEAR(frame.y + frame.height / 2, screen.y + screen.height / 2, 30);

  // The minimum holds against a resize below it.
  gtk_window_resize(native, 100, 100);
  // A resize is asynchronous, so events are pumped before the size is read back.
  pump_for(0.5);
  auto [width, height] = size_of(native);
  // The requested 100x100 is clamped to the 400x300 minimum set on the builder.
  EXPECT_EQ(width, 400);
  EXPECT_EQ(height, 300);
}

TEST_F(WindowTest, AFixedWindowKeepsItsInnerSize) {
  WindowBuilder builder(app_.app(), "about", LocalPath{"about.html"});
  builder.inner_size(340, 320).resizable(false).minimizable(false).maximizable(false);
  Window window = app_.open(std::move(builder));
  wait_mapped(window.native_window());
  EXPECT_EQ(size_of(window.native_window()), std::make_pair(340, 320));
  EXPECT_FALSE(gtk_window_get_resizable(window.native_window()));
}

TEST_F(WindowTest, LabelsAreUniqueWhileTheWindowLives) {
  Window first = app_.open_local("main", "index.html");
  // build() is called directly instead of through app_.open, so the refused result can be
  // inspected.
  auto second = WindowBuilder(app_.app(), "main", LocalPath{"about.html"}).build();
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), "a window with label `main` already exists");
  // The refused build leaves only the first window in the app.
  EXPECT_EQ(app_.app().windows().size(), 1u);

  ASSERT_TRUE(app_.app().window("main"));
  EXPECT_TRUE(first.focus().ok());
  EXPECT_TRUE(first.close().ok());
  // Closing is asynchronous; the label leaves the app's lookup only once the loop has run.
  ASSERT_TRUE(pump_until([&] { return !app_.app().window("main"); }));
  EXPECT_FALSE(first.is_alive());
  // A handle of a closed window fails instead of touching it.
  for (const base::Status& status :
       {first.show(), first.focus(), first.maximize(), first.eval("1")}) {
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "runtime error: the window `main` is closed");
  }
  // A closed handle gives no web view.
  EXPECT_EQ(first.web_view(), nullptr);

  // The label is free again.
  Window again = app_.open_local("main", "about.html");
  EXPECT_TRUE(again.is_alive());
}

TEST_F(WindowTest, WindowsOnOneDataFolderShareCookiesOthersDoNot) {
  // The pid suffix keeps concurrent runs apart, and remove_all clears what an earlier run left
  // behind.
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("velmora-data-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  // With no data folder the window gets no folder at all, which the test expects to be ephemeral;
  // every page loads at one https origin, so a cookie set by one window applies to the others.
  auto page = [&](std::string label, std::optional<std::filesystem::path> data) {
    WindowBuilder builder(app_.app(), std::move(label), ExternalUrl{"about:blank"});
    if (data) builder.data_folder(data->string());
    Window window = app_.open(std::move(builder));
    load_html(window.web_view(), "<title>c</title>", "https://app.tovarel.com/");
    return window;
  };
  Window writer = page("w1", folder);
  // folder / "." names the same folder as folder, so both windows must end up on one store.
  Window reader = page("w2", folder / ".");  // the same folder, spelt differently
  Window ephemeral = page("w3", std::nullopt);
  Window elsewhere = page("w4", folder.string() + "-other");

  // A Secure cookie needs the https base URL that load_html gives the page.
  run_js(writer.web_view(), "document.cookie = 'session=abc; Secure; Max-Age=3600'; return 0;");
  auto cookies = [](Window& w) { return run_js(w.web_view(), "return document.cookie;"); };
  // The reader may only see the cookie after the store syncs, so the check polls for up to 10
  // seconds and prints what the reader saw.
  EXPECT_TRUE(pump_until([&] { return cookies(reader) == "session=abc"; }, 10)) << cookies(reader);
  EXPECT_EQ(cookies(ephemeral), "");
  EXPECT_EQ(cookies(elsewhere), "");
  // The cookie file is written to the folder after the cookie is set, so its appearance is polled
  // for.
  EXPECT_TRUE(pump_until([&] { return std::filesystem::exists(folder / "cookies.sqlite"); }, 10));

  // Windows are closed before the folders are removed, so nothing still has them open.
  app_.close_all();
  std::filesystem::remove_all(folder);
  std::filesystem::remove_all(folder.string() + "-other");
}

// The engine's sandbox cannot start a web process on such a folder; without the fallback the
// engine aborts the whole app at the first load.
TEST_F(WindowTest, ADataFolderAFileKeepsFromBeingMadeStillRunsPagesInMemory) {
  std::filesystem::path in_the_way =
      std::filesystem::temp_directory_path() / ("velmora-file-" + std::to_string(getpid()));
  std::filesystem::remove_all(in_the_way);
  { std::ofstream(in_the_way) << "not a folder"; }
  // Each folder below a regular file is impossible to create, so the folder can never exist.
  const std::filesystem::path folder = in_the_way / "Application Support" / "webview-data";
  auto page = [&](std::string label) {
    WindowBuilder builder(app_.app(), std::move(label), ExternalUrl{"about:blank"});
    builder.data_folder(folder.string());
    Window window = app_.open(std::move(builder));
    load_html(window.web_view(), "<title>c</title>", "https://app.tovarel.com/");
    return window;
  };
  Window writer = page("w1");
  Window reader = page("w2");
  // The page runs script even though its data folder could not be made.
  EXPECT_EQ(run_js(writer.web_view(), "return 6 * 7;"), 42);
  run_js(writer.web_view(), "document.cookie = 'session=abc; Secure; Max-Age=3600'; return 0;");
  auto cookies = [](Window& w) { return run_js(w.web_view(), "return document.cookie;"); };
  // Both windows still share one cookie store even without a folder on disk.
  EXPECT_TRUE(pump_until([&] { return cookies(reader) == "session=abc"; }, 10)) << cookies(reader);
  // The fallback leaves the blocking file as it was.
  EXPECT_TRUE(std::filesystem::is_regular_file(in_the_way));

  app_.close_all();
  std::filesystem::remove_all(in_the_way);
}

TEST_F(WindowTest, PagesCannotOpenWindowsThemselves) {
  Window main = app_.open_html(
      "main", "<title>p</title><a id=l target=_blank href='velmora://localhost/about.html'>x</a>",
      "https://app.tovarel.com/");
  EXPECT_EQ(
      run_js(main.web_view(), "return window.open('velmora://localhost/about.html') === null;"),
      true);
  // The target=_blank link is a second way of opening; the pump gives any window it opened time to
  // show up in the count.
  run_js(main.web_view(), "document.getElementById('l').click(); return 0;");
  pump_for(0.5);
  EXPECT_EQ(app_.app().windows().size(), 1u);
}

TEST_F(WindowTest, TheLocalSchemeServesPagesWithFallbacks) {
  const std::string about = "Sobre Velmora Workspace";
  const std::string splash = "Velmora Workspace";
  struct Case {
    std::string path;
    std::string title;
  };
  const Case cases[] = {
      {"about.html", about},
      {"", splash},
      {"index.html", splash},
      {"about", about},               // name + ".html"
      {"about.html?x=1#top", about},  // query and fragment play no part
      {"nothing/here", splash},
      {"ABOUT.HTML", splash},
      {"../about.html", about},  // the engine resolves ".." before the scheme sees it
      {"%2e%2e/%2e%2e/about.html", about},
      {"about%2Ehtml", about},
      {"about.html%00", splash},
      {"%00", splash},
      {"a%2Fb", splash},
      {"%ff%fe", splash},
      {std::string(8000, 'a'), splash},
  };
  Window window = app_.open_local("main", "index.html");
  for (const auto& c : cases) {
    std::string address = "velmora://localhost/" + c.path;
    // The load starts inside wait_loaded's callback, so the finish of that load is not missed.
    wait_loaded(window.web_view(),
                [&] { webkit_web_view_load_uri(window.web_view(), address.c_str()); });
    json page = run_js(window.web_view(),
                       "return [document.title, document.contentType, document.characterSet];");
    // Only the first 40 characters of the path are printed, so the 8000-character case keeps
    // failure messages short.
    EXPECT_EQ(page, json({c.title, "text/html", "UTF-8"})) << c.path.substr(0, 40);
  }

  // Another host of the scheme serves nothing.
  bool failed = false;
  // The captureless lambda becomes a plain function pointer through unary plus; returning FALSE
  // lets other handlers of the signal run.
  gulong id = g_signal_connect(
      window.web_view(), "load-failed",
      G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer data) {
        *static_cast<bool*>(data) = true;
        return FALSE;
      }),
      &failed);
  webkit_web_view_load_uri(window.web_view(), "velmora://otherhost/about.html");
  EXPECT_TRUE(pump_until([&] { return failed; }));
  // The handler holds the address of `failed`, a local, so it is disconnected before the test
  // returns.
  g_signal_handler_disconnect(window.web_view(), id);
}

TEST_F(WindowTest, TheDefaultIconIsTheContextsImage) {
  // g_autoptr frees the list when the test ends.
  g_autoptr(GList) icons = gtk_window_get_default_icon_list();
  ASSERT_NE(icons, nullptr);
  auto* icon = GDK_PIXBUF(icons->data);
  const auto& expected = app_.app().context().default_icon;
  EXPECT_EQ(gdk_pixbuf_get_width(icon), static_cast<int>(expected.width));
  EXPECT_EQ(gdk_pixbuf_get_height(icon), static_cast<int>(expected.height));
  EXPECT_TRUE(gdk_pixbuf_get_has_alpha(icon));
  gsize length = 0;
  const guint8* pixels = gdk_pixbuf_read_pixels(icon);
  length = gdk_pixbuf_get_byte_length(icon);
  // The lengths are compared first, so std::equal never reads past the end of the pixel buffer.
  ASSERT_EQ(length, expected.rgba.size());
  EXPECT_TRUE(std::equal(expected.rgba.begin(), expected.rgba.end(), pixels));
}

}  // namespace
}  // namespace platform::testing
