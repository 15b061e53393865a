#pragma once
// Response envelopes for the SOAP tests.
#include <gtest/gtest.h>

#include <string>

namespace parlandor::soap::test {

inline const std::string kEnvelopeOpen =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">";
inline const std::string kEnvelopeClose = "</SOAP-ENV:Envelope>";

// An envelope holding the given header and body content.
inline std::string Envelope(const std::string& bodyContent, const std::string& header = {})
{
    return kEnvelopeOpen + header + "<SOAP-ENV:Body>" + bodyContent + "</SOAP-ENV:Body>" + kEnvelopeClose;
}

// A BabelFish response element around the given children.
inline std::string BabelFishResponse(const std::string& children)
{
    return Envelope("<ns1:BabelFishResponse xmlns:ns1=\"urn:xmethodsBabelFish\">" + children +
                    "</ns1:BabelFishResponse>");
}

inline std::string ReturnText(const std::string& text)
{
    return BabelFishResponse("<return xsi:type=\"xsd:string\">" + text + "</return>");
}

inline std::string Fault(const std::string& faultString, const std::string& faultCode = "SOAP-ENV:Server")
{
    return Envelope("<SOAP-ENV:Fault><faultcode>" + faultCode + "</faultcode><faultstring>" + faultString +
                    "</faultstring></SOAP-ENV:Fault>");
}

} // namespace parlandor::soap::test

namespace parlandor::soap::test {

// Names parameterised cases after their Name field.
struct CaseName {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& testParam) const
    {
        return testParam.param.Name;
    }
};

} // namespace parlandor::soap::test
