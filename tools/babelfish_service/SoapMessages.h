#pragma once
// The SOAP 1.1 messages of the BabelFish operation, RPC style with SOAP
// encoding: reading a request, writing a response or a fault.
#include "babelfish_service/SoapFault.h"

#include <string>
#include <string_view>

namespace parlandor::babelfish {

struct BabelFishCall {
    std::string TranslationMode;
    std::string SourceData;
};

// Reads a request body. The parser substitutes no entities, loads no DTD and
// touches no network; a document type declaration, a document that is not
// well-formed or not namespace-well-formed, or anything that is not a
// BabelFish call with two string parameters raises ESoapFault.
BabelFishCall ParseBabelFishRequest(std::string_view body);

// The response envelope with the result in its return element. Raises a
// Server fault when the text holds characters XML cannot carry.
std::string BabelFishResponse(std::string_view result);

// The fault envelope.
std::string FaultResponse(const ESoapFault& fault);

// Text escaped for element content. Carriage returns are written as
// references, so they survive the parser's line-end handling. Returns false
// in `clean` when it had to replace characters XML 1.0 does not allow.
std::string EscapeXmlText(std::string_view text, bool& clean);

} // namespace parlandor::babelfish
