// The request body the converter writes for an RPC/encoded call.
#include "SoapTestDocuments.h"
#include "soap/OPToSoapDomConvert.h"
#include "soap/XmlDocument.h"

#include <gtest/gtest.h>

namespace parlandor::soap {
namespace {

using test::CaseName;

const std::string kDeclarationAndEnvelope =
    "<?xml version=\"1.0\"?>\n"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
    "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">";

// Builds a real request through the converter for the BabelFish operation with two parameters in a
// fixed order, translationmode first and sourcedata second, and returns the stream's bytes so each
// test can compare whole documents.
std::string Request(const WideString& mode, const WideString& text,
                    const std::string& namespaceURI = "urn:xmethodsBabelFish")
{
    TOPToSoapDomConvert converter;
    TMemoryStream stream =
        converter.BuildRequest("BabelFish", namespaceURI, {{"translationmode", mode}, {"sourcedata", text}});
    return stream.Data();
}

// Takes the source element whole, not just its text, so a case can expect the self-closing form
// for an empty value. The mode and namespace are pasted in unescaped, so callers pass only plain
// text here.
std::string ExpectedRequest(const std::string& mode, const std::string& sourceElement,
                            const std::string& namespaceURI = "urn:xmethodsBabelFish")
{
    // The operation always gets the NS1 prefix, declared on the operation element itself; the
    // parameters carry no prefix and each has xsi:type set to xsd:string.
    return kDeclarationAndEnvelope + "<NS1:BabelFish xmlns:NS1=\"" + namespaceURI + "\">" +
           "<translationmode xsi:type=\"xsd:string\">" + mode + "</translationmode>" + sourceElement +
           "</NS1:BabelFish></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

TEST(EnvelopeRequest, BabelFishEnFrHelloIsTheExactDocument)
{
    EXPECT_EQ(Request(u"en_fr", u"Hello"),
              ExpectedRequest("en_fr", "<sourcedata xsi:type=\"xsd:string\">Hello</sourcedata>"));
}

TEST(EnvelopeRequest, OperationTakesTheNamespaceItIsGiven)
{
    // A namespace other than the default must reach the NS1 declaration unchanged, so the
    // operation's namespace is not fixed inside the converter.
    EXPECT_EQ(Request(u"en_de", u"x", "http://example.org/other"),
              ExpectedRequest("en_de", "<sourcedata xsi:type=\"xsd:string\">x</sourcedata>",
                              "http://example.org/other"));
}

struct TextCase {
    const char* Name;
    WideString Text;
    std::string SourceElement;
    // Lets gtest print only the case name when a parameterised case fails, not the wide text or
    // the expected markup.
    friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.Name; }
};

class EnvelopeRequestText : public ::testing::TestWithParam<TextCase> {};

TEST_P(EnvelopeRequestText, SourceTextIsWrittenAsExpected)
{
    EXPECT_EQ(Request(u"en_fr", GetParam().Text), ExpectedRequest("en_fr", GetParam().SourceElement));
}

// Only &, < and > are escaped in text; both quote kinds stay literal. Non-ASCII goes out as UTF-8
// bytes, for example U+20AC as the three bytes shown. A CR becomes &#13; while the LF stays
// literal, because a reading parser turns a raw CR LF into a single LF.
INSTANTIATE_TEST_SUITE_P(
    Texts, EnvelopeRequestText,
    ::testing::Values(
        TextCase{"EmptyValueKeepsItsType", u"", "<sourcedata xsi:type=\"xsd:string\"/>"},
        TextCase{"MarkupCharactersEscaped", u"a & b < c > d",
                 "<sourcedata xsi:type=\"xsd:string\">a &amp; b &lt; c &gt; d</sourcedata>"},
        TextCase{"QuotesStayInText", u"say \"hi\" 'there'",
                 "<sourcedata xsi:type=\"xsd:string\">say \"hi\" 'there'</sourcedata>"},
        TextCase{"NonAsciiAsUtf8Bytes", u"caf\u00e9 \u20ac \U0001F600",
                 "<sourcedata xsi:type=\"xsd:string\">caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80</sourcedata>"},
        TextCase{"LineBreaksSurvive", u"a\r\nb",
                 "<sourcedata xsi:type=\"xsd:string\">a&#13;\nb</sourcedata>"}),
    CaseName());

// What the service's parser sees: the text exactly as the user typed it.
TEST(EnvelopeRequest, ServiceReadsBackTheTextUnchanged)
{
    // Mixes markup characters, CR LF, non-ASCII and quotes so that one parse covers every escaping
    // rule in the table above.
    const WideString text = u"a & b < c\r\n\u00e9\u4e2d \"q\"";
    xml::DocPtr doc = xml::Parse(Request(u"en_fr", text));
    // Walks by position: the envelope's first element child is taken as Body, so this relies on
    // the request having no Header.
    const xmlNode* body = xml::FirstElement(xml::DocumentElement(doc.get()));
    const xmlNode* operation = xml::FirstElement(body);
    ASSERT_TRUE(xml::IsElement(operation, "urn:xmethodsBabelFish", "BabelFish"));
    const xmlNode* mode = xml::FirstElement(operation);
    const xmlNode* source = xml::NextElement(mode);
    EXPECT_TRUE(xml::IsElement(mode, "", "translationmode"));
    EXPECT_TRUE(xml::IsElement(source, "", "sourcedata"));
    // The type attribute is looked up by the XML Schema instance namespace URI, so the test holds
    // whatever prefix the converter binds to it.
    EXPECT_EQ(xml::NsAttribute(source, "type", "http://www.w3.org/2001/XMLSchema-instance"), "xsd:string");
    // The parser yields UTF-8, which is turned back into wide text so it can be compared with the
    // input character for character.
    EXPECT_EQ(Utf8ToWide(xml::TextContent(source)), text);
}

TEST(EnvelopeRequest, NoByteOrderMarkAndNoWhitespaceBetweenElements)
{
    std::string body = Request(u"en_fr", u"Hello");
    EXPECT_TRUE(body.starts_with("<?xml version=\"1.0\"?>"));
    // Skips the declaration by its closing "?>". The newline after the declaration is allowed, so
    // only the text from the first element onward is checked.
    std::string afterDeclaration = body.substr(body.find("?>") + 2);
    ASSERT_FALSE(afterDeclaration.empty());
    std::string elements = afterDeclaration.substr(afterDeclaration.find('<'));
    // A line break or a space straight after any tag would show up here as whitespace between
    // elements.
    EXPECT_EQ(elements.find(">\n"), std::string::npos);
    EXPECT_EQ(elements.find("> "), std::string::npos);
}

} // namespace
} // namespace parlandor::soap
