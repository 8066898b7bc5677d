// SipHash-c-d keyed hashing with 64- or 128-bit output.
#pragma once

#include <cstdint>
#include <span>

namespace context {

struct SipHash128 {
  uint64_t first;   // the first output word
  uint64_t second;  // the second output word
};

// c compression rounds per 8-byte block, d finalization rounds.
uint64_t siphash64(int c, int d, uint64_t k0, uint64_t k1, std::span<const uint8_t> message);
SipHash128 siphash128(int c, int d, uint64_t k0, uint64_t k1, std::span<const uint8_t> message);

inline SipHash128 siphash13_128(uint64_t k0, uint64_t k1, std::span<const uint8_t> message) {
  return siphash128(1, 3, k0, k1, message);
}

}  // namespace context
