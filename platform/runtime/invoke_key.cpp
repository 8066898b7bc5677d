/*
 * Draws the bridge's per-run key from getrandom as hex text, and compares two keys with a loop
 * that visits every byte whatever the first difference.
 */
#include "platform/runtime/invoke_key.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace platform {

base::Result<std::string> draw_invoke_key() {
  std::array<uint8_t, 32> bytes{};
  size_t filled = 0;
  // getrandom may fill fewer bytes than asked or be interrupted, so the loop keeps going until all
  // 32 are filled and retries on EINTR.
  while (filled < bytes.size()) {
    ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::fail(std::string("failed to draw the invoke key from the system: ") +
                        std::strerror(errno));
    }
    filled += static_cast<size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  key.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    // High nibble first: the byte 0xa5 gives "a5".
    key += kHex[b >> 4];
    key += kHex[b & 0xf];
  }
  return key;
}

bool keys_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return diff == 0;
}

}  // namespace platform
