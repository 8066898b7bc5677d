/*
 * Maps a key to a slot of a perfect hash table. The high 32 bits of the first SipHash-1-3-128 word
 * pick a displacement pair, which is mixed with the low halves of both words and reduced modulo
 * the entry count.
 */
#include "context/perfect_hash.h"

#include <cstddef>
#include <limits>

#include "context/siphash.h"

namespace context {

size_t perfect_hash_slot(std::string_view key, uint64_t hash_key,
                         std::span<const std::pair<uint32_t, uint32_t>> displacements,
                         size_t entry_count) {
  // This guard keeps both modulo operations below from dividing by zero.
  if (displacements.empty() || entry_count == 0) return std::numeric_limits<size_t>::max();
  const auto bytes = std::span(reinterpret_cast<const uint8_t*>(key.data()), key.size());
  const SipHash128 hash = siphash13_128(0, hash_key, bytes);
  const auto g = static_cast<uint32_t>(hash.first >> 32);
  const auto f1 = static_cast<uint32_t>(hash.first);
  const auto f2 = static_cast<uint32_t>(hash.second);
  const auto& [d1, d2] = displacements[g % displacements.size()];
  const uint32_t mixed = d2 + f1 * d1 + f2;  // wraps modulo 2^32
  return mixed % entry_count;
}

}  // namespace context
