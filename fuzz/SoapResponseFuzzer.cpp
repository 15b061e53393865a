// Feeds arbitrary bytes to the SOAP response reader. Every input must end in
// a result or in one of the platform's exceptions; anything else (a crash, a
// sanitizer report, another exception type, a hang) is a finding.
#include "base/Exception.h"
#include "soap/OPToSoapDomConvert.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    parlandor::TMemoryStream response(std::string(reinterpret_cast<const char*>(data), size));
    parlandor::soap::TOPToSoapDomConvert converter;
    try {
        converter.ProcessResponse(response);
    } catch (const parlandor::Exception&) {
    }
    return 0;
}
