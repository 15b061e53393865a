// Requests meant to hurt: oversized or endless bodies, clients that trickle or
// stall, entity tricks, bytes XML forbids, HTTP that is not HTTP. Each gets a
// fault or a closed connection, and the service goes on answering others.
#include "ServiceTestSupport.h"

#include "babelfish_service/EchoTranslator.h"
#include "babelfish_service/SoapNames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace parlandor::babelfish::test {
namespace {

// 64 KiB, the body bound that every oversized case here is measured against.
constexpr std::size_t MaxBody = 64 * 1024;

ServiceLimits HostileLimits()
{
    ServiceLimits limits;
    limits.MaxBodyBytes = MaxBody;
    // With 1.5 s time-outs, stalling clients end long before the 10 s to 20 s waits below.
    limits.ReadTimeout = 1500ms;
    limits.IdleTimeout = 1500ms;
    return limits;
}

class HostileRequests : public ::testing::Test {
protected:
    // gtest makes a fresh fixture, and so a fresh service, for each test, and this check runs
    // after each one.
    void TearDown() override
    {
        // Whatever happened before, the service still answers a new client.
        EXPECT_EQ(Call(Port(), "en_fr", "still there?").Result, "[echo en_fr] still there?");
    }

    int Port() const { return FService.Port(); }

    // Builds a request head for the endpoint around one Content-Length or Transfer-Encoding line.
    // The blank line that ends the head is included, so any body follows directly.
    static std::string PostHeaders(int port, const std::string& lengthOrEncoding)
    {
        return "POST " + std::string(EndpointPath) + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
               "\r\nSOAPAction: \"urn:xmethodsBabelFish#BabelFish\"\r\nContent-Type: text/xml\r\n" +
               lengthOrEncoding + "\r\n\r\n";
    }

    RunningService FService{std::make_shared<EchoTranslator>(), HostileLimits()};
};

// sourcedata goes in unescaped, so callers can put markup, entity references or raw bytes inside
// the element.
std::string WithText(const std::string& sourcedata)
{
    return "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
           "<SOAP-ENV:Body><NS1:BabelFish xmlns:NS1=\"urn:xmethodsBabelFish\"><translationmode>en_fr</translationmode>"
           "<sourcedata>" + sourcedata + "</sourcedata></NS1:BabelFish></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

std::string WithDoctype(const std::string& doctype, const std::string& sourcedata)
{
    std::string body = WithText(sourcedata);
    // The doctype goes after the XML declaration, just before the root element.
    return body.insert(body.find("<SOAP-ENV:Envelope"), doctype);
}

TEST_F(HostileRequests, DocumentsTheParserMustNotTakeGetAClientFault)
{
    struct BodyCase {
        const char* Name;
        std::string Body;
        std::string FaultString;
    };
    // Each level refers to the one before ten times, so fully expanding lol9 would give 10^9
    // copies; the service must refuse the doctype rather than expand it.
    const std::string laughs = "<!DOCTYPE lolz [<!ENTITY lol \"lol\">"
                               "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
                               "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">"
                               "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
                               "<!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">"
                               "<!ENTITY lol5 \"&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;\">"
                               "<!ENTITY lol6 \"&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;\">"
                               "<!ENTITY lol7 \"&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;\">"
                               "<!ENTITY lol8 \"&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;\">"
                               "<!ENTITY lol9 \"&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;\">]>";
    const std::string doctype = "Request must not contain a document type declaration";
    const std::string malformed = "Request is not well-formed XML";
    // 5000 open elements with no closing tags, to reach a nesting bound.
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<d>";
    // Doctype cases must be refused for the declaration itself; every other case must be refused
    // as not well-formed XML.
    const BodyCase cases[] = {
        {"billion laughs", WithDoctype(laughs, "&lol9;"), doctype},
        {"external entity", WithDoctype("<!DOCTYPE x [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]>", "&xxe;"), doctype},
        {"parameter entity over the network",
         WithDoctype("<!DOCTYPE x [<!ENTITY % p SYSTEM \"http://127.0.0.1:9/evil.dtd\"> %p;]>", "x"), doctype},
        {"external DTD", WithDoctype("<!DOCTYPE x SYSTEM \"http://127.0.0.1:9/evil.dtd\">", "x"), doctype},
        {"undeclared entity", WithText("&xxe;"), malformed},
        {"NUL byte", WithText(std::string("a\0b", 3)), malformed},
        {"NUL reference", WithText("a&#0;b"), malformed},
        {"control character reference", WithText("a&#1;b"), malformed},
        {"byte that is never UTF-8", WithText("caf\xFF"), malformed},
        {"over-long UTF-8", WithText("\xC0\xAF"), malformed},
        {"cut UTF-8 sequence", WithText("\xE2\x82"), malformed},
        {"UTF-16 surrogate in UTF-8", WithText("\xED\xA0\x80"), malformed},
        {"nesting too deep", WithText(deep), malformed},
    };
    for (const BodyCase& c : cases) {
        SoapAnswer answer = Exchange(Port(), CallRequest(Port(), c.Body));
        EXPECT_EQ(answer.Status, 500) << c.Name;
        EXPECT_EQ(answer.FaultCode, "SOAP-ENV:Client") << c.Name;
        // Only the prefix is compared, so the fault may carry detail after it.
        EXPECT_EQ(answer.FaultString.substr(0, c.FaultString.size()), c.FaultString)
            << c.Name << ": " << answer.FaultString;
        // Checks that no contents of the referenced file are echoed back in the fault.
        EXPECT_EQ(answer.FaultString.find("root:"), std::string::npos) << c.Name;
    }
}

TEST_F(HostileRequests, OversizedBodyIsRefusedBeforeItIsSent)
{
    RawClient client(Port());
    // Ten billion bytes, far above MaxBody. The fault must come from the headers alone, with
    // Connection: close, since the body never arrives.
    client.Send(PostHeaders(Port(), "Content-Length: 10000000000"));  // the body never comes
    std::optional<HttpResponse> response = client.ReadResponse(10s);
    ASSERT_TRUE(response);
    SoapAnswer answer = ReadAnswer(*response);
    EXPECT_EQ(answer.Status, 500);
    EXPECT_EQ(answer.FaultString, "Text too large");
    EXPECT_EQ(response->Header("connection"), "close");
    EXPECT_TRUE(client.ClosedByPeer(10s));
}

TEST_F(HostileRequests, OversizedBodySentInFullStillGetsTheFault)
{
    RawClient client(Port());
    // Four times MaxBody, 256 KiB of text plus the envelope.
    std::string body = WithText(std::string(MaxBody * 4, 'x'));
    // Sent from another thread because the service may answer and stop reading while the send
    // still blocks; Send then returns false and the thread ends.
    std::thread sender([&] { client.Send(CallRequest(Port(), body)); });
    std::optional<HttpResponse> response = client.ReadResponse(20s);
    sender.join();
    ASSERT_TRUE(response);
    EXPECT_EQ(ReadAnswer(*response).FaultString, "Text too large");
}

TEST_F(HostileRequests, EndlessChunkedBodyIsCutOffAtTheLimit)
{
    RawClient client(Port());
    client.Send(PostHeaders(Port(), "Transfer-Encoding: chunked"));
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        // Each chunk announces 1000 hex, or 4096 bytes, so 16 chunks already pass MaxBody.
        const std::string chunk = "1000\r\n" + std::string(0x1000, 'x') + "\r\n";
        // Sends until the answer has been read or the service closes the connection.
        while (!stop && client.Send(chunk)) {
        }
    });
    std::optional<HttpResponse> response = client.ReadResponse(20s);
    stop = true;
    sender.join();
    ASSERT_TRUE(response);
    EXPECT_EQ(ReadAnswer(*response).FaultString, "Text too large");
}

TEST_F(HostileRequests, StalledOrTricklingClientsAreCutOffAtTheReadTimeOut)
{
    struct StallCase {
        const char* Name;
        std::string Start;    // sent at once
        std::string Trickle;  // then a byte of it every 200 ms
    };
    // The first two cases stop after the start. At one byte per 200 ms the trickling ones would
    // take 40 s and 200 s, far past the 1.5 s read time-out.
    const StallCase cases[] = {
        {"headers never end", "POST /soap/BabelFish HTTP/1.1\r\nHost: 127.0.0.1\r\n", ""},
        {"body shorter than announced", PostHeaders(Port(), "Content-Length: 1000") + "<?xml", ""},
        {"headers trickle", "POST /soap/BabelFish HTTP/1.1\r\n", std::string(200, 'X')},
        {"body trickles", PostHeaders(Port(), "Content-Length: 1000"), std::string(1000, ' ')},
    };
    for (const StallCase& c : cases) {
        RawClient client(Port());
        client.Send(c.Start);
        std::atomic<bool> stop{false};
        std::thread trickler([&] {
            for (char byte : c.Trickle) {
                // Stops at the first failed send, which happens once the service has closed the
                // connection.
                if (stop || !client.Send(std::string_view(&byte, 1)))
                    break;
                std::this_thread::sleep_for(200ms);
            }
        });
        // Either a fault for the unfinished request and then the end, or just the end.
        std::optional<HttpResponse> response = client.ReadResponse(15s);
        if (response) {
            EXPECT_GE(response->Status, 400) << c.Name;
        }
        EXPECT_TRUE(response || client.ClosedByPeer(1s)) << c.Name;
        stop = true;
        // The trickler sends on client, so it is stopped and joined before client goes out of
        // scope.
        trickler.join();
    }
}

TEST_F(HostileRequests, BrokenHttpGetsAnErrorOrTheEnd)
{
    // A request line that is not HTTP, a negative and a malformed Content-Length, a 100000-byte
    // header, a 20000-character path, and NUL bytes.
    const std::string requests[] = {
        "GARBAGE\r\n\r\n",
        "POST /soap/BabelFish HTTP/1.1\r\nContent-Length: -5\r\n\r\n",
        "POST /soap/BabelFish HTTP/1.1\r\nContent-Length: 12abc\r\n\r\n",
        "POST /soap/BabelFish HTTP/1.1\r\nX: " + std::string(100000, 'a') + "\r\n\r\n",
        "POST /" + std::string(20000, 'a') + " HTTP/1.1\r\n\r\n",
        std::string("\0\0\0\0\r\n\r\n", 8),
    };
    for (const std::string& request : requests) {
        RawClient client(Port());
        client.Send(request);
        std::optional<HttpResponse> response = client.ReadResponse(10s);
        if (response) {
            EXPECT_GE(response->Status, 400) << request.substr(0, 60);
        }
        // Getting no response at all passes only when the service closed the connection.
        EXPECT_TRUE(response || client.ClosedByPeer(1s)) << request.substr(0, 60);
    }
}

} // namespace
} // namespace parlandor::babelfish::test
