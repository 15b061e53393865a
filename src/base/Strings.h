#pragma once
// Byte strings, wide strings and the conversions between them. The ANSI code
// page is Windows-1252 on every platform, so every byte survives a round trip.
#include <string>
#include <string_view>

namespace parlandor {

using AnsiString = std::string;     // bytes in the ANSI code page; may hold NUL
using WideString = std::u16string;  // UTF-16

WideString AnsiToWide(std::string_view bytes);
// Characters without a byte in the code page become '?'.
AnsiString WideToAnsi(std::u16string_view text);

// Strict decoder: malformed input (a cut-short sequence, a bad continuation
// byte, an over-long form, a surrogate, a value above U+10FFFF) gives an
// empty string, so callers can fall back to the ANSI code page.
WideString Utf8ToWide(std::string_view bytes);
// Lone surrogates are written as U+FFFD.
std::string WideToUtf8(std::u16string_view text);

// Case changes that touch only the 26 ASCII letters.
AnsiString AsciiUpperCase(std::string_view text);
AnsiString AsciiLowerCase(std::string_view text);

} // namespace parlandor
