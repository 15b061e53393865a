#pragma once
// The fixed table of languages the window offers, and which targets each
// source may be translated into.
#include <array>
#include <cstdint>
#include <string_view>

namespace parlandor {

// A Windows font character set value.
using TFontCharset = std::uint8_t;
inline constexpr TFontCharset ANSI_CHARSET = 0;
inline constexpr TFontCharset DEFAULT_CHARSET = 1;
inline constexpr TFontCharset EASTEUROPE_CHARSET = 238;

struct TLanguage {
    std::string_view Code;     // two letters, as the service's translation mode uses them
    std::string_view Name;     // shown in the lists
    std::string_view Targets;  // codes this language may be translated into, comma-separated
    TFontCharset Charset;      // for a memo that shows text in this language
};

inline constexpr std::array<TLanguage, 7> Languages{{
    {"en", "English", "zh,zt,nl,fr,de,el,it,ja,ko,pt,ru,es", ANSI_CHARSET},
    {"fr", "French", "en,de,el,it,pt,nl,es", ANSI_CHARSET},
    {"es", "Spanish", "en,fr", ANSI_CHARSET},
    {"de", "German", "en,fr", ANSI_CHARSET},
    {"it", "Italian", "en,fr", ANSI_CHARSET},
    {"pt", "Portuguese", "en,fr", ANSI_CHARSET},
    {"nl", "Dutch", "en,fr", ANSI_CHARSET},
}};

// Whether row `target` is offered for row `source`: a plain substring test of
// the target's code in the source's Targets.
constexpr bool IsTargetOf(const TLanguage& source, const TLanguage& target)
{
    return source.Targets.find(target.Code) != std::string_view::npos;
}

} // namespace parlandor
