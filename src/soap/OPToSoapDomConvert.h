#pragma once
// The message converter: writes the RPC/encoded request envelope of one call
// and reads the response envelope into the result text or a failure.
#include "SOAPConst.h"
#include "base/Stream.h"
#include "base/Strings.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace parlandor::soap {

enum TSOAPConvertOption : std::uint32_t {
    soSendUntyped = 1u << 0,
    soSendMultiRefObj = 1u << 1,
    soSendMultiRefArray = 1u << 2,
    soTryAllSchema = 1u << 3,
    soRootRefNodesToBody = 1u << 4,
    soDocument = 1u << 5,
    soReturnSuccessForFault = 1u << 6,
    soUTF8InHeader = 1u << 7,
    soDontSendEmptyNodes = 1u << 8,
    soCacheMimeResponse = 1u << 9,
    soDontClearOutBoundHeaders = 1u << 10,
    soUTF8EncodeXML = 1u << 11,
    soCustomFaultAtDetailsNode = 1u << 12,
    soLiteralParams = 1u << 13,
    soXXXXHdr = 1u << 14,
};
using TSOAPConvertOptions = std::uint32_t;
inline constexpr TSOAPConvertOptions DefaultConvertOptions =
    soSendMultiRefObj | soTryAllSchema | soRootRefNodesToBody | soCacheMimeResponse | soUTF8EncodeXML;

// One input parameter of an operation: its name and its wide-string value.
struct TParamValue {
    std::string Name;
    WideString Value;
};

class TOPToSoapDomConvert {
public:
    // Kept as stored; the converter always writes RPC style with SOAP
    // encoding and typed parameters, the only form the service speaks.
    TSOAPConvertOptions Options = DefaultConvertOptions;

    // The request body: UTF-8, no byte-order mark, no whitespace between
    // elements. An empty namespace leaves the operation element unqualified.
    TMemoryStream BuildRequest(const std::string& operationName, const std::string& namespaceURI,
                               const std::vector<TParamValue>& params) const;

    // Reads the response from its first byte. Returns the result text (empty
    // for a body without a response element); raises EDOMParseError,
    // ESOAPDomConvertError or ERemotableException. returnNames lists the
    // accepted names of the result element, separated by ; , / or :.
    WideString ProcessResponse(TStream& response,
                               std::string_view returnNames = SDefaultReturnParamNames) const;
};

} // namespace parlandor::soap
