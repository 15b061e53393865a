#pragma once
// Failures of reading a SOAP message. Their class names and messages reach
// the traffic log, so both are fixed.
#include "base/Exception.h"

#include <string>

namespace parlandor::soap {

// The response is not a well-formed XML document (or one we refuse to read).
PARLANDOR_DECLARE_EXCEPTION(EDOMParseError, Exception);
// The document is XML but not a SOAP 1.1 response we can interpret.
PARLANDOR_DECLARE_EXCEPTION(ESOAPDomConvertError, Exception);

// A SOAP fault sent by the service, or a header we were told to understand.
class ERemotableException : public Exception {
public:
    explicit ERemotableException(std::string message, std::string faultCode = {},
                                 std::string faultActor = {}, std::string faultDetail = {})
        : Exception(std::move(message)), FFaultCode(std::move(faultCode)),
          FFaultActor(std::move(faultActor)), FFaultDetail(std::move(faultDetail))
    {
    }
    const char* ClassName() const noexcept override { return "ERemotableException"; }

    const std::string& FaultCode() const noexcept { return FFaultCode; }
    const std::string& FaultActor() const noexcept { return FFaultActor; }
    // The XML of the fault's detail element, empty when it has none.
    const std::string& FaultDetail() const noexcept { return FFaultDetail; }

private:
    std::string FFaultCode;
    std::string FFaultActor;
    std::string FFaultDetail;
};

inline constexpr const char* SInvalidResponse = "Invalid SOAP response";
inline constexpr const char* SWrongDocElem = "DocumentElement %s:%s expected, %s:%s found";
inline constexpr const char* SMissingSoapReturn =
    "SOAP Response Packet: result element expected, received \"%s\"";
inline constexpr const char* SHeaderAttributeError =
    "Soap header %s with attribute 'mustUnderstand' set to true was not handled";
inline constexpr const char* SMustUnderstandFaultCode = "MustUnderstand";

} // namespace parlandor::soap
