/*
 * Tests the built AppContext against the settings and source files it is compiled from. One
 * context is built per suite and shared by the fixture's tests. Helpers read source files under
 * VELMORA_SOURCE_DIR, decode PNGs through libspng apart from the build, and flatten a whole
 * context into text so that two builds can be compared. Death tests check that an invalid version
 * and a failed allocation each end the process with their report.
 */
#include "context/app_context.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spng.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "context/bridge_scripts.h"
#include "context/constants.h"
#include "context/icon.h"
#include "context/settings.h"

namespace context {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Reads relative to VELMORA_SOURCE_DIR, else the working directory; a file that cannot be opened
// yields an empty string, so comparisons against it fail instead of crashing.
std::string source_file(const std::string& relative) {
  const char* root = std::getenv("VELMORA_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A decode independent of the build tool's, straight through libspng.
std::vector<uint8_t> decode_png(std::span<const uint8_t> png, uint32_t& width, uint32_t& height) {
  // The unique_ptr frees the spng context on every return path below.
  std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
  spng_set_png_buffer(ctx.get(), png.data(), png.size());
  spng_ihdr ihdr{};
  // A header or decode error returns an empty vector, which cannot equal the 4096-byte icon, so
  // the comparing test fails.
  if (spng_get_ihdr(ctx.get(), &ihdr) != 0) return {};
  width = ihdr.width;
  height = ihdr.height;
  size_t size = 0;
  // For RGBA8 the size is width times height times 4, e.g. 32 * 32 * 4 = 4096.
  spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size);
  std::vector<uint8_t> rgba(size);
  if (spng_decode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_RGBA8, 0) != 0) return {};
  return rgba;
}

// A page that is absent reads as empty text.
std::string page(const AppContext& app, std::string_view key) {
  const auto bytes = app.pages.lookup(key);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Everything of the context that a build decides, as text.
std::string describe(const AppContext& app) {
  std::ostringstream out;
  const AppConfig& c = app.config;
  // Dereferences product_name and version, so both must be set, as make_config does. Counts and
  // flags are written with no separator: no windows, capabilities or plugin settings, no content
  // policy and the global bridge on give "00001".
  out << *c.product_name << '|' << *c.version << '|' << c.identifier << '|' << c.frontend_folder
      << '|' << c.windows.size() << c.capabilities.size() << c.plugin_settings.size()
      << c.content_policy.has_value() << c.global_bridge << '\n';
  for (const auto& icon : c.bundle_icons) out << icon << ',';
  out << '\n'
      << app.identity.name << '|' << to_string(app.identity.version) << '|' << app.identity.authors
      << '|' << app.identity.description << '|' << app.identity.package_name << '\n';
  for (const auto& [ns, entry] : app.permissions.catalogue) {
    out << ns << ':';
    // Dereferences default_set, so every catalogue namespace is expected to have one.
    for (const auto& id : entry.default_set->permissions) out << id << ',';
    for (const auto& [id, p] : entry.permissions)
      out << id << '=' << p.commands_allowed.size() << p.commands_denied.size() << ',';
    out << '\n';
  }
  // GrantMap is ordered by key, so equal tables print in the same order.
  for (const auto& [key, grants] : app.permissions.table.allowed) {
    out << key << ':';
    for (const CommandGrant& g : grants) {
      const auto* remote = std::get_if<RemoteOrigin>(&g.origin);
      out << (remote ? remote->pattern_text : "local");
      for (const Glob& glob : g.window_patterns) out << '/' << glob.text();
      out << ',';
    }
    out << '\n';
  }
  for (const auto& [path, stored] : app.pages.list()) out << path << '=' << page(app, path) << '\n';
  // The raw icon bytes are appended, so a change to any pixel changes the description.
  out.write(reinterpret_cast<const char*>(app.default_icon.rgba.data()),
            static_cast<std::streamsize>(app.default_icon.rgba.size()));
  for (auto script : *app.bridge_scripts) out << script << '\n';
  return out.str();
}

class Context : public testing::Test {
 protected:
  // Built once on the heap for the whole suite and freed in TearDownTestSuite; tests read it
  // through app().
  static void SetUpTestSuite() { app_ = new AppContext(build_app_context(compiled_pages())); }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }
  static const AppContext& app() { return *app_; }
  static inline AppContext* app_ = nullptr;
};

TEST_F(Context, AnswersTheIdentityQueries) {
  EXPECT_EQ(app().identity.name, "Velmora Workspace");
  EXPECT_EQ(to_string(app().identity.version), "1.0.0");
  EXPECT_EQ(app().identity.version, (SemVer{1, 0, 0, {}, {}}));
  EXPECT_EQ(app().config.identifier, velmora::kBundleIdentifier);
  EXPECT_EQ(app().identity.description, "Velmora Workspace Desktop App");
  EXPECT_EQ(app().identity.authors, velmora::kAuthors);
}

TEST_F(Context, EmptyAndAbsentParts) {
  const AppConfig& config = app().config;
  EXPECT_THAT(config.windows, IsEmpty());
  EXPECT_THAT(config.capabilities, IsEmpty());
  EXPECT_THAT(config.plugin_settings, IsEmpty());
  EXPECT_FALSE(config.content_policy.has_value());
  EXPECT_TRUE(config.global_bridge);
  EXPECT_EQ(config.frontend_folder, "../src");
  EXPECT_THAT(config.bundle_icons,
              ElementsAre("icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                          "icons/icon.icns", "icons/icon.ico"));
  EXPECT_EQ(config.packaging.release, "1");
  EXPECT_EQ(config.packaging.minimum_system_version, "10.13");
  EXPECT_FALSE(app().app_image.has_value());
  EXPECT_FALSE(app().status_icon_image.has_value());
  EXPECT_THAT(app().permissions.table.denied, IsEmpty());
  EXPECT_THAT(app().permissions.table.scopes, IsEmpty());
  EXPECT_FALSE(app().permissions.table.gates_app_commands);
  // Eleven namespaces in the catalogue, though the table's keys fall in only ten of them.
  EXPECT_EQ(app().permissions.catalogue.size(), 11u);
  // The same 95 keys that the table test lists one by one.
  EXPECT_EQ(app().permissions.table.allowed.size(), 95u);
}

TEST_F(Context, BridgeScriptsArePageApiThenShellOpen) {
  ASSERT_TRUE(app().bridge_scripts.has_value());
  ASSERT_EQ(app().bridge_scripts->size(), 2u);
  EXPECT_EQ((*app().bridge_scripts)[0], page_api_script());
  EXPECT_EQ((*app().bridge_scripts)[1], shell_open_script());
  // Compiled in as written, but for the bridge's event names filled in from the settings.
  std::string page_api = source_file("context/page_api.js");
  // Each placeholder is replaced at its first occurrence only; a placeholder missing from the
  // source stops the test.
  for (auto [placeholder, name] :
       {std::pair{"@VELMORA_REQUEST_EVENT@", velmora::kRequestEvent},
        std::pair{"@VELMORA_RESPONSE_EVENT@", velmora::kResponseEvent}}) {
    size_t at = page_api.find(placeholder);
    ASSERT_NE(at, std::string::npos) << placeholder;
    page_api.replace(at, std::string_view(placeholder).size(), name);
  }
  // So the compiled script equals its source file apart from the two event names.
  EXPECT_EQ(page_api_script(), page_api);
  EXPECT_EQ(shell_open_script(), source_file("context/shell_open_api.js"));
}

TEST_F(Context, ValuesCompiledInTwiceStayEqual) {
  // product name
  EXPECT_EQ(app().config.product_name, std::string(velmora::kProductName));
  EXPECT_EQ(app().identity.name, velmora::kProductName);
  const std::string index = page(app(), "/index.html");
  const std::string about = page(app(), std::string("/").append(velmora::kAboutPage));
  EXPECT_THAT(index, HasSubstr("<title>" + std::string(velmora::kProductName) + "</title>"));
  EXPECT_THAT(about, HasSubstr("<title>Sobre " + std::string(velmora::kProductName) + "</title>"));
  EXPECT_THAT(about, HasSubstr(std::string(">").append(velmora::kProductName) + "</div>"));
  // version
  EXPECT_EQ(app().config.version, std::string(velmora::kVersion));
  EXPECT_EQ(to_string(app().identity.version), velmora::kVersion);
  EXPECT_THAT(about, HasSubstr(">Versió " + std::string(velmora::kVersion) + "</div>"));
  // package name (also the keystore's service)
  EXPECT_EQ(app().identity.package_name, velmora::kPackageName);
  // the About page is found under the AboutWindow's page name
  EXPECT_EQ(velmora::kAboutPage, "about.html");
  EXPECT_FALSE(about.empty());
  // the About link and its text
  EXPECT_THAT(about,
              HasSubstr("<a href=\"" + std::string(velmora::kAboutLink) + "\" target=\"_blank\">" +
                        std::string(velmora::kAboutLinkText) + "</a>"));
  EXPECT_TRUE(velmora::kAboutLink.starts_with("https://"));
  EXPECT_TRUE(velmora::kAboutLink.ends_with(velmora::kProductDomain));
}

// A 32 by 32 RGBA image holds 32 * 32 * 4 = 4096 bytes.
TEST_F(Context, IconIsTheDecodedStatusIconPng) {
  ASSERT_EQ(app().default_icon.width, 32u);
  ASSERT_EQ(app().default_icon.height, 32u);
  ASSERT_EQ(app().default_icon.rgba.size(), 4096u);
  const std::vector<uint8_t> icon(app().default_icon.rgba.begin(), app().default_icon.rgba.end());

  uint32_t width = 0, height = 0;
  // Both the embedded PNG and the source file must decode to exactly the context's pixels.
  EXPECT_EQ(decode_png(status_icon_png(), width, height), icon);
  EXPECT_EQ(width, 32u);
  EXPECT_EQ(height, 32u);
  const std::string file = source_file("pages/icon.png");
  const auto file_bytes = std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  EXPECT_EQ(decode_png(file_bytes, width, height), icon);
  // Opaque in the middle, transparent in the softened corners.
  EXPECT_EQ(icon[(16 * 32 + 2) * 4 + 3], 255);
  EXPECT_EQ(icon[3], 0);
}

TEST_F(Context, GrantsCoverTheShellsWindowsAndTheDefaultWorkspace) {
  const auto& table = app().permissions.table;
  const PageOrigin workspace = PageOrigin::remote(std::string(velmora::kDefaultWorkspaceUrl));
  // The secondary prefix with a numeric suffix, to check that such labels fall under the table's
  // window patterns.
  const std::string secondary = std::string(velmora::kSecondaryLabelPrefix) + "1718000000000";
  EXPECT_THAT(table.lookup("plugin:shell|open", velmora::kMainWindowLabel, "", workspace),
              testing::SizeIs(1));
  EXPECT_THAT(table.lookup("plugin:shell|open", secondary, "", workspace), testing::SizeIs(1));
  // The About window's label matches no grant's window pattern, so nothing is granted even from a
  // local page.
  EXPECT_THAT(
      table.lookup("plugin:shell|open", velmora::kAboutWindowLabel, "", PageOrigin::local()),
      IsEmpty());
  const auto block = build_grant_block();
  ASSERT_TRUE(block.ok());
  // Matches a freshly built grant block directly, not through the table.
  EXPECT_FALSE(match_grants(*block, velmora::kMainWindowLabel, "", workspace).empty());
}

TEST_F(Context, TwoBuildsHaveEqualContent) {
  // A second build made inside the test, compared with the shared one through describe.
  const AppContext again = build_app_context(compiled_pages());
  EXPECT_EQ(describe(again), describe(app()));
}

TEST(ContextDeathTest, AnInvalidVersionReportsTheErrorAndWhereThenAborts) {
  // The pattern requires the build's location in app_context.cpp followed by the parse error for
  // "1.0", which has no patch part.
  EXPECT_DEATH(build_app_context_with_version(compiled_pages(), "1.0"),
               "failed to build the application context at .*app_context\\.cpp:[0-9]+:[0-9]+: "
               "expected a version of the form major\\.minor\\.patch");
}

TEST(ContextDeathTest, AFailedAllocationReportsItsSizeThenAborts) {
  // 1 << 60 = 1152921504606846976 bytes, far more than malloc will return, so the replaced
  // operator new reports the size and ends the process; volatile keeps the call from being
  // dropped.
  EXPECT_DEATH(
      {
        void* volatile p = ::operator new (std::size_t{1} << 60);
        ::operator delete(p);
      },
      "memory allocation of 1152921504606846976 bytes failed");
}

}  // namespace
}  // namespace context
