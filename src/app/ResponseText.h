#pragma once
// What the window makes of a service answer: the text cut from a raw SOAP
// response (shown when the call fails), and the cleaning of the text it shows.
#include "base/Strings.h"

#include <optional>
#include <string_view>

namespace parlandor {

// The text of the first "<return" element of a raw response: after the first
// ">" that follows it, up to the first "</return" (or the end). Decoded as
// UTF-8, or through the ANSI code page when that gives nothing. No "<return"
// at all gives nullopt. Markup and entity references stay as written.
std::optional<WideString> CutReturnText(std::string_view rawResponse);

// Line feeds removed and NUL characters made spaces; carriage returns stay.
WideString CleanAnswer(std::u16string_view answer);

} // namespace parlandor
