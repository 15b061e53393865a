/*
 * Maps each FaultCode to its faultcode text, using the SOAP-ENV prefix that the response envelope
 * declares.
 */
#include "babelfish_service/SoapFault.h"

namespace parlandor::babelfish {

const char* FaultCodeName(FaultCode code)
{
    switch (code) {
    case FaultCode::VersionMismatch: return "SOAP-ENV:VersionMismatch";
    case FaultCode::MustUnderstand: return "SOAP-ENV:MustUnderstand";
    case FaultCode::Client: return "SOAP-ENV:Client";
    case FaultCode::Server: return "SOAP-ENV:Server";
    }
    // Reached only for a value outside the enumerators; it falls back to Server.
    return "SOAP-ENV:Server";
}

} // namespace parlandor::babelfish
