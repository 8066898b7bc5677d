// The JSON string writer of every reply and script the program builds.
#pragma once

#include <string>
#include <string_view>

namespace base {

// The text as a JSON string: quote, backslash and the control characters below U+0020 are
// escaped; everything else (the slash, U+007F, non-ASCII UTF-8) is copied as it is, ill-formed
// UTF-8 included: a caller whose text may hold it passes to_valid_utf8(text).
std::string json_string(std::string_view text);

}  // namespace base
