// The WSDL description: served at the client's path, one service with one
// SOAP port, RPC/encoded in the BabelFish namespace, and an address that is
// the service's own URL as the client reached it.
#include "ServiceTestSupport.h"

#include "babelfish_service/EchoTranslator.h"
#include "babelfish_service/SoapNames.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

namespace parlandor::babelfish::test {
namespace {

class Wsdl {
public:
    explicit Wsdl(const std::string& text)
        : FDocument(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET)),
          FContext(FDocument ? xmlXPathNewContext(FDocument) : nullptr)
    {
        if (FContext == nullptr)
            return;
        xmlXPathRegisterNs(FContext, BAD_CAST "w", BAD_CAST "http://schemas.xmlsoap.org/wsdl/");
        xmlXPathRegisterNs(FContext, BAD_CAST "soap", BAD_CAST "http://schemas.xmlsoap.org/wsdl/soap/");
    }
    ~Wsdl()
    {
        xmlXPathFreeContext(FContext);
        xmlFreeDoc(FDocument);
    }
    Wsdl(const Wsdl&) = delete;
    Wsdl& operator=(const Wsdl&) = delete;

    bool IsXml() const { return FContext != nullptr; }

    // The string values of the nodes an expression selects.
    std::vector<std::string> Select(const char* expression) const
    {
        std::vector<std::string> values;
        xmlXPathObject* result = xmlXPathEvalExpression(BAD_CAST expression, FContext);
        if (result != nullptr && result->nodesetval != nullptr) {
            for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
                xmlChar* value = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
                values.emplace_back(reinterpret_cast<const char*>(value));
                xmlFree(value);
            }
        }
        xmlXPathFreeObject(result);
        return values;
    }

private:
    xmlDoc* FDocument;
    xmlXPathContext* FContext;
};

using Strings = std::vector<std::string>;

class ServiceDescription : public ::testing::Test {
protected:
    RunningService FService{std::make_shared<EchoTranslator>()};

    HttpResponse Get(const std::string& host, std::string_view path = WsdlPath)
    {
        RawClient client(FService.Port());
        client.Send(GetRequest(path, host));
        std::optional<HttpResponse> response = client.ReadResponse();
        EXPECT_TRUE(response.has_value());
        return response.value_or(HttpResponse{});
    }

    std::string Own() const { return "127.0.0.1:" + std::to_string(FService.Port()); }
};

TEST_F(ServiceDescription, DescribesOneRpcEncodedSoapPortOfTheBabelFishOperation)
{
    HttpResponse response = Get(Own());
    EXPECT_EQ(response.Status, 200);
    EXPECT_EQ(response.Header("content-type"), "text/xml; charset=utf-8");
    Wsdl wsdl(response.Body);
    ASSERT_TRUE(wsdl.IsXml()) << response.Body;

    EXPECT_EQ(wsdl.Select("/w:definitions/w:service/@name"), Strings{"BabelFishService"});
    EXPECT_EQ(wsdl.Select("//w:service/w:port/@name"), Strings{"BabelFishPort"});
    EXPECT_EQ(wsdl.Select("//w:service/w:port/@binding"), Strings{"tns:BabelFishBinding"});
    EXPECT_EQ(wsdl.Select("//w:binding[@name='BabelFishBinding']/soap:binding/@style"), Strings{"rpc"});
    EXPECT_EQ(wsdl.Select("//w:binding/w:operation/@name"), Strings{"BabelFish"});
    EXPECT_EQ(wsdl.Select("//w:binding/w:operation/soap:operation/@soapAction"),
              Strings{"urn:xmethodsBabelFish#BabelFish"});
    EXPECT_EQ(wsdl.Select("//w:binding/w:operation/*/soap:body/@use"), (Strings{"encoded", "encoded"}));
    EXPECT_EQ(wsdl.Select("//w:binding/w:operation/*/soap:body/@namespace"),
              (Strings{"urn:xmethodsBabelFish", "urn:xmethodsBabelFish"}));
    EXPECT_EQ(wsdl.Select("//w:message[@name='BabelFishRequest']/w:part/@name"),
              (Strings{"translationmode", "sourcedata"}));
    EXPECT_EQ(wsdl.Select("//w:message/w:part/@type"), (Strings{"xsd:string", "xsd:string", "xsd:string"}));
    EXPECT_EQ(wsdl.Select("//w:message[@name='BabelFishResponse']/w:part/@name"), Strings{"return"});
    EXPECT_EQ(wsdl.Select("//w:portType/@name"), Strings{"BabelFishPortType"});
}

TEST_F(ServiceDescription, NamesTheAddressTheClientUsedAndThatAddressAnswers)
{
    Wsdl wsdl(Get(Own()).Body);
    Strings locations = wsdl.Select("//w:service/w:port/soap:address/@location");
    ASSERT_EQ(locations, Strings{"http://" + Own() + "/soap/BabelFish"});

    std::string path = locations[0].substr(("http://" + Own()).size());
    RequestHeaders headers;
    std::string request = CallRequest(FService.Port(), CallBody("en_fr", "Hello"), headers);
    request.replace(request.find(EndpointPath), EndpointPath.size(), path);
    EXPECT_EQ(Exchange(FService.Port(), request).Result, "[echo en_fr] Hello");
}

TEST_F(ServiceDescription, TakesAPlainHostHeaderAndIgnoresAnyOther)
{
    struct HostCase {
        std::string Header;
        bool Taken;
    };
    const HostCase cases[] = {
        {"localhost:8089", true},
        {"translator.example", true},
        {"[::1]:8089", true},
        {"evil.example/\"><x a=\"", false},
        {"two words", false},
        {"host:99999", false},
        {"host:80:80", false},
        {"[::1", false},
        {"", false},
    };
    for (const HostCase& c : cases) {
        Wsdl wsdl(Get(c.Header).Body);
        std::string expected = "http://" + (c.Taken ? c.Header : Own()) + "/soap/BabelFish";
        EXPECT_EQ(wsdl.Select("//soap:address/@location"), Strings{expected}) << "Host: " << c.Header;
    }
}

TEST_F(ServiceDescription, OtherPathsAreNotFound)
{
    const char* paths[] = {"/", "/sd/2001/BabelFishServiceXwsdl", "/sd/2001/BabelFishService.wsdl/x", "/soap/BabelFish"};
    for (const char* path : paths)
        EXPECT_EQ(Get(Own(), path).Status, 404) << path;
}

} // namespace
} // namespace parlandor::babelfish::test
