/*
 * Refuses any mode IsClientMode rejects and any text CheckTranslatableText rejects, then returns
 * the text with a prefix: mode en_fr with "hi" gives "[echo en_fr] hi". The deadline is ignored.
 */
#include "babelfish_service/EchoTranslator.h"

#include "babelfish_service/TranslationModes.h"
#include "babelfish_service/UnsupportedMode.h"

namespace parlandor::babelfish {

std::string EchoTranslator::Translate(std::string_view mode, std::string_view text,
                                      Clock::time_point /*deadline*/)
{
    if (!IsClientMode(mode))
        ThrowUnsupportedMode(mode);
    CheckTranslatableText(text);
    std::string result = "[echo ";
    result += mode;
    result += "] ";
    result += text;
    return result;
}

std::string EchoTranslator::Describe() const
{
    return "echo (no translation: answers \"[echo mode] text\")";
}

} // namespace parlandor::babelfish
