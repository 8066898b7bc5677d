// JSON texts of command replies.
#pragma once

#include <string>
#include <string_view>

namespace shell {

// The text as a JSON string: quote, backslash and the control characters below U+0020 are
// escaped; everything else (the slash, U+007F, non-ASCII UTF-8) is copied as it is.
std::string json_string(std::string_view text);

}  // namespace shell
