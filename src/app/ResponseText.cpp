/*
 * Extracts a response's return text with plain string searches rather than XML parsing, and
 * prepares answer text for display.
 */
#include "app/ResponseText.h"

namespace parlandor {

std::optional<WideString> CutReturnText(std::string_view rawResponse)
{
    const std::size_t open = rawResponse.find("<return");
    if (open == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view text = rawResponse.substr(open);
    // If no '>' follows "<return", the text starts at "<return" itself.
    if (const std::size_t tagEnd = text.find('>'); tagEnd != std::string_view::npos) {
        text.remove_prefix(tagEnd + 1);
    }
    if (const std::size_t close = text.find("</return"); close != std::string_view::npos) {
        text = text.substr(0, close);
    }
    WideString decoded = Utf8ToWide(text);
    // When UTF-8 decoding gives nothing, including for an empty element, the ANSI code page is
    // tried.
    if (decoded.empty()) {
        decoded = AnsiToWide(text);
    }
    return decoded;
}

WideString CleanAnswer(std::u16string_view answer)
{
    WideString cleaned;
    cleaned.reserve(answer.size());
    for (const char16_t c : answer) {
        if (c == u'\n') {
            continue;
        }
        // Example: u"a\r\nb\0" becomes u"a\rb ".
        cleaned += c == u'\0' ? u' ' : c;
    }
    return cleaned;
}

} // namespace parlandor
