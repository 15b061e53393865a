/*
 * Builds and raises the unsupported-mode Client fault.
 */
#include "babelfish_service/UnsupportedMode.h"

#include "babelfish_service/SoapFault.h"

#include <string>

namespace parlandor::babelfish {

void ThrowUnsupportedMode(std::string_view mode)
{
    constexpr std::size_t Shown = 40;
    std::string message = "Unsupported translation mode: ";
    if (mode.size() <= Shown) {
        message += mode;
    } else {
        std::size_t cut = Shown;
        // Take 39 ASCII bytes followed by "é" (C3 A9): mode[40] is A9, a continuation byte, so cut
        // drops to 39, and the message keeps those 39 bytes and adds "...".
        while (cut > 0 && (static_cast<unsigned char>(mode[cut]) & 0xC0) == 0x80)
            --cut;  // keep whole UTF-8 characters
        message += mode.substr(0, cut);
        message += "...";
    }
    ThrowClientFault(std::move(message));
}

} // namespace parlandor::babelfish
