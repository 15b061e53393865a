// Responses built to hurt the reader: each fails cleanly, never crashes,
// hangs or reaches outside the bytes it was given.
#include "SoapTestDocuments.h"
#include "soap/OPToSoapDomConvert.h"
#include "soap/SOAPExceptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace parlandor::soap {
namespace {

using namespace parlandor::soap::test;

// Unlike the reader in the response tests, this one leaves the stream where it was built and
// relies on the default return names.
WideString Process(std::string body)
{
    TOPToSoapDomConvert converter;
    TMemoryStream stream(std::move(body));
    return converter.ProcessResponse(stream);
}

// Puts depth nested empty a elements inside return, so that a reader which descends level by level
// is pushed 100000 levels down.
std::string Nested(std::size_t depth)
{
    std::string body = kEnvelopeOpen + "<SOAP-ENV:Body><R><return>";
    // Each level adds seven bytes ("<a>" and "</a>"), so eight per level plus slack lets the whole
    // string fit in one allocation.
    body.reserve(body.size() + depth * 8 + 100);
    for (std::size_t i = 0; i < depth; ++i)
        body += "<a>";
    for (std::size_t i = 0; i < depth; ++i)
        body += "</a>";
    return body + "</return></R></SOAP-ENV:Body>" + kEnvelopeClose;
}

// lol1 holds 10 references to lol, and each further level holds 10 references to the one before
// it. lol9 would therefore expand to 10^9 copies of "lol", about 3 GB of text.
std::string BillionLaughs()
{
    std::string dtd = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    dtd += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">";
    for (int i = 2; i <= 9; ++i) {
        std::string prev = "&lol" + std::to_string(i - 1) + ";";
        dtd += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            dtd += prev;
        dtd += "\">";
    }
    dtd += "]>";
    return dtd + "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                 "<SOAP-ENV:Body><R><return>&lol9;</return></R></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// A file the external entity points at: its content must never appear.
class HostileResponse : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The random seed and the fixture's address go into the name, so fixtures and concurrent
        // runs each write their own file.
        FSecret = std::filesystem::temp_directory_path() /
                  ("parlandor-secret-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".txt");
        std::ofstream(FSecret) << "TOP-SECRET";
    }
    // Deletes the file after each test, whether the test passed or failed.
    void TearDown() override { std::filesystem::remove(FSecret); }

    std::string ExternalEntity() const
    {
        // Declares a SYSTEM entity that points at the file. The envelope part drops whatever comes
        // before the envelope element, found by its offset in kEnvelopeOpen, so the DOCTYPE
        // written here comes first.
        return "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY xxe SYSTEM \"file://" + FSecret.string() +
               "\">]>" + Envelope("<R><return>&xxe;</return></R>").substr(kEnvelopeOpen.find("<SOAP-ENV:Envelope"));
    }
    std::string ExternalDtd() const
    {
        // Names the file as the external DTD of the envelope itself, so any read of it would
        // happen before the body is parsed.
        return "<?xml version=\"1.0\"?><!DOCTYPE SOAP-ENV:Envelope SYSTEM \"file://" + FSecret.string() + "\">" +
               Envelope("<R><return>x</return></R>").substr(kEnvelopeOpen.find("<SOAP-ENV:Envelope"));
    }

    std::filesystem::path FSecret;
};

// Every case must raise EDOMParseError with a line-numbered message that never holds the file's
// content. A case the reader accepts is recorded as a failure, and any other exception escapes the
// loop and fails the test.
TEST_F(HostileResponse, EachFailsAsAParseError)
{
    const std::string valid = ReturnText("fine");
    struct Case {
        const char* Name;
        std::string Body;
    };
    const Case cases[] = {
        {"empty", ""},
        {"truncated", valid.substr(0, valid.size() / 2)},
        {"truncated inside a tag", valid.substr(0, valid.find("<return") + 4)},
        {"invalid UTF-8", ReturnText("caf\xe9 ok")},
        {"overlong UTF-8", ReturnText("\xc0\xaf")},
        {"NUL byte", ReturnText(std::string("a\0b", 3))},
        {"nested 100000 deep", Nested(100000)},
        {"external entity", ExternalEntity()},
        {"external DTD", ExternalDtd()},
        {"billion laughs", BillionLaughs()},
        {"undeclared entity", ReturnText("&lol;")},
        {"unbound prefix", Envelope("<R><x:return>text</x:return></R>")},
        {"unbound attribute prefix", Envelope("<R><return y:a=\"1\">text</return></R>")},
        {"two document elements", valid + "<again/>"},
        {"binary garbage", std::string("\x00\xff\xfe\x01\x02", 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            WideString result = Process(c.Body);
            ADD_FAILURE() << "accepted, result size " << result.size();
        } catch (const EDOMParseError& e) {
            EXPECT_STREQ(e.ClassName(), "EDOMParseError");
            EXPECT_NE(e.Message().find("\r\nLine: "), std::string::npos) << e.Message();
            EXPECT_EQ(e.Message().find("TOP-SECRET"), std::string::npos);
        }
    }
}

TEST_F(HostileResponse, DoctypeIsRefusedBeforeItsDeclarationsAreRead)
{
    try {
        Process(BillionLaughs());
        FAIL();
    } catch (const EDOMParseError& e) {
        EXPECT_TRUE(e.Message().starts_with("DOCTYPE is not allowed\r\nLine: 1\r\n")) << e.Message();
    }
}

TEST(HugeResponse, FiftyMegabyteResultIsReadWhole)
{
    // 50 MiB is 52,428,800 single-byte characters. With a newline every 1000 characters, the
    // result must come back at full length, with nothing cut off.
    const std::size_t size = 50u * 1024 * 1024;
    std::string text(size, 'x');
    for (std::size_t i = 0; i < size; i += 1000)
        text[i] = '\n';
    EXPECT_EQ(Process(ReturnText(text)).size(), size);
}

TEST(HugeResponse, FiftyMegabytesOfElementsAreRead)
{
    std::string children;
    // Each child is 53 bytes. Enough of them are appended to pass 50 MiB, and the result still
    // comes from the return element placed before all of them.
    const std::string child = "<item>0123456789012345678901234567890123456789</item>";
    while (children.size() < 50u * 1024 * 1024)
        children += child;
    EXPECT_EQ(Process(BabelFishResponse("<return>ok</return>" + children)), u"ok");
}

} // namespace
} // namespace parlandor::soap
