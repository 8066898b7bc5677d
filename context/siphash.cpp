/*
 * SipHash with caller-chosen counts of compression rounds c and finalization rounds d, giving a
 * 64- or 128-bit tag. absorb, shared by both outputs, seeds the state from the key and folds in
 * each 8-byte little-endian block, then a last block of leftover bytes plus the length. The two
 * outputs differ only in their finalization constants and in the 128-bit form folding the state
 * twice.
 */
#include "context/siphash.h"

#include <bit>

namespace context {
namespace {

struct State {
  uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }
  void rounds(int n) {
    for (int i = 0; i < n; ++i) round();
  }
  uint64_t fold() const { return v0 ^ v1 ^ v2 ^ v3; }
};

uint64_t load_le(std::span<const uint8_t> bytes) {
  uint64_t value = 0;
  for (size_t i = 0; i < bytes.size(); ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  return value;
}

// Initialisation and compression of every block, the length byte included.
State absorb(int c, uint64_t k0, uint64_t k1, bool wide, std::span<const uint8_t> message) {
  State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
          k1 ^ 0x7465646279746573ULL};
  if (wide) s.v1 ^= 0xee;
  const size_t full = message.size() / 8 * 8;
  for (size_t i = 0; i < full; i += 8) {
    const uint64_t m = load_le(message.subspan(i, 8));
    s.v3 ^= m;
    s.rounds(c);
    s.v0 ^= m;
  }
  // With 11 bytes, bytes 8 to 10 fill the low bytes and 11 goes in the top byte. Only the length
  // modulo 256 is kept.
  const uint64_t last =
      load_le(message.subspan(full)) | (static_cast<uint64_t>(message.size() & 0xff) << 56);
  s.v3 ^= last;
  s.rounds(c);
  s.v0 ^= last;
  return s;
}

}  // namespace

uint64_t siphash64(int c, int d, uint64_t k0, uint64_t k1, std::span<const uint8_t> message) {
  State s = absorb(c, k0, k1, false, message);
  s.v2 ^= 0xff;
  s.rounds(d);
  return s.fold();
}

SipHash128 siphash128(int c, int d, uint64_t k0, uint64_t k1, std::span<const uint8_t> message) {
  State s = absorb(c, k0, k1, true, message);
  s.v2 ^= 0xee;
  s.rounds(d);
  const uint64_t first = s.fold();
  s.v1 ^= 0xdd;
  s.rounds(d);
  return {first, s.fold()};
}

}  // namespace context
