/*
 * Checks the two headers a SOAP call needs, Content-Type first and then SOAPAction, so a call
 * missing both is reported for its Content-Type. Each failure goes through ThrowClientFault with
 * the offending value shortened for display; success returns nothing.
 */
#include "babelfish_service/CallHeaders.h"

#include "babelfish_service/SoapFault.h"
#include "babelfish_service/SoapNames.h"
#include "base/Strings.h"

#include <string>

namespace parlandor::babelfish {
namespace {

// Strips spaces and tabs at both ends; an empty or all-blank input gives an empty view.
std::string_view Trim(std::string_view text)
{
    std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return {};
    std::size_t end = text.find_last_not_of(" \t");
    return text.substr(start, end - start + 1);
}

std::string_view Unquote(std::string_view text)
{
    // A lone quote character is kept as it is, while a value of just two quotes becomes empty.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

// Header values go into faultstrings; keep them short.
std::string Shown(std::string_view value)
{
    // For example, a 150-character value shows as its first 100 characters followed by "...".
    constexpr std::size_t Limit = 100;
    return value.size() <= Limit ? std::string(value) : std::string(value.substr(0, Limit)) + "...";
}

void CheckContentType(std::optional<std::string_view> contentType)
{
    if (!contentType)
        ThrowClientFault("Missing Content-Type: SOAP expects text/xml");
    std::string_view value = *contentType;
    std::size_t semicolon = value.find(';');
    // The media type is whatever comes before the first semicolon, compared without regard to
    // case, so "Text/XML ; charset=UTF-8" passes.
    std::string mediaType = AsciiLowerCase(Trim(value.substr(0, semicolon)));
    if (mediaType != "text/xml")
        ThrowClientFault("Unsupported Content-Type: " + Shown(value) + " - SOAP expects text/xml");
    // Each later parameter is read in turn and any that is not charset is skipped. A charset with
    // no "=" gives an empty name, which is refused.
    while (semicolon != std::string_view::npos) {
        value.remove_prefix(semicolon + 1);
        semicolon = value.find(';');
        std::string_view parameter = Trim(value.substr(0, semicolon));
        std::size_t equals = parameter.find('=');
        if (AsciiLowerCase(Trim(parameter.substr(0, equals))) != "charset")
            continue;
        std::string charset = AsciiLowerCase(
            Unquote(equals == std::string_view::npos ? std::string_view{} : Trim(parameter.substr(equals + 1))));
        if (charset != "utf-8" && charset != "utf8" && charset != "us-ascii")
            ThrowClientFault("Unsupported charset: " + Shown(charset) + " - send UTF-8");
    }
}

void CheckSoapAction(std::optional<std::string_view> soapAction)
{
    if (!soapAction)
        ThrowClientFault("Missing SOAPAction header");
    // Blanks outside the quotes are forgiven, but blanks inside them are not, so `" action "` does
    // not match.
    std::string_view action = Unquote(Trim(*soapAction));
    if (action != SoapAction)
        ThrowClientFault("Unknown SOAPAction: " + Shown(*soapAction) + " - expected \"" + std::string(SoapAction) +
                         "\"");
}

} // namespace

void CheckCallHeaders(std::optional<std::string_view> contentType, std::optional<std::string_view> soapAction)
{
    CheckContentType(contentType);
    CheckSoapAction(soapAction);
}

} // namespace parlandor::babelfish
