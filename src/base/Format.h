#pragma once
// The platform's formatting routine, for format strings with one integer
// argument: %d, %u and %x (uppercase hexadecimal) with optional "-", width and
// precision, "%%", conversion letters in either case. A format without a
// placeholder gives itself. Anything else fails with EConvertError
// "Format '%s' invalid or incompatible with argument".
#include <cstdint>
#include <string>

namespace parlandor {

std::string FormatInt(const std::string& format, std::int32_t value);

} // namespace parlandor
