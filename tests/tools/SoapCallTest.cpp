// Calls through the service with the echo backend: what goes in comes back in
// the return element, and every request the service cannot take gets a SOAP
// fault a person can read.
#include "ServiceTestSupport.h"

#include "babelfish_service/EchoTranslator.h"
#include "babelfish_service/SoapNames.h"

#include <gtest/gtest.h>

namespace parlandor::babelfish::test {
namespace {

class EchoService : public ::testing::Test {
protected:
    RunningService FService{std::make_shared<EchoTranslator>()};
    int Port() const { return FService.Port(); }
};

TEST_F(EchoService, AnswersWithTheResultInATypedReturnElement)
{
    // Sent by hand through RawClient so the raw status, header and exact return element can be
    // checked. ReadAnswer then reads the same response the way the client does.
    RawClient client(Port());
    client.Send(CallRequest(Port(), CallBody("en_fr", "Hello")));
    std::optional<HttpResponse> response = client.ReadResponse();
    // ASSERT and not EXPECT, because the dereferences below need a response.
    ASSERT_TRUE(response);
    EXPECT_EQ(response->Status, 200);
    EXPECT_EQ(response->Header("content-type"), "text/xml; charset=utf-8");
    // The whole element is searched for, so the xsi:type attribute and the echo text "[echo en_fr]
    // Hello" must both appear exactly as written.
    EXPECT_NE(response->Body.find("<return xsi:type=\"xsd:string\">[echo en_fr] Hello</return>"), std::string::npos)
        << response->Body;
    SoapAnswer answer = ReadAnswer(*response);
    EXPECT_FALSE(answer.IsFault);
    EXPECT_EQ(answer.Result, "[echo en_fr] Hello");
}

TEST_F(EchoService, TextSurvivesTheRoundTripUnchanged)
{
    // Texts that stress the XML round trip: empty, the markup characters and quotes, CR LF pairs,
    // a tab, multibyte UTF-8, a CDATA end marker, and one 20000-byte string. Each must come back
    // byte for byte.
    const std::string texts[] = {
        "",
        "a & b < c > d \"quoted\" 'single'",
        "line one\r\nline two\r\n",
        "tab\there",
        "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",  // é € and a character beyond the BMP
        "]]> <![CDATA[ &amp;",
        std::string(20000, 'x'),
    };
    // Each text goes over a fresh connection through Call. Failures print only the first 60
    // characters so the long text does not flood the log.
    for (const std::string& text : texts)
        EXPECT_EQ(Call(Port(), "fr_en", text).Result, "[echo fr_en] " + text) << text.substr(0, 60);
}

TEST_F(EchoService, EveryModeTheClientOffersIsAnswered)
{
    // Twenty-two modes; each must be accepted, and the echo must name that mode in its prefix.
    const char* modes[] = {"en_fr", "en_es", "en_de", "en_it", "en_pt", "en_nl", "fr_en", "fr_es",
                           "fr_de", "fr_it", "fr_pt", "fr_nl", "es_en", "es_fr", "de_en", "de_fr",
                           "it_en", "it_fr", "pt_en", "pt_fr", "nl_en", "nl_fr"};
    for (const char* mode : modes)
        EXPECT_EQ(Call(Port(), mode, "x").Result, std::string("[echo ") + mode + "] x");
}

// One refused request with its expected fault. FaultString is compared as a prefix, so the service
// may add detail after it.
struct FaultCase {
    const char* Name;
    std::string Request;
    std::string FaultCode;
    std::string FaultString;  // the start of it
};

// Binds the SOAP-ENV, xsi and xsd prefixes, so the fragments below can use xsi:type without
// declaring it.
std::string Envelope(const std::string& body)
{
    return "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
           "<SOAP-ENV:Body>" + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// Wraps the parameters in the BabelFish operation in the urn:xmethodsBabelFish namespace, so these
// cases vary only the parameters.
std::string Operation(const std::string& parameters)
{
    return Envelope("<NS1:BabelFish xmlns:NS1=\"urn:xmethodsBabelFish\">" + parameters + "</NS1:BabelFish>");
}

// Two valid parameters that the cases combine, repeat or leave out to break one parameter rule at
// a time.
const std::string Mode = "<translationmode xsi:type=\"xsd:string\">en_fr</translationmode>";
const std::string Text = "<sourcedata xsi:type=\"xsd:string\">Hello</sourcedata>";

// Takes the port because CallRequest needs it to build each request.
std::vector<FaultCase> FaultCases(int port)
{
    // Uses the standard headers unless given others. Each RequestHeaders value below changes a
    // single header, so only that header's check can fail.
    auto call = [port](const std::string& body, RequestHeaders headers = {}) { return CallRequest(port, body, headers); };
    RequestHeaders wrongAction;
    wrongAction.SoapAction = "\"urn:other#Translate\"";
    RequestHeaders noAction;
    noAction.SoapAction = "";
    RequestHeaders plainText;
    plainText.ContentType = "text/plain";
    RequestHeaders soap12;
    soap12.ContentType = "application/soap+xml";
    RequestHeaders latin1;
    latin1.ContentType = "text/xml; charset=iso-8859-1";
    const std::string body = CallBody("en_fr", "Hello");
    // Each case breaks one thing in an otherwise valid call: the mode, a header, the body, the
    // XML, the envelope, the operation or a parameter. Every case expects SOAP-ENV:Client except
    // the SOAP 1.2 envelope (VersionMismatch) and the mustUnderstand header (MustUnderstand).
    return {
        {"mode outside the client's list", call(CallBody("es_it", "Hola")), "SOAP-ENV:Client",
         "Unsupported translation mode: es_it"},
        {"unknown mode", call(CallBody("xx_yy", "Hello")), "SOAP-ENV:Client", "Unsupported translation mode: xx_yy"},
        {"empty mode", call(CallBody("", "Hello")), "SOAP-ENV:Client", "Unsupported translation mode: "},
        {"wrong SOAPAction", call(body, wrongAction), "SOAP-ENV:Client", "Unknown SOAPAction: \"urn:other#Translate\""},
        {"missing SOAPAction", call(body, noAction), "SOAP-ENV:Client", "Missing SOAPAction header"},
        {"wrong Content-Type", call(body, plainText), "SOAP-ENV:Client", "Unsupported Content-Type: text/plain"},
        {"SOAP 1.2 Content-Type", call(body, soap12), "SOAP-ENV:Client", "Unsupported Content-Type: application/soap+xml"},
        {"other charset", call(body, latin1), "SOAP-ENV:Client", "Unsupported charset: iso-8859-1"},
        {"empty body", call(""), "SOAP-ENV:Client", "Request body is empty"},
        {"not XML", call("Hello, service"), "SOAP-ENV:Client", "Request is not well-formed XML"},
        {"cut short", call(body.substr(0, body.size() / 2)), "SOAP-ENV:Client", "Request is not well-formed XML"},
        {"unbound prefix", call(Envelope("<x:BabelFish/>")), "SOAP-ENV:Client", "Request is not namespace-well-formed XML"},
        {"not an envelope", call("<BabelFish/>"), "SOAP-ENV:Client", "Request is not a SOAP 1.1 envelope"},
        {"SOAP 1.2 envelope",
         call("<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body/></e:Envelope>"),
         "SOAP-ENV:VersionMismatch", "SOAP 1.2 is not supported"},
        {"no body",
         call("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"/>"),
         "SOAP-ENV:Client", "SOAP envelope has no Body"},
        {"empty body element", call(Envelope("")), "SOAP-ENV:Client", "SOAP Body holds no call"},
        {"header to understand",
         call("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Header>"
              "<t:Session xmlns:t=\"urn:t\" SOAP-ENV:mustUnderstand=\"1\">1</t:Session></SOAP-ENV:Header>"
              "<SOAP-ENV:Body/></SOAP-ENV:Envelope>"),
         "SOAP-ENV:MustUnderstand", "Header Session is not understood"},
        {"other operation", call(Envelope("<NS1:Translate xmlns:NS1=\"urn:xmethodsBabelFish\"/>")),
         "SOAP-ENV:Client", "Unknown operation: Translate (urn:xmethodsBabelFish)"},
        {"other namespace", call(Envelope("<NS1:BabelFish xmlns:NS1=\"urn:other\"/>")), "SOAP-ENV:Client",
         "Unknown operation: BabelFish (urn:other)"},
        {"missing mode", call(Operation(Text)), "SOAP-ENV:Client", "Missing parameter: translationmode"},
        {"missing text", call(Operation(Mode)), "SOAP-ENV:Client", "Missing parameter: sourcedata"},
        {"parameter twice", call(Operation(Mode + Text + Text)), "SOAP-ENV:Client", "Parameter given twice: sourcedata"},
        {"unknown parameter", call(Operation(Mode + Text + "<speed>fast</speed>")), "SOAP-ENV:Client",
         "Unknown parameter: speed"},
        {"markup in a parameter", call(Operation(Mode + "<sourcedata><b>Hello</b></sourcedata>")), "SOAP-ENV:Client",
         "Parameter sourcedata must be a plain string"},
        {"other type", call(Operation(Mode + "<sourcedata xsi:type=\"xsd:int\">5</sourcedata>")), "SOAP-ENV:Client",
         "Parameter sourcedata must be of type xsd:string"},
        {"reference", call(Operation(Mode + "<sourcedata href=\"#id1\"/>")), "SOAP-ENV:Client",
         "Parameter sourcedata must hold its value, not a reference"},
    };
}

TEST_F(EchoService, RequestsItCannotTakeGetAClientFaultWithStatus500)
{
    // Each case runs on a fresh connection through Exchange and must give status 500, the XML
    // content type and the expected fault code.
    for (const FaultCase& c : FaultCases(Port())) {
        SoapAnswer answer = Exchange(Port(), c.Request);
        EXPECT_EQ(answer.Status, 500) << c.Name;
        EXPECT_EQ(answer.ContentType, "text/xml; charset=utf-8") << c.Name;
        EXPECT_TRUE(answer.IsFault) << c.Name;
        EXPECT_EQ(answer.FaultCode, c.FaultCode) << c.Name;
        // The answer is cut to the expected length before comparing. Example: the empty mode
        // expects "Unsupported translation mode: ", which matches whatever follows it. A shorter
        // answer is kept whole and fails the comparison.
        EXPECT_EQ(answer.FaultString.substr(0, c.FaultString.size()), c.FaultString)
            << c.Name << ": " << answer.FaultString;
    }
}

// Forms a SOAP 1.1 request may take that the service must accept. They are an unquoted SOAPAction,
// mixed-case Content-Type and charset with a quoted value, a Header entry without mustUnderstand,
// parameters without xsi:type, a nil parameter and CDATA content.
TEST_F(EchoService, AcceptsTheVariantsSoap11Allows)
{
    RequestHeaders unquoted;
    unquoted.SoapAction = "urn:xmethodsBabelFish#BabelFish";
    RequestHeaders withCharset;
    withCharset.ContentType = "Text/XML; Charset=\"UTF-8\"";
    const std::string header = "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                               "<SOAP-ENV:Header><t:Note xmlns:t=\"urn:t\">ignored</t:Note></SOAP-ENV:Header>"
                               "<SOAP-ENV:Body><NS1:BabelFish xmlns:NS1=\"urn:xmethodsBabelFish\">"
                               "<translationmode>en_fr</translationmode><sourcedata>Hello</sourcedata>"
                               "</NS1:BabelFish></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    // A nil sourcedata counts as an empty text, so the echo is only the prefix ending in its
    // space.
    const std::string nil = Operation(Mode + "<sourcedata xsi:nil=\"true\"/>");
    // The CDATA section carries a literal '<', which must reach the translator as is and come back
    // as "a<b".
    const std::string cdata = Operation(Mode + "<sourcedata><![CDATA[a<b]]></sourcedata>");
    EXPECT_EQ(Exchange(Port(), CallRequest(Port(), CallBody("en_fr", "Hello"), unquoted)).Result, "[echo en_fr] Hello");
    EXPECT_EQ(Exchange(Port(), CallRequest(Port(), CallBody("en_fr", "Hello"), withCharset)).Result,
              "[echo en_fr] Hello");
    EXPECT_EQ(Exchange(Port(), CallRequest(Port(), header)).Result, "[echo en_fr] Hello");
    EXPECT_EQ(Exchange(Port(), CallRequest(Port(), nil)).Result, "[echo en_fr] ");
    EXPECT_EQ(Exchange(Port(), CallRequest(Port(), cdata)).Result, "[echo en_fr] a<b");
}

} // namespace
} // namespace parlandor::babelfish::test
