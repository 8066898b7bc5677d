// Runs SipHash test vector files: velmora_siphash_conformance FILE.json...
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "context/siphash.h"

namespace context {
namespace {

// Vector file paths, filled by main before the tests run.
std::vector<std::string> g_files;

// Each two hex digits become one byte. An odd trailing digit is dropped, and std::stoul throws on
// a pair it cannot read as a number.
std::vector<uint8_t> from_hex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Callers must supply at least offset+8 bytes. The test asserts the key has 16 bytes before
// reading both halves.
uint64_t load_le(const std::vector<uint8_t>& bytes, size_t offset) {
  uint64_t value = 0;
  for (size_t i = 0; i < 8; ++i) value |= static_cast<uint64_t>(bytes[offset + i]) << (8 * i);
  return value;
}

// The tag as the reference writes it: each output word little-endian.
std::string tag_hex(int c, int d, size_t output_bytes, uint64_t k0, uint64_t k1,
                    const std::vector<uint8_t>& message) {
  std::vector<uint64_t> words;
  // An output size of 8 selects the 64-bit form; any other value gets the 128-bit form.
  if (output_bytes == 8) {
    words.push_back(siphash64(c, d, k0, k1, message));
  } else {
    const SipHash128 hash = siphash128(c, d, k0, k1, message);
    words = {hash.first, hash.second};
  }
  std::string hex;
  // Two hex digits plus the terminating NUL.
  char digits[3];
  for (uint64_t word : words)
    for (int i = 0; i < 8; ++i) {
      std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned>((word >> (8 * i)) & 0xff));
      hex += digits;
    }
  return hex;
}

TEST(SipHash, MatchesTheVectorFiles) {
  ASSERT_FALSE(g_files.empty()) << "no vector files given";
  for (const std::string& path : g_files) {
    SCOPED_TRACE(path);
    std::ifstream in(path);
    ASSERT_TRUE(in) << "cannot open";
    const auto data = nlohmann::json::parse(in);
    const int c = data.at("compression_rounds");
    const int d = data.at("finalization_rounds");
    const size_t output_bytes = data.at("output_bytes");
    const auto key = from_hex(data.at("key_hex"));
    ASSERT_EQ(key.size(), 16u);
    const uint64_t k0 = load_le(key, 0), k1 = load_le(key, 8);

    const auto& vectors = data.at("vectors");
    ASSERT_FALSE(vectors.empty());
    std::vector<uint8_t> message;
    // Vector i is the tag of the message made of bytes 0 to i-1, so the message is extended only
    // after its check.
    for (size_t i = 0; i < vectors.size(); ++i) {
      EXPECT_EQ(tag_hex(c, d, output_bytes, k0, k1, message), vectors[i].get<std::string>())
          << "message length " << i;
      message.push_back(static_cast<uint8_t>(i));
    }
    if (data.contains("extra_vectors")) {
      for (const auto& extra : data["extra_vectors"]) {
        // Only the 257-byte rule is handled: byte j is j mod 256, and the length byte in the last
        // block wraps to 1.
        ASSERT_TRUE(extra.at("message_rule").get<std::string>().starts_with("257 bytes"));
        std::vector<uint8_t> long_message(257);
        for (size_t j = 0; j < long_message.size(); ++j)
          long_message[j] = static_cast<uint8_t>(j & 0xff);
        EXPECT_EQ(tag_hex(c, d, output_bytes, k0, k1, long_message),
                  extra.at("tag").get<std::string>());
      }
    }
  }
}

}  // namespace
}  // namespace context

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // InitGoogleTest has already removed the flags it recognises, so each remaining argument is
  // taken as a vector file path.
  for (int i = 1; i < argc; ++i) context::g_files.emplace_back(argv[i]);
  return RUN_ALL_TESTS();
}
