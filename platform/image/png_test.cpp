/*
 * Tests decode_png_rgba on files made by libspng's own encoder. Each supported colour layout must
 * come out as 8-bit RGBA of the right size. Truncated, damaged or oversized files must fail with a
 * "PNG decode error: " message. encode turns a PngSpec into file bytes, and gray_key and
 * palette_alpha build the tRNS chunks some cases need.
 */
#include "platform/image/png.h"

#include <gtest/gtest.h>
#include <spng.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

// Writes a PNG with libspng's encoder, so each case states its pixels in the file's own format.
struct PngSpec {
  uint32_t width = 0, height = 0;
  uint8_t color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  uint8_t bit_depth = 8;
  std::vector<uint8_t> pixels;  // rows packed as in the file (16-bit samples big-endian)
  std::vector<spng_plte_entry> palette;
  std::optional<spng_trns> trns;
};

// The encoder writes to its own buffer, which spng_get_png_buffer hands over for the caller to
// free; it is therefore copied and then released with std::free.
std::vector<uint8_t> encode(const PngSpec& spec) {
  std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER),
                                                          spng_ctx_free);
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = spec.width;
  ihdr.height = spec.height;
  ihdr.color_type = spec.color_type;
  ihdr.bit_depth = spec.bit_depth;
  EXPECT_EQ(spng_set_ihdr(ctx.get(), &ihdr), 0);
  // A palette chunk is written only when entries are given, and a tRNS chunk only when one is set.
  if (!spec.palette.empty()) {
    spng_plte plte{};
    plte.n_entries = static_cast<uint32_t>(spec.palette.size());
    for (size_t i = 0; i < spec.palette.size(); ++i) plte.entries[i] = spec.palette[i];
    EXPECT_EQ(spng_set_plte(ctx.get(), &plte), 0);
  }
  if (spec.trns) {
    spng_trns trns = *spec.trns;
    EXPECT_EQ(spng_set_trns(ctx.get(), &trns), 0);
  }
  // SPNG_FMT_RAW takes the pixels in the file's own layout, which is why each spec lists them that
  // way.
  EXPECT_EQ(spng_encode_image(ctx.get(), spec.pixels.data(), spec.pixels.size(), SPNG_FMT_RAW,
                              SPNG_ENCODE_FINALIZE),
            0);
  size_t len = 0;
  int error = 0;
  void* buffer = spng_get_png_buffer(ctx.get(), &len, &error);
  EXPECT_EQ(error, 0);
  std::vector<uint8_t> out(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + len);
  std::free(buffer);
  return out;
}

struct DecodeCase {
  const char* name;
  PngSpec png;
  std::vector<uint8_t> rgba;
};

spng_trns gray_key(uint16_t gray) {
  spng_trns t{};
  t.gray = gray;
  return t;
}

spng_trns palette_alpha(std::vector<uint8_t> alpha) {
  spng_trns t{};
  // Palette entries beyond n_type3_entries decode as fully opaque.
  t.n_type3_entries = static_cast<uint32_t>(alpha.size());
  for (size_t i = 0; i < alpha.size(); ++i) t.type3_alpha[i] = alpha[i];
  return t;
}

TEST(DecodePngRgba, ConvertsEveryColourTypeToEightBitRgba) {
  // In the palette case, index 0 has tRNS alpha 0 and index 1 has no entry, so the pixels come out
  // transparent red, opaque green, then transparent red. In the grey case, 7 matches the key and
  // gets alpha 0, while 8 stays opaque.
  const DecodeCase cases[] = {
      {"rgba8 is kept byte for byte",
       {2, 1, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, {1, 2, 3, 4, 250, 251, 252, 0}},
       {1, 2, 3, 4, 250, 251, 252, 0}},
      {"rgb8 gets opaque alpha",
       {1, 2, SPNG_COLOR_TYPE_TRUECOLOR, 8, {0, 0, 0, 10, 20, 30}},
       {0, 0, 0, 255, 10, 20, 30, 255}},
      {"rows come from the top",
       {1, 2, SPNG_COLOR_TYPE_GRAYSCALE, 8, {0, 200}},
       {0, 0, 0, 255, 200, 200, 200, 255}},
      {"grey with alpha", {1, 1, SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 8, {90, 128}}, {90, 90, 90, 128}},
      {"16-bit samples keep their high byte",
       {1,
        1,
        SPNG_COLOR_TYPE_TRUECOLOR_ALPHA,
        16,
        {0x12, 0x34, 0xab, 0xcd, 0xff, 0x00, 0x80, 0x01}},
       {0x12, 0xab, 0xff, 0x80}},
      {"palette with per-entry alpha",
       {3,
        1,
        SPNG_COLOR_TYPE_INDEXED,
        8,
        {0, 1, 0},
        {{255, 0, 0, 0}, {0, 255, 0, 0}},
        palette_alpha({0})},
       {255, 0, 0, 0, 0, 255, 0, 255, 255, 0, 0, 0}},
      {"grey colour key becomes transparent",
       {2, 1, SPNG_COLOR_TYPE_GRAYSCALE, 8, {7, 8}, {}, gray_key(7)},
       {7, 7, 7, 0, 8, 8, 8, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = decode_png_rgba(encode(c.png));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded->width, c.png.width);
    EXPECT_EQ(decoded->height, c.png.height);
    EXPECT_EQ(decoded->rgba, c.rgba);
  }
}

TEST(DecodePngRgba, RefusesDataThatIsNotACompletePng) {
  // A 4 by 4 RGBA8 image needs 64 pixel bytes.
  const std::vector<uint8_t> good =
      encode({4, 4, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, std::vector<uint8_t>(4 * 4 * 4, 0x5a)});
  std::vector<uint8_t> bad_header_crc = good;
  bad_header_crc[29] ^= 0xff;  // inside IHDR's CRC (8 signature + 8 chunk head + 13 data)
  std::vector<uint8_t> bad_signature = good;
  bad_signature[1] = 'Q';

  // Dropping the last 20 bytes removes the 12-byte IEND chunk and the last 8 bytes of the image
  // data chunk.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
      {"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
      {"wrong signature", bad_signature},
      {"damaged header", bad_header_crc},
      {"cut in the image data", std::vector<uint8_t>(good.begin(), good.end() - 20)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = decode_png_rgba(c.bytes);
    ASSERT_FALSE(decoded.ok());
    // rfind with position 0 returns 0 only when the message starts with the prefix.
    EXPECT_EQ(decoded.error().rfind("PNG decode error: ", 0), 0u) << decoded.error();
  }
}

TEST(DecodePngRgba, RefusesImagesBeyondTheSizeLimit) {
  // 5000 x 1 would be a small file but wider than any icon the app accepts.
  std::vector<uint8_t> row(5000, 0);
  // 5000 exceeds the 4096-per-side image limit that decode_png_rgba sets, so decoding fails even
  // though the file is small.
  auto decoded = decode_png_rgba(encode({5000, 1, SPNG_COLOR_TYPE_GRAYSCALE, 8, row}));
  ASSERT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.error().rfind("PNG decode error: ", 0), 0u) << decoded.error();
}

}  // namespace
}  // namespace platform
