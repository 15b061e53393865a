// Reading a response envelope into the result text or a failure.
#include "SoapTestDocuments.h"
#include "soap/OPToSoapDomConvert.h"
#include "soap/SOAPExceptions.h"

#include <gtest/gtest.h>

namespace parlandor::soap {
namespace {

using namespace parlandor::soap::test;

// returnNames lists the element names accepted as the result when the response element has more
// than one child; each test that does not pass its own list gets SDefaultReturnParamNames.
WideString Process(const std::string& body, std::string_view returnNames = SDefaultReturnParamNames)
{
    TOPToSoapDomConvert converter;
    TMemoryStream stream(body);
    stream.Seek(0, SeekOrigin::End);  // read from the first byte wherever the stream stands
    return converter.ProcessResponse(stream, returnNames);
}

// Runs Process and returns the failure's class name and message.
std::pair<std::string, std::string> Failure(const std::string& body)
{
    try {
        Process(body);
    } catch (const Exception& e) {
        return {e.ClassName(), e.Message()};
    }
    // A body that raises nothing yields the class name "(none)", so a case that was meant to fail
    // shows up as a plain mismatch in the table test.
    return {"(none)", ""};
}

// One row of the failure table: the response body and the exception class name and message it must
// produce.
struct FailureCase {
    const char* Name;
    std::string Body;
    std::string ClassName;
    std::string Message;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.Name; }
};

class ResponseFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ResponseFailure, FailsWithItsClassAndMessage)
{
    auto [className, message] = Failure(GetParam().Body);
    EXPECT_EQ(className, GetParam().ClassName);
    EXPECT_EQ(message, GetParam().Message);
}

// Neither child has a return name, so no result can be picked. The error message quotes the
// response element verbatim, so this constant serves as both the input and part of the expected
// message.
const std::string kResponseWithTwoOthers =
    "<ns1:BabelFishResponse xmlns:ns1=\"urn:xmethodsBabelFish\"><a>1</a><b>2</b></ns1:BabelFishResponse>";

// The envelope is checked by namespace URI and local name, both case-sensitive. The message names
// each as "uri:local"; an element with no namespace gives a leading colon. Only a body with
// exactly one Header at most and exactly one Body passes. A header flagged mustUnderstand and a
// Fault both raise ERemotableException; a Fault without faultstring gives an empty message.
INSTANTIATE_TEST_SUITE_P(
    Table, ResponseFailure,
    ::testing::Values(
        FailureCase{"NotAnEnvelope", "<Foo xmlns=\"urn:x\"/>", "ESOAPDomConvertError",
                    "DocumentElement http://schemas.xmlsoap.org/soap/envelope/:Envelope expected, urn:x:Foo found"},
        FailureCase{"Soap12Envelope",
                    "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body/></env:Envelope>",
                    "ESOAPDomConvertError",
                    "DocumentElement http://schemas.xmlsoap.org/soap/envelope/:Envelope expected, "
                    "http://www.w3.org/2003/05/soap-envelope:Envelope found"},
        FailureCase{"EnvelopeWithoutNamespace", "<Envelope><Body/></Envelope>", "ESOAPDomConvertError",
                    "DocumentElement http://schemas.xmlsoap.org/soap/envelope/:Envelope expected, :Envelope found"},
        FailureCase{"LocalNameCaseMatters",
                    "<s:envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"/>", "ESOAPDomConvertError",
                    "DocumentElement http://schemas.xmlsoap.org/soap/envelope/:Envelope expected, "
                    "http://schemas.xmlsoap.org/soap/envelope/:envelope found"},
        FailureCase{"EmptyEnvelope", kEnvelopeOpen + kEnvelopeClose, "ESOAPDomConvertError",
                    "Invalid SOAP response"},
        FailureCase{"TwoHeaders", Envelope("", "<SOAP-ENV:Header/><SOAP-ENV:Header/>"), "ESOAPDomConvertError",
                    "Invalid SOAP response"},
        FailureCase{"TwoBodies",
                    kEnvelopeOpen + "<SOAP-ENV:Body/><SOAP-ENV:Body><r>x</r></SOAP-ENV:Body>" + kEnvelopeClose,
                    "ESOAPDomConvertError", "Invalid SOAP response"},
        FailureCase{"NoBody", kEnvelopeOpen + "<SOAP-ENV:Header/>" + kEnvelopeClose, "ESOAPDomConvertError",
                    "Invalid SOAP response"},
        FailureCase{"MustUnderstandHeader",
                    Envelope("", "<SOAP-ENV:Header><t:Session xmlns:t=\"urn:t\" mustUnderstand=\"1\">7</t:Session>"
                                 "</SOAP-ENV:Header>"),
                    "ERemotableException",
                    "Soap header Session with attribute 'mustUnderstand' set to true was not handled"},
        FailureCase{"Fault", Fault("Server busy"), "ERemotableException", "Server busy"},
        FailureCase{"FaultWithoutFaultString", Envelope("<SOAP-ENV:Fault><faultcode>x</faultcode></SOAP-ENV:Fault>"),
                    "ERemotableException", ""},
        FailureCase{"NoResultAmongTwo", Envelope(kResponseWithTwoOthers), "ESOAPDomConvertError",
                    "SOAP Response Packet: result element expected, received \"" + kResponseWithTwoOthers + "\""},
        FailureCase{"ResponseElementWithoutChildren", Envelope("<m:R xmlns:m=\"urn:m\"/>"), "ESOAPDomConvertError",
                    "SOAP Response Packet: result element expected, received \"<m:R xmlns:m=\"urn:m\"/>\""},
        FailureCase{"ResponseElementWithOnlyText", Envelope("<R>text</R>"), "ESOAPDomConvertError",
                    "SOAP Response Packet: result element expected, received \"<R>text</R>\""}),
    CaseName());

TEST(ResponseParseError, MessageIsReasonLineNumberAndStartOfTheLine)
{
    const std::string body = "<?xml version=\"1.0\"?>\n"
                             "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">\r\n"
                             "<SOAP-ENV:Body><a>0123456789012345678901234567890123456789</b></SOAP-ENV:Body>\n"
                             "</SOAP-ENV:Envelope>";
    auto [className, message] = Failure(body);
    EXPECT_EQ(className, "EDOMParseError");
    std::size_t lineAt = message.find("\r\nLine: ");
    ASSERT_NE(lineAt, std::string::npos) << message;
    EXPECT_GT(lineAt, 0u) << "the parser's reason comes first";
    EXPECT_EQ(message.substr(lineAt), "\r\nLine: 3\r\n<SOAP-ENV:Body><a>0123456789012345678901");
}

TEST(ResponseParseError, SourceTextCountsCharactersNotBytes)
{
    // 39 two-byte characters then the error: the excerpt is 40 characters in the ANSI code page.
    std::string line;
    // 39 copies of a two-byte UTF-8 sequence make 78 bytes. The excerpt still stops after 40
    // characters, ending with the "<" that causes the error.
    for (int i = 0; i < 39; ++i)
        line += "\xc3\xa9";
    auto [className, message] = Failure(line + "<");
    EXPECT_EQ(className, "EDOMParseError");
    // Each two-byte sequence becomes the single byte \xe9 in the message.
    EXPECT_TRUE(message.ends_with("\r\nLine: 1\r\n" + std::string(39, '\xe9') + "<")) << message;
}

// The fault's child names differ in case from one another (FaultCode, faultActor, FAULTSTRING) and
// are still found, so they are matched without regard to case.
TEST(ResponseFault, CarriesCodeActorAndDetail)
{
    // The detail comes back as raw XML, with its own tags and the entity still escaped, not as
    // decoded text.
    const std::string detail = "<detail><e:Why xmlns:e=\"urn:e\">busy &amp; tired</e:Why></detail>";
    const std::string body = Envelope("<SOAP-ENV:Fault><FaultCode>SOAP-ENV:Server</FaultCode>"
                                      "<faultActor>urn:actor</faultActor>"
                                      "<FAULTSTRING>caf\xc3\xa9 closed</FAULTSTRING>" +
                                      detail + "</SOAP-ENV:Fault>");
    try {
        Process(body);
        FAIL() << "no fault raised";
    } catch (const ERemotableException& e) {
        EXPECT_STREQ(e.ClassName(), "ERemotableException");
        EXPECT_EQ(e.Message(), "caf\xe9 closed");  // messages are in the ANSI code page
        EXPECT_EQ(e.FaultCode(), "SOAP-ENV:Server");
        EXPECT_EQ(e.FaultActor(), "urn:actor");
        EXPECT_EQ(e.FaultDetail(), detail);
    }
}

TEST(ResponseHeaders, MustUnderstandFaultCodeAndWhichHeadersAreIgnored)
{
    struct Case {
        std::string Attributes;
        bool Fails;
    };
    // Only an unprefixed attribute spelt exactly mustUnderstand counts. Its value must be "1" or
    // "true" in any case; "0", "false", "yes" and a missing attribute let the body through.
    const Case cases[] = {
        {"mustUnderstand=\"1\"", true},
        {"mustUnderstand=\"true\"", true},
        {"mustUnderstand=\"TRUE\"", true},
        {"mustUnderstand=\"0\"", false},
        {"mustUnderstand=\"false\"", false},
        {"mustUnderstand=\"yes\"", false},
        {"SOAP-ENV:mustUnderstand=\"1\"", false},  // written with a prefix
        {"MustUnderstand=\"1\"", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Attributes);
        const std::string body = kEnvelopeOpen + "<SOAP-ENV:Header><h:Auth xmlns:h=\"urn:h\" " + c.Attributes +
                                 ">k</h:Auth></SOAP-ENV:Header>" + "<SOAP-ENV:Body><r><return>ok</return></r>" +
                                 "</SOAP-ENV:Body>" + kEnvelopeClose;
        // A case marked Fails that returns normally trips EXPECT_FALSE; a passing case that throws
        // trips EXPECT_TRUE in the handler. A thrown fault must carry the code MustUnderstand and
        // name the header by its local name.
        try {
            EXPECT_EQ(Process(body), u"ok");
            EXPECT_FALSE(c.Fails);
        } catch (const ERemotableException& e) {
            EXPECT_TRUE(c.Fails);
            EXPECT_EQ(e.FaultCode(), "MustUnderstand");
            EXPECT_EQ(e.Message(), "Soap header Auth with attribute 'mustUnderstand' set to true was not handled");
        }
    }
}

TEST(ResponseHeaders, HeaderIsCheckedEvenWhenTheBodyHoldsAFault)
{
    // The Header comes after a Body that holds a Fault, yet the mustUnderstand message wins.
    // Headers are therefore checked before any fault is raised, whatever their place in the
    // document.
    const std::string body = kEnvelopeOpen + "<SOAP-ENV:Body><SOAP-ENV:Fault><faultstring>f</faultstring>" +
                             "</SOAP-ENV:Fault></SOAP-ENV:Body>" +
                             "<SOAP-ENV:Header><Lock mustUnderstand=\"1\"/></SOAP-ENV:Header>" + kEnvelopeClose;
    EXPECT_EQ(Failure(body).second, "Soap header Lock with attribute 'mustUnderstand' set to true was not handled");
}

struct ResultCase {
    const char* Name;
    std::string Body;
    WideString Result;
    // Defaults to the same list Process uses, so only the cases that test list parsing set it.
    std::string ReturnNames = SDefaultReturnParamNames;
    friend void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.Name; }
};

class ResponseResult : public ::testing::TestWithParam<ResultCase> {};

TEST_P(ResponseResult, YieldsTheResultText)
{
    EXPECT_EQ(Process(GetParam().Body, GetParam().ReturnNames), GetParam().Result);
}

// A lone child of the response element is the result whatever its name. Among several, a child is
// chosen when its local name is in the list, compared without regard to case and ignoring its
// namespace; here Result wins over a later return. The list may be split by comma, slash or colon.
// Only the first element child of Body is read, elements outside Body are ignored, and a Body with
// no element child gives empty text.
INSTANTIATE_TEST_SUITE_P(
    Choice, ResponseResult,
    ::testing::Values(
        ResultCase{"OnlyChildWhateverItsName", BabelFishResponse("<translation>Bonjour</translation>"), u"Bonjour"},
        ResultCase{"ReturnAmongTwo", BabelFishResponse("<translation>no</translation><return>yes</return>"),
                   u"yes"},
        ResultCase{"ResultAmongThree", BabelFishResponse("<a>no</a><Result>yes</Result><return>later</return>"),
                   u"yes"},
        ResultCase{"NameIgnoresCase", BabelFishResponse("<a>no</a><RETURN>yes</RETURN>"), u"yes"},
        ResultCase{"NamespaceOfResultIgnored", BabelFishResponse("<a>no</a><q:Return xmlns:q=\"urn:q\">yes</q:Return>"),
                   u"yes"},
        ResultCase{"ListSplitOnComma", BabelFishResponse("<a>no</a><out>yes</out>"), u"yes", "x,out"},
        ResultCase{"ListSplitOnSlash", BabelFishResponse("<a>no</a><out>yes</out>"), u"yes", "x/out"},
        ResultCase{"ListSplitOnColon", BabelFishResponse("<a>no</a><out>yes</out>"), u"yes", "x:out"},
        ResultCase{"ResponseElementNameAndNamespaceIgnored", Envelope("<Whatever><return>r</return></Whatever>"),
                   u"r"},
        ResultCase{"FurtherBodyChildrenIgnored",
                   Envelope("<R><return>first</return></R><R><return>second</return></R>"), u"first"},
        ResultCase{"OtherEnvelopeChildrenIgnored",
                   kEnvelopeOpen + "<Extra/><SOAP-ENV:Body><R><return>x</return></R></SOAP-ENV:Body><More/>" +
                       kEnvelopeClose,
                   u"x"},
        ResultCase{"BodyWithoutChildElement", Envelope("just text<!-- and a comment -->"), u""},
        ResultCase{"EmptyBody", Envelope(""), u""}),
    CaseName());

// Entities, character references and CDATA come back as plain text, and whitespace is kept. Mixed
// content gives the XML of each child node in order. A nil or NULL attribute in the 2001 instance
// namespace, set to "true" or "1" in any case, gives empty text. The same attribute in another
// namespace, including the 1999 one, is ignored.
INSTANTIATE_TEST_SUITE_P(
    Text, ResponseResult,
    ::testing::Values(
        ResultCase{"EntityResolved", ReturnText("a&amp;b"), u"a&b"},
        ResultCase{"CharacterReferencesResolved", ReturnText("&#233;&#x20AC;&lt;"), u"\u00e9\u20ac<"},
        ResultCase{"Utf8Decoded", ReturnText("caf\xc3\xa9 \xe4\xb8\xad"), u"caf\u00e9 \u4e2d"},
        ResultCase{"CDataIsText", ReturnText("<![CDATA[<b>&amp;</b>]]>"), u"<b>&amp;</b>"},
        ResultCase{"WhitespaceKept", ReturnText("  a\n b  "), u"  a\n b  "},
        ResultCase{"MarkupGivesXmlOfEachChild", ReturnText("x<b>bold &amp; <i>it</i></b><!--c-->y"),
                   u"x<b>bold &amp; <i>it</i></b><!--c-->y"},
        ResultCase{"EmptyElement", BabelFishResponse("<return/>"), u""},
        ResultCase{"NilTrue", BabelFishResponse("<return xsi:nil=\"true\">ignored</return>"), u""},
        ResultCase{"NilOne", BabelFishResponse("<return xsi:nil=\"1\">ignored</return>"), u""},
        ResultCase{"NilAnyCase", BabelFishResponse("<return xsi:nil=\"True\">ignored</return>"), u""},
        ResultCase{"NullAttribute", BabelFishResponse("<return xsi:NULL=\"1\">ignored</return>"), u""},
        ResultCase{"NilFalseKeepsText", BabelFishResponse("<return xsi:nil=\"false\">kept</return>"), u"kept"},
        ResultCase{"NilOutsideInstanceNamespaceIgnored",
                   BabelFishResponse("<return xmlns:n=\"urn:n\" n:nil=\"true\">kept</return>"), u"kept"},
        ResultCase{"NilOf1999SchemaIgnored",
                   BabelFishResponse("<return xmlns:x=\"http://www.w3.org/1999/XMLSchema-instance\" x:nil=\"true\">"
                                     "kept</return>"),
                   u"kept"}),
    CaseName());

// An href is resolved to the element in Body whose id matches, with or without a leading #,
// including an element that comes before the reference. When the target is missing or nil the
// result is empty and the referencing element's own text is not used.
INSTANTIATE_TEST_SUITE_P(
    Reference, ResponseResult,
    ::testing::Values(
        ResultCase{"HrefReadsTheElementWithThatId",
                   Envelope("<R><return href=\"#id1\"/></R><multiRef id=\"id1\">referenced</multiRef>"),
                   u"referenced"},
        ResultCase{"HrefWithoutHash", Envelope("<R><return href=\"id2\"/></R><m id=\"id1\">one</m><m id=\"id2\">two</m>"),
                   u"two"},
        ResultCase{"HrefTargetNil",
                   Envelope("<R><return href=\"#id1\">own</return></R><m id=\"id1\" xsi:nil=\"true\">x</m>"), u""},
        ResultCase{"HrefTargetMissing", Envelope("<R><return href=\"#nowhere\">own</return></R>"), u""},
        ResultCase{"HrefToElementBeforeIt",
                   Envelope("<R><m id=\"a\">early</m><x/><return href=\"#a\"/></R>"), u"early"}),
    CaseName());

} // namespace
} // namespace parlandor::soap
