/*
 * Raises a Client fault for text with a NUL byte, or for non-empty text whose Utf8ToWide
 * conversion comes back empty; empty text passes.
 */
#include "babelfish_service/Translator.h"

#include "babelfish_service/SoapFault.h"
#include "base/Strings.h"

namespace parlandor::babelfish {

void CheckTranslatableText(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos)
        ThrowClientFault("Text contains a NUL character");
    if (!text.empty() && Utf8ToWide(text).empty())
        ThrowClientFault("Text is not valid UTF-8");
}

} // namespace parlandor::babelfish
