// Slot finding of the build-time perfect hash tables (SipHash-1-3-128, one displacement pair
// per bucket). Shared by the table builder and the lookups.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

namespace context {

// The slot that key maps to, or SIZE_MAX when the table has no pairs or no entries.
// Only a slot number: callers compare the slot's key themselves.
size_t perfect_hash_slot(std::string_view key, uint64_t hash_key,
                         std::span<const std::pair<uint32_t, uint32_t>> displacements,
                         size_t entry_count);

}  // namespace context
