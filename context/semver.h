// Semantic versions (SemVer 2.0.0): parsing and writing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace context {

struct SemVer {
  uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers after "-"
  std::vector<std::string> build;        // dot-separated identifiers after "+"

  bool operator==(const SemVer&) const = default;
};

// The whole text must be one version: "1.0.0", "1.2.3-rc.1+build.5", ...
base::Result<SemVer> parse_semver(std::string_view text);
std::string to_string(const SemVer& version);

}  // namespace context
