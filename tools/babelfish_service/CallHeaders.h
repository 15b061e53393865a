#pragma once
// The HTTP headers a SOAP 1.1 call must carry.
#include <optional>
#include <string_view>

namespace parlandor::babelfish {

// Content-Type text/xml (a UTF-8 or US-ASCII charset, or none), and the
// BabelFish SOAPAction, quoted or not. Raises a Client ESoapFault otherwise.
void CheckCallHeaders(std::optional<std::string_view> contentType, std::optional<std::string_view> soapAction);

} // namespace parlandor::babelfish
