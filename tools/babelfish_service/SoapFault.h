#pragma once
// A failure the service answers with a SOAP 1.1 fault: the fault code says
// whose fault it is, the message is the faultstring a person reads.
#include "base/Exception.h"

namespace parlandor::babelfish {

enum class FaultCode { VersionMismatch, MustUnderstand, Client, Server };

// The qualified fault code as it goes into the faultcode element.
const char* FaultCodeName(FaultCode code);

class ESoapFault : public Exception {
public:
    ESoapFault(FaultCode code, std::string message) : Exception(std::move(message)), FCode(code) {}

    FaultCode Code() const noexcept { return FCode; }
    const char* ClassName() const noexcept override { return "ESoapFault"; }

private:
    FaultCode FCode;
};

[[noreturn]] inline void ThrowClientFault(std::string message)
{
    throw ESoapFault(FaultCode::Client, std::move(message));
}

[[noreturn]] inline void ThrowServerFault(std::string message)
{
    throw ESoapFault(FaultCode::Server, std::move(message));
}

} // namespace parlandor::babelfish
