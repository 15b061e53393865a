// The SOAP HTTP transport against real servers on 127.0.0.1: the request on
// the wire, the checks on the response and their failures, the connection
// kept between calls, the GET of documents, and credential demands.
#include "soap/HTTPReqResp.h"

#include "RawHttpServer.h"
#include "TestHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <optional>
#include <vector>

using namespace parlandor;
using namespace parlandor::soap;
using namespace parlandor::test;

namespace {

// Aim sets this action on every transport, and the failure messages below repeat it unquoted.
constexpr const char* Action = "urn:xmethodsBabelFish#BabelFish";
// A request as the client builds it; the source text is UTF-8 and goes out as
// those bytes, whatever the Content-Type says.
const std::string SoapRequest =
    "<?xml version=\"1.0\"?>\r\n<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
    "<SOAP-ENV:Body><NS1:BabelFish xmlns:NS1=\"urn:xmethodsBabelFish\"><translationmode>en_fr</translationmode>"
    "<sourcedata>Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC</sourcedata></NS1:BabelFish></SOAP-ENV:Body></SOAP-ENV:Envelope>";
// A minimal body. The transport passes it through without parsing, so it does not need to be a
// full envelope.
const std::string SoapResponse = "<SOAP-ENV:Envelope><SOAP-ENV:Body><return>Bonjour</return></SOAP-ENV:Body></SOAP-ENV:Envelope>";
// This body is served with status 500 to show that such a response is handed on and not refused.
const std::string SoapFault = "<SOAP-ENV:Envelope><SOAP-ENV:Body><SOAP-ENV:Fault/></SOAP-ENV:Body></SOAP-ENV:Envelope>";

// Outcome of one exchange: the failure's class, message and status code, or
// an empty class name; and what reached the response stream.
struct TOutcome {
    // Empty when the exchange succeeded.
    std::string ClassName;
    std::string Message;
    // 0 when the failure carries no status code, and -1 when it was not an ESOAPHTTPException. A
    // non-HTTP failure therefore never matches a row's status by accident.
    int Status = 0;
    // Whatever reached the response stream, which is read even after a failure.
    std::string Body;
};

// Runs one transport call into a fresh memory stream and records its result. ESOAPHTTPException is
// caught first so its status code is kept; the general Exception handler would also catch it.
template <typename Call>
TOutcome Exchange(Call call)
{
    TMemoryStream response;
    TOutcome outcome;
    try {
        call(response);
    } catch (const ESOAPHTTPException& e) {
        outcome = {e.ClassName(), e.Message(), e.StatusCode(), {}};
    } catch (const Exception& e) {
        outcome = {e.ClassName(), e.Message(), -1, {}};
    }
    outcome.Body = response.Data();
    return outcome;
}

// The request stream starts at the body's first byte. RequestOnTheWire shows that Execute sends
// from the stream's current position.
TOutcome Post(THTTPReqResp& transport, const std::string& body = SoapRequest)
{
    TMemoryStream request(body);
    return Exchange([&](TStream& response) { transport.Execute(request, response); });
}

TOutcome Fetch(THTTPReqResp& transport, const std::string& location)
{
    return Exchange([&](TStream& response) { transport.Get(location, response); });
}

// Stalls end quickly in tests; everything else as configured.
void Aim(THTTPReqResp& transport, const std::string& url)
{
    transport.URL = url;
    transport.SoapAction = Action;
    transport.StallTimeout = std::chrono::seconds(1);
}

// Replaces every occurrence and resumes the search after the inserted text, so a replacement that
// contains from is not expanded again. For example, 'a{url}b' with {url} replaced by X gives
// 'aXb'.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Returns the lowercase alphabet repeated, so byte 26 is 'a' again. Bodies of any size are
// therefore predictable, and a lost or shifted piece makes the comparison fail.
std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
}

// Names parameterised tests after their row.
struct ByName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& test) const
    {
        return test.param.Name;
    }
};

// A request stream that claims more bytes than it can deliver.
class TShortStream : public TStream {
public:
    TShortStream(std::int64_t claimed, std::size_t available) : FClaimed(claimed), FAvailable(available) {}
    std::size_t Read(void* buffer, std::size_t count) override
    {
        // In total, at most FAvailable bytes are delivered. The inner min stops the subtraction
        // from wrapping when a seek has moved the position past FAvailable. With a claim of 600
        // and 300 available, reads of 32768 bytes give 300 and then 0.
        const std::size_t n = std::min(count, FAvailable - std::min(FAvailable, FPosition));
        std::memset(buffer, 'x', n);
        FPosition += n;
        return n;
    }
    std::size_t Write(const void*, std::size_t) override { return 0; }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override
    {
        // End is measured from the claimed size, so a length computed by seeking agrees with
        // Size() and not with the bytes actually available.
        const std::int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::End ? FClaimed : Position64();
        FPosition = static_cast<std::size_t>(base + offset);
        return Position64();
    }
    std::int64_t Size() override { return FClaimed; }

private:
    std::int64_t Position64() const { return static_cast<std::int64_t>(FPosition); }
    std::int64_t FClaimed;
    std::size_t FAvailable;
    std::size_t FPosition = 0;
};

// A response stream on a full disk.
class TFullStream : public TMemoryStream {
public:
    // Reporting zero bytes written makes every write to the response fail.
    std::size_t Write(const void*, std::size_t) override { return 0; }
};

// ---------------------------------------------------------------------------
// Every way an exchange ends, POST and GET, by class, message and status.

enum class TMethod { Post, Get };

// The servers a row may start; they live as long as the test.
struct TPeers {
    // Each server is constructed only if the row's Setup starts it, and it is destroyed with
    // TPeers at the end of the test.
    std::optional<TTestHttpServer> Http;
    std::optional<TRawHttpServer> Raw;
    std::optional<TRefusingPort> Refusing;
};

struct TExchangeRow {
    const char* Name;
    TMethod Method;
    // Starts the peer and returns the URL to use.
    std::function<std::string(TPeers&)> Setup;
    // Empty class name: the exchange succeeds and hands on Body.
    std::string ClassName;
    std::string Message;  // "{url}" stands for the URL
    // The expected status, with 0 for failures that have none.
    int Status;
    std::string Body;
};

// Returns a Setup that starts the scripted server and serves the response at /soap. The response
// is copied into the lambda, so each test run starts from the row's own copy.
std::function<std::string(TPeers&)> Scripted(TScriptedResponse response)
{
    return [response](TPeers& peers) {
        peers.Http.emplace();
        peers.Http->Script("/soap", response);
        return peers.Http->Url("/soap");
    };
}

// Returns a Setup whose raw server answers every request with exactly these bytes. This covers an
// unusual reason phrase or an upper-case content type.
std::function<std::string(TPeers&)> RawAnswer(std::string bytes)
{
    return [bytes](TPeers& peers) {
        peers.Raw.emplace(TRawHttpServer::Serve([bytes](const TRecordedRequest&) { return bytes; }));
        return peers.Raw->Url("/soap");
    };
}

// The handler receives the connection and decides whether to read, answer or hold it.
std::function<std::string(TPeers&)> RawHandler(TRawHttpServer::THandler handler)
{
    return [handler](TPeers& peers) {
        peers.Raw.emplace(handler);
        return peers.Raw->Url("/soap");
    };
}

// A 1000-byte XML body whose delivery mode decides what happens after cutAfter bytes: a drop, a
// stall or an endless chunked body.
TScriptedResponse Cut(TScriptedResponse::TDelivery delivery, std::size_t cutAfter)
{
    TScriptedResponse response = TScriptedResponse::Xml(Pattern(1000));
    response.Delivery = delivery;
    response.CutAfter = cutAfter;
    return response;
}

// Failures below the HTTP level end with the URL and the action as set, without quotes. A GET
// shows two quotes instead, as GetFailure does.
const std::string PostFailure = std::string(" - URL:{url} - SOAPAction:") + Action;
const std::string GetFailure = " - URL:{url} - SOAPAction:\"\"";
// The %s is filled in with the received Content-Type, exactly as the server sent it, including
// upper case.
const std::string BadContentType = "Received content of invalid Content-Type setting: %s - SOAP expects \"text/xml\"";

// An XML body with status 500 is handed on, because a fault travels that way. text/html with a
// charset passes, but bare text/html and text/plain are refused. A status failure reads 'Reason
// (code) - url', while connection and timeout failures add the URL and the action. POST does not
// follow a 301, but GET follows a 302 and also accepts HTML and status 500.
const std::vector<TExchangeRow> ExchangeRows = {
    {"Success", TMethod::Post, Scripted(TScriptedResponse::Xml(SoapResponse)), "", "", 0, SoapResponse},
    {"Status500CarriesFault", TMethod::Post, Scripted(TScriptedResponse::Xml(SoapFault, 500)), "", "", 0, SoapFault},
    {"HtmlWithCharsetPasses", TMethod::Post,
     Scripted(TScriptedResponse::Text(SoapResponse, 200, "text/html; charset=utf-8")), "", "", 0, SoapResponse},
    {"RefusedPort", TMethod::Post,
     [](TPeers& peers) {
         // Nothing answers on this port, so the connection itself fails and no status exists.
         peers.Refusing.emplace();
         return peers.Refusing->Url("/soap");
     },
     "ESOAPHTTPException", "Couldn't connect to server" + PostFailure, 0, ""},
    {"NotFound", TMethod::Post, Scripted(TScriptedResponse::Text("<html>gone</html>", 404, "text/html")),
     "ESOAPHTTPException", "Not Found (404) - '{url}'", 404, ""},
    {"OwnReasonPhrase", TMethod::Post, RawAnswer(TRawHttpServer::Response(503, "Gone Fishing", "text/xml", SoapFault)),
     "ESOAPHTTPException", "Gone Fishing (503) - '{url}'", 503, ""},
    {"RedirectNotFollowed", TMethod::Post,
     RawAnswer(TRawHttpServer::Response(301, "Moved Permanently", "text/html", "", {{"Location", "/elsewhere"}})),
     "ESOAPHTTPException", "Moved Permanently (301) - '{url}'", 301, ""},
    {"TextHtml", TMethod::Post, Scripted(TScriptedResponse::Text(SoapResponse, 200, "text/html")),
     "ESOAPHTTPException", Replace(BadContentType, "%s", "text/html"), 0, ""},
    {"TextPlainInCapitals", TMethod::Post, RawAnswer(TRawHttpServer::Response(200, "OK", "TEXT/PLAIN", SoapResponse)),
     "ESOAPHTTPException", Replace(BadContentType, "%s", "TEXT/PLAIN"), 0, ""},
    {"DroppedMidBody", TMethod::Post, Scripted(Cut(TScriptedResponse::TDelivery::DropAfter, 100)),
     "ESOAPHTTPException", "Transferred a partial file" + PostFailure, 0, ""},
    {"ClosedWithoutAnswer", TMethod::Post, RawHandler([](TRawConnection& c) { c.ReadRequest(); }),
     "ESOAPHTTPException", "Server returned nothing (no headers, no data)" + PostFailure, 0, ""},
    {"NeverAnswers", TMethod::Post,
     RawHandler([](TRawConnection& c) {
         c.ReadRequest();
         // The request is read but the connection is held open without an answer, so only the
         // stall timeout ends the call.
         c.HoldUntilStopped();
     }),
     "ESOAPHTTPException", "Timeout was reached" + PostFailure, 0, ""},
    {"BodyStalls", TMethod::Post, Scripted(Cut(TScriptedResponse::TDelivery::StallAfter, 100)),
     "ESOAPHTTPException", "Timeout was reached" + PostFailure, 0, ""},
    {"BodyNeverEnds", TMethod::Post, Scripted(Cut(TScriptedResponse::TDelivery::EndlessChunked, 0)),
     "ESOAPHTTPException", "Timeout was reached" + PostFailure, 0, ""},

    {"GetSuccess", TMethod::Get, Scripted(TScriptedResponse::Xml("<definitions/>")), "", "", 0, "<definitions/>"},
    {"GetAcceptsHtml", TMethod::Get, Scripted(TScriptedResponse::Text("<html/>", 200, "text/html")), "", "", 0,
     "<html/>"},
    {"GetStatus500", TMethod::Get, Scripted(TScriptedResponse::Xml("<oops/>", 500)), "", "", 0, "<oops/>"},
    {"GetNotFound", TMethod::Get, Scripted(TScriptedResponse::Text("gone", 404)), "ESOAPHTTPException",
     "Not Found (404) - '{url}'", 404, ""},
    {"GetRefusedPort", TMethod::Get,
     [](TPeers& peers) {
         peers.Refusing.emplace();
         return peers.Refusing->Url("/sd/2001/BabelFishService.wsdl");
     },
     "ESOAPHTTPException", "Couldn't connect to server" + GetFailure, 0, ""},
    {"GetFollowsRedirect", TMethod::Get,
     [](TPeers& peers) {
         peers.Http.emplace();
         // The 302 points to another path on the same server with an absolute Location, and the
         // GET must follow it to get the document.
         TScriptedResponse moved = TScriptedResponse::Text("", 302);
         moved.Headers = {{"Location", peers.Http->Url("/moved.wsdl")}};
         peers.Http->Script("/soap", moved);
         peers.Http->Script("/moved.wsdl", TScriptedResponse::Xml("<definitions/>"));
         return peers.Http->Url("/soap");
     },
     "", "", 0, "<definitions/>"},
    {"GetBodyStalls", TMethod::Get, Scripted(Cut(TScriptedResponse::TDelivery::StallAfter, 100)),
     "ESOAPHTTPException", "Timeout was reached" + GetFailure, 0, ""},
};

// GoogleTest prints the row by name in failure messages instead of dumping its bytes.
void PrintTo(const TExchangeRow& row, std::ostream* out) { *out << row.Name; }

class ExchangeOutcome : public ::testing::TestWithParam<TExchangeRow> {};

TEST_P(ExchangeOutcome, ClassMessageStatusAndBody)
{
    const TExchangeRow& row = GetParam();
    TPeers peers;
    const std::string url = row.Setup(peers);
    THTTPReqResp transport;
    Aim(transport, url);

    // For a GET, the row's URL is both the target and the location.
    const TOutcome outcome = row.Method == TMethod::Post ? Post(transport) : Fetch(transport, url);

    EXPECT_EQ(outcome.ClassName, row.ClassName);
    EXPECT_EQ(outcome.Message, Replace(row.Message, "{url}", url));
    EXPECT_EQ(outcome.Status, row.Status);
    // A refused status hands on no body.
    if (row.ClassName.empty() || row.Status != 0) {
        // For failures without a status, the body is not checked, so whatever reached the stream
        // before the failure is left unchecked.
        EXPECT_EQ(outcome.Body, row.Body);
    }
}

INSTANTIATE_TEST_SUITE_P(Transport, ExchangeOutcome, ::testing::ValuesIn(ExchangeRows),
                         ByName{});

// Transport failures can be caught through the platform's base Exception.
TEST(TransportFailure, IsOfThePlatformsBaseClass)
{
    TRefusingPort port;
    THTTPReqResp transport;
    Aim(transport, port.Url("/soap"));
    TMemoryStream request(SoapRequest), response;
    EXPECT_THROW(transport.Execute(request, response), parlandor::Exception);
}

// An empty action shows in the failure message as two quotes.
TEST(TransportFailure, EmptyActionShowsAsTwoQuotes)
{
    TRefusingPort port;
    THTTPReqResp transport;
    Aim(transport, port.Url("/soap"));
    transport.SoapAction.clear();
    EXPECT_EQ(Post(transport).Message, "Couldn't connect to server - URL:" + port.Url("/soap") + " - SOAPAction:\"\"");
}

// ---------------------------------------------------------------------------
// Certificates on https: checked unless soIgnoreInvalidCerts; always by GET.

struct TCertificateRow {
    const char* Name;
    TMethod Method;
    std::optional<TSOAPInvokeOptions> Options;  // nullopt: the transport's defaults
    bool Accepted;
};

void PrintTo(const TCertificateRow& row, std::ostream* out) { *out << row.Name; }

class UntrustedCertificate : public ::testing::TestWithParam<TCertificateRow> {};

TEST_P(UntrustedCertificate, RefusedUnlessIgnored)
{
    const TCertificateRow& row = GetParam();
    // The self-signed certificate is what every row must either refuse or ignore.
    TTestHttpServer server(TTestHttpServer::TScheme::HttpsSelfSigned);
    server.Script("/soap", TScriptedResponse::Xml(SoapResponse));
    const std::string url = server.Url("/soap");
    THTTPReqResp transport;
    Aim(transport, url);
    // Rows without options keep the transport's defaults, which refuse the certificate.
    if (row.Options)
        transport.InvokeOptions = *row.Options;

    const TOutcome outcome = row.Method == TMethod::Post ? Post(transport) : Fetch(transport, url);

    if (row.Accepted) {
        EXPECT_EQ(outcome.ClassName, "") << outcome.Message;
        EXPECT_EQ(outcome.Body, SoapResponse);
    } else {
        EXPECT_EQ(outcome.ClassName, "ESOAPHTTPException");
        EXPECT_EQ(outcome.Message, Replace("SSL peer certificate or SSH remote key was not OK" +
                                               (row.Method == TMethod::Post ? PostFailure : GetFailure),
                                           "{url}", url));
        EXPECT_EQ(outcome.Status, 0);
    }
}

// soIgnoreInvalidCerts relaxes the check for Execute only. Get refuses the same certificate even
// with that option set.
INSTANTIATE_TEST_SUITE_P(
    Transport, UntrustedCertificate,
    ::testing::Values(TCertificateRow{"PostByDefault", TMethod::Post, std::nullopt, false},
                      TCertificateRow{"PostIgnoring", TMethod::Post, TSOAPInvokeOptions{soIgnoreInvalidCerts}, true},
                      TCertificateRow{"GetEvenWhenTheCallsIgnore", TMethod::Get,
                                      TSOAPInvokeOptions{soIgnoreInvalidCerts}, false}),
    ByName{});

// ---------------------------------------------------------------------------
// The request as it goes over the wire.

class RequestOnTheWire : public ::testing::Test {
protected:
    // The raw server records the head byte for byte, so the order, spelling and count of the
    // headers can be checked.
    TRawHttpServer Server{TRawHttpServer::Serve(
        [](const TRecordedRequest&) { return TRawHttpServer::Response(200, "OK", "text/xml", SoapResponse); })};
    THTTPReqResp Transport;

    // The path and query in the URL show that the request line carries both unchanged.
    void SetUp() override { Aim(Transport, Server.Url("/soap/BabelFish?mode=rpc")); }

    // If the POST failed, the test is marked failed but carries on, and the recorded request is
    // returned either way.
    TRecordedRequest PostAndRecord(const std::string& body = SoapRequest)
    {
        const TOutcome outcome = Post(Transport, body);
        EXPECT_EQ(outcome.ClassName, "") << outcome.Message;
        return Server.LastRequest();
    }
};

TEST_F(RequestOnTheWire, HeadersInOrderWithNothingOfOurOwnBeyondThem)
{
    const TRecordedRequest request = PostAndRecord();

    // The request line keeps the query string, and the request goes out as HTTP/1.1.
    EXPECT_EQ(request.Head.substr(0, request.Head.find("\r\n")), "POST /soap/BabelFish?mode=rpc HTTP/1.1");
    // Exactly these five headers appear, in this order, and no Accept or Expect header is added.
    EXPECT_EQ(request.HeaderNames(),
              (std::vector<std::string>{"Host", "User-Agent", "SOAPAction", "Content-Type", "Content-Length"}));
    EXPECT_EQ(request.Header("Host"), "127.0.0.1:" + std::to_string(Server.Port()));
    EXPECT_EQ(request.Header("User-Agent"), "Borland SOAP 1.2");
    EXPECT_NE(request.Head.find("\r\nSOAPAction: \"urn:xmethodsBabelFish#BabelFish\"\r\n"), std::string::npos);
    EXPECT_NE(request.Head.find("\r\nContent-Type: text/xml\r\n"), std::string::npos);
    // The Content-Length counts bytes of the UTF-8 text, not characters; the three multibyte
    // characters in the source data add to the count.
    EXPECT_EQ(request.Header("Content-Length"), std::to_string(SoapRequest.size()));
    EXPECT_EQ(request.Body, SoapRequest);
}

TEST_F(RequestOnTheWire, UserAgentIsTheTransportsAgent)
{
    // Agent replaces the User-Agent of a POST. A GET keeps the default agent, as the Get test
    // shows.
    Transport.Agent = "Parlandor test agent";
    EXPECT_EQ(PostAndRecord().Header("User-Agent"), "Parlandor test agent");
}

struct THeaderRow {
    const char* Name;
    std::string Action;
    TSOAPInvokeOptions Options;
    bool UTF8InHeader;
    const char* SoapActionLine;  // nullptr: no SOAPAction header
    const char* ContentTypeLine;
};

void PrintTo(const THeaderRow& row, std::ostream* out) { *out << row.Name; }

class HeaderLines : public RequestOnTheWire, public ::testing::WithParamInterface<THeaderRow> {};

TEST_P(HeaderLines, SoapActionAndContentType)
{
    const THeaderRow& row = GetParam();
    Transport.SoapAction = row.Action;
    Transport.InvokeOptions = row.Options;
    Transport.UseUTF8InHeader = row.UTF8InHeader;

    const TRecordedRequest request = PostAndRecord();

    // The header is matched as a whole line, so a value that spilled over onto a second line would
    // not match.
    if (row.SoapActionLine != nullptr)
        EXPECT_NE(request.Head.find(std::string("\r\n") + row.SoapActionLine + "\r\n"), std::string::npos) << request.Head;
    else
        EXPECT_FALSE(request.HasHeader("SOAPAction")) << request.Head;
    EXPECT_NE(request.Head.find(std::string("\r\n") + row.ContentTypeLine + "\r\n"), std::string::npos) << request.Head;
    // One header per line, whatever the action holds.
    EXPECT_EQ(request.HeaderNames().size(), row.SoapActionLine != nullptr ? 5u : 4u) << request.Head;
}

// soNoValueForEmptySOAPAction changes only an empty action, to a bare 'SOAPAction:'.
// soNoSOAPActionHeader drops the header. UseUTF8InHeader adds the charset to Content-Type. The CR
// and LF in an action each become a space, leaving two spaces, so the value stays on one header
// line.
INSTANTIATE_TEST_SUITE_P(
    Transport, HeaderLines,
    ::testing::Values(
        THeaderRow{"Quoted", Action, {}, false, "SOAPAction: \"urn:xmethodsBabelFish#BabelFish\"", "Content-Type: text/xml"},
        THeaderRow{"EmptyAsTwoQuotes", "", {}, false, "SOAPAction: \"\"", "Content-Type: text/xml"},
        THeaderRow{"EmptyWithoutValue", "", {soNoValueForEmptySOAPAction}, false, "SOAPAction:", "Content-Type: text/xml"},
        THeaderRow{"NoValueOptionKeepsAnAction", Action, {soNoValueForEmptySOAPAction}, false,
                   "SOAPAction: \"urn:xmethodsBabelFish#BabelFish\"", "Content-Type: text/xml"},
        THeaderRow{"NoHeader", Action, {soNoSOAPActionHeader}, false, nullptr, "Content-Type: text/xml"},
        THeaderRow{"CharsetInContentType", Action, {}, true, "SOAPAction: \"urn:xmethodsBabelFish#BabelFish\"",
                   "Content-Type: text/xml; charset=\"utf-8\""},
        THeaderRow{"LineBreakInActionStaysOneLine", "urn:a\r\nX-Injected: 1", {}, false,
                   "SOAPAction: \"urn:a  X-Injected: 1\"", "Content-Type: text/xml"}),
    ByName{});

// Bodies above 32768 bytes are announced with their length and written in
// pieces of at most 32768; smaller ones go in one.
struct TBodyRow {
    std::size_t Size;
    std::vector<std::int64_t> Pieces;  // as OnPostingData reports them
};

void PrintTo(const TBodyRow& row, std::ostream* out) { *out << row.Size << " bytes"; }

class BodyPieces : public RequestOnTheWire, public ::testing::WithParamInterface<TBodyRow> {};

TEST_P(BodyPieces, AnnouncedLengthWholeBodyAndPieceSizes)
{
    const TBodyRow& row = GetParam();
    const std::string body = Pattern(row.Size);
    std::vector<std::int64_t> pieces;
    std::int64_t lastSent = 0;
    // Records the size of each piece as the difference between successive sent counts. The
    // reported total must always be the whole body.
    Transport.OnPostingData = [&](std::int64_t sent, std::int64_t total) {
        EXPECT_EQ(total, static_cast<std::int64_t>(row.Size));
        pieces.push_back(sent - lastSent);
        lastSent = sent;
    };

    const TRecordedRequest request = PostAndRecord(body);

    EXPECT_EQ(request.Header("Content-Length"), std::to_string(row.Size));
    // The body goes out with a known length, without chunked encoding and without waiting for a
    // 100-continue.
    EXPECT_FALSE(request.HasHeader("Transfer-Encoding"));
    EXPECT_FALSE(request.HasHeader("Expect"));
    // EXPECT_TRUE keeps a failure from printing both bodies, which can be megabytes long.
    EXPECT_TRUE(request.Body == body);
    EXPECT_EQ(pieces, row.Pieces);
}

// 32769 bytes give 32768 + 1, 40000 give 32768 + 7232, and 2 MiB is 2097152 / 32768 = 64 full
// pieces. Bodies of 0 and 32768 bytes go in one and report no pieces.
INSTANTIATE_TEST_SUITE_P(Transport, BodyPieces,
                         ::testing::Values(TBodyRow{0, {}}, TBodyRow{32768, {}}, TBodyRow{32769, {32768, 1}},
                                           TBodyRow{40000, {32768, 7232}},
                                           TBodyRow{2 * 1024 * 1024, std::vector<std::int64_t>(64, 32768)}),
                         [](const auto& test) { return "Bytes" + std::to_string(test.param.Size); });

TEST_F(RequestOnTheWire, BodyGoesFromTheStreamsPosition)
{
    TMemoryStream request("IGNORED" + SoapRequest), response;
    // Skips the 7 bytes of 'IGNORED', so only what follows the stream's position is sent.
    request.SetPosition(7);
    Transport.Execute(request, response);
    EXPECT_EQ(Server.LastRequest().Body, SoapRequest);
}

// ---------------------------------------------------------------------------
// Streams that fail.

struct TShortRow {
    std::int64_t Claimed;
    std::size_t Available;
};

void PrintTo(const TShortRow& row, std::ostream* out) { *out << row.Claimed << " claimed, " << row.Available << " given"; }

class ShortRequest : public ::testing::TestWithParam<TShortRow> {};

// A stream that delivers fewer bytes than Size() claims fails the call with a status of 0. This
// holds whether the short read comes after part of a piece (600/300), after a full first piece
// (40000/32768) or at once (40000/0).
TEST_P(ShortRequest, ZeroBytePieceFailsTheCall)
{
    TTestHttpServer server;
    server.Script("/soap", TScriptedResponse::Xml(SoapResponse));
    THTTPReqResp transport;
    Aim(transport, server.Url("/soap"));
    TShortStream request(GetParam().Claimed, GetParam().Available);
    const TOutcome outcome = Exchange([&](TStream& response) { transport.Execute(request, response); });
    EXPECT_EQ(outcome.ClassName, "ESOAPHTTPException");
    EXPECT_EQ(outcome.Message, "Invalid HTTP Request: Length is 0");
    EXPECT_EQ(outcome.Status, 0);
}

INSTANTIATE_TEST_SUITE_P(Transport, ShortRequest,
                         ::testing::Values(TShortRow{600, 300}, TShortRow{40000, 32768}, TShortRow{40000, 0}),
                         [](const auto& test) {
                             return "Claims" + std::to_string(test.param.Claimed) + "Gives" +
                                    std::to_string(test.param.Available);
                         });

// A failed write to the response stream reaches the caller as EWriteError itself, not wrapped in
// ESOAPHTTPException.
TEST(ResponseStream, WriteFailureReachesTheCaller)
{
    TTestHttpServer server;
    server.Script("/soap", TScriptedResponse::Xml(SoapResponse));
    THTTPReqResp transport;
    Aim(transport, server.Url("/soap"));
    TMemoryStream request(SoapRequest);
    TFullStream response;
    try {
        transport.Execute(request, response);
        FAIL() << "no failure";
    } catch (const EWriteError& e) {
        EXPECT_STREQ(e.ClassName(), "EWriteError");
        EXPECT_EQ(e.Message(), "Stream write error");
    }
    // The transport stays usable.
    EXPECT_EQ(Post(transport).Body, SoapResponse);
}

// ---------------------------------------------------------------------------
// The connection: kept between calls, dropped after a failed exchange.

struct TCallStep {
    TScriptedResponse Response;
    bool Fails;
    int ConnectionsAfter;  // accepted by the server so far
};

// A status 500 with an XML body counts as success and keeps the connection. A 404 or a refused
// Content-Type fails, and the next call opens a new connection. Connections counted after each
// call: 1, 1, 1, 1, 2, 2, 3, 3.
TEST(Connection, KeptBetweenCallsAndOpenedAfreshAfterAFailure)
{
    const auto ok = TScriptedResponse::Xml(SoapResponse);
    const std::vector<TCallStep> steps = {
        {ok, false, 1},
        {ok, false, 1},
        {TScriptedResponse::Xml(SoapFault, 500), false, 1},
        {TScriptedResponse::Text("gone", 404), true, 1},
        {ok, false, 2},
        {TScriptedResponse::Text(SoapResponse, 200, "text/html"), true, 2},
        {ok, false, 3},
        {ok, false, 3},
    };
    TTestHttpServer server;
    THTTPReqResp transport;
    Aim(transport, server.Url("/soap"));
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // The response at /soap is rescripted before each call, while the server and its
        // connections stay in place.
        server.Script("/soap", steps[i].Response);
        const TOutcome outcome = Post(transport);
        EXPECT_EQ(!outcome.ClassName.empty(), steps[i].Fails) << "call " << i << ": " << outcome.Message;
        EXPECT_EQ(server.AcceptedConnections(), steps[i].ConnectionsAfter) << "after call " << i;
    }
}

// The 40000-byte second call shows that a body of more than one piece goes out whole on the new
// connection.
TEST(Connection, ReconnectsAfterTheServerClosedAKeptConnection)
{
    // The server closes each connection after its answer; the next call
    // still goes through, on a new connection.
    TRawHttpServer server([](TRawConnection& c) {
        if (c.ReadRequest())
            c.Write(TRawHttpServer::Response(200, "OK", "text/xml", SoapResponse));
    });
    THTTPReqResp transport;
    Aim(transport, server.Url("/soap"));
    EXPECT_EQ(Post(transport).Body, SoapResponse);
    EXPECT_EQ(Post(transport, Pattern(40000)).Body, SoapResponse);
    EXPECT_EQ(server.Requests().back().Body, Pattern(40000));
}

// ---------------------------------------------------------------------------
// GET of a document.

TEST(Get, AcceptsAnythingUsesTheDefaultAgentAndClosesItsConnection)
{
    // The handler fulfils this promise once it sees whether the client closed the connection.
    std::promise<bool> closedByClient;
    TRawHttpServer server([&](TRawConnection& c) {
        if (!c.ReadRequest())
            return;
        c.Write(TRawHttpServer::Response(200, "OK", "text/xml", "<definitions/>"));
        // Waits up to 10 seconds for the client to close the connection after the answer, and
        // reports whether it did.
        closedByClient.set_value(c.WaitForPeerClose(std::chrono::seconds(10)));
    });
    THTTPReqResp transport;
    // This agent is set to show that the GET ignores it and sends the default instead.
    transport.Agent = "Something else";
    const std::string location = server.Url("/sd/2001/BabelFishService.wsdl");

    EXPECT_EQ(Fetch(transport, location).Body, "<definitions/>");

    const TRecordedRequest request = server.LastRequest();
    EXPECT_EQ(request.Head.substr(0, request.Head.find("\r\n")), "GET /sd/2001/BabelFishService.wsdl HTTP/1.1");
    EXPECT_EQ(request.HeaderNames(), (std::vector<std::string>{"Host", "User-Agent", "Accept"}));
    EXPECT_EQ(request.Header("User-Agent"), "Borland SOAP 1.2");
    EXPECT_EQ(request.Header("Accept"), "*/*");
    auto closed = closedByClient.get_future();
    // The 20-second bound exceeds the handler's 10-second wait, so the future is ready unless the
    // handler never ran.
    ASSERT_EQ(closed.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_TRUE(closed.get());
}

// The GET uses a connection of its own and leaves the POST connection open, so the second POST
// reuses it and the server sees exactly two connections.
TEST(Get, LeavesTheCallsConnectionAlone)
{
    TTestHttpServer server;
    server.Script("/soap", TScriptedResponse::Xml(SoapResponse));
    server.Script("/doc.wsdl", TScriptedResponse::Xml("<definitions/>"));
    THTTPReqResp transport;
    Aim(transport, server.Url("/soap"));
    Post(transport);
    Fetch(transport, server.Url("/doc.wsdl"));
    Post(transport);
    EXPECT_EQ(server.AcceptedConnections(), 2);  // one for the calls, one for the fetch
}

// ---------------------------------------------------------------------------
// Credential demands from the server (401) or from a proxy (407).

struct TDemandRow {
    const char* Name;
    int Status;
    const char* Reason;
    // The request header that carries the answer to the demand.
    const char* AnswerHeader;
    // libcurl ties a connection to a proxy to the credentials it carries, so
    // the answer to a proxy goes on a new one.
    int Connections;
};

void PrintTo(const TDemandRow& row, std::ostream* out) { *out << row.Name; }

class CredentialDemand : public ::testing::TestWithParam<TDemandRow> {
protected:
    TTestHttpServer Server;
    THTTPReqResp Transport;
    std::vector<int> Prompts;

    void SetUp() override
    {
        // Status 407 makes the test server act as a proxy that demands credentials.
        const bool asProxy = GetParam().Status == 407;
        Server.Script("/soap", TScriptedResponse::Xml(SoapResponse));
        Server.DemandBasicAuth("/soap", "alice", "s3cret", asProxy);
        if (asProxy) {
            // The server plays the proxy; the endpoint behind it is never reached.
            Transport.Proxy = Server.Url("");
            // Port 9 is only the target named through the proxy; the proxy answers itself.
            Aim(Transport, "http://127.0.0.1:9/soap");
        } else {
            Aim(Transport, Server.Url("/soap"));
        }
    }

    // Answers each prompt with the next reply.
    void Answer(std::vector<std::optional<TCredentials>> replies)
    {
        // Prompt n gets replies[n - 1], and any prompt past the list gets std::nullopt, which
        // cancels the call. Prompts records the status of every prompt for the tests to check.
        Transport.OnCredentials = [this, replies](int status) {
            Prompts.push_back(status);
            return Prompts.size() <= replies.size() ? replies[Prompts.size() - 1] : std::nullopt;
        };
    }
};

// Expects one prompt and two requests: the first without the answer header and the second with the
// expected Basic value and the same body.
TEST_P(CredentialDemand, SuppliedCredentialsAreSentAndTheCallSucceeds)
{
    Answer({TCredentials{"alice", "s3cret"}});
    const TOutcome outcome = Post(Transport);
    EXPECT_EQ(outcome.ClassName, "") << outcome.Message;
    EXPECT_EQ(outcome.Body, SoapResponse);
    EXPECT_EQ(Prompts, std::vector<int>{GetParam().Status});
    const auto requests = Server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].HasHeader(GetParam().AnswerHeader));
    EXPECT_EQ(requests[1].Header(GetParam().AnswerHeader), "Basic YWxpY2U6czNjcmV0");
    EXPECT_EQ(requests[1].Body, SoapRequest);
    EXPECT_EQ(Server.AcceptedConnections(), GetParam().Connections);
}

// After the demand, the 40000-byte body is sent again from its start and arrives whole.
TEST_P(CredentialDemand, LargeBodyIsSentAgainWhole)
{
    Answer({TCredentials{"alice", "s3cret"}});
    EXPECT_EQ(Post(Transport, Pattern(40000)).Body, SoapResponse);
    EXPECT_TRUE(Server.LastRequest().Body == Pattern(40000));
}

// Wrong credentials bring the same status and a second prompt. Answering that prompt with
// std::nullopt aborts with EAbort, and nothing reaches the response stream.
TEST_P(CredentialDemand, WrongCredentialsPromptAgainUntilCancelled)
{
    Answer({TCredentials{"alice", "wrong"}, std::nullopt});
    const TOutcome outcome = Post(Transport);
    EXPECT_EQ(outcome.ClassName, "EAbort");
    EXPECT_EQ(outcome.Message, "Operation aborted");
    EXPECT_EQ(outcome.Body, "");
    EXPECT_EQ(Prompts, std::vector<int>(2, GetParam().Status));
}

// Without an OnCredentials handler, the demand fails like any other status. The message names the
// transport's URL, which through the proxy is the port-9 target.
TEST_P(CredentialDemand, WithoutAPromptTheStatusFails)
{
    const TOutcome outcome = Post(Transport);
    EXPECT_EQ(outcome.ClassName, "ESOAPHTTPException");
    EXPECT_EQ(outcome.Message, std::string(GetParam().Reason) + " (" + std::to_string(GetParam().Status) + ") - '" +
                                   Transport.URL + "'");
    EXPECT_EQ(outcome.Status, GetParam().Status);
}

TEST_P(CredentialDemand, GetAnswersTheDemandToo)
{
    Answer({TCredentials{"alice", "s3cret"}});
    // Without a proxy the document is fetched from the server directly; through the proxy, the
    // port-9 target is named.
    const std::string location = Transport.Proxy.empty() ? Server.Url("/soap") : "http://127.0.0.1:9/soap";
    EXPECT_EQ(Fetch(Transport, location).Body, SoapResponse);
    EXPECT_EQ(Server.LastRequest().Header(GetParam().AnswerHeader), "Basic YWxpY2U6czNjcmV0");
}

INSTANTIATE_TEST_SUITE_P(Transport, CredentialDemand,
                         ::testing::Values(TDemandRow{"Server", 401, "Unauthorized", "Authorization", 1},
                                           TDemandRow{"Proxy", 407, "Proxy Authentication Required",
                                                      "Proxy-Authorization", 2}),
                         ByName{});

// Preset UserName and Password answer the demand without any prompt.
TEST(Credentials, SetOnTheTransportAnswerTheServerWithoutAPrompt)
{
    TTestHttpServer server;
    server.Script("/soap", TScriptedResponse::Xml(SoapResponse));
    server.DemandBasicAuth("/soap", "alice", "s3cret");
    THTTPReqResp transport;
    Aim(transport, server.Url("/soap"));
    transport.UserName = "alice";
    transport.Password = "s3cret";
    EXPECT_EQ(Post(transport).Body, SoapResponse);
    EXPECT_EQ(server.LastRequest().Header("Authorization"), "Basic YWxpY2U6czNjcmV0");
}

// A host on the semicolon-separated bypass list is reached directly, although the proxy refuses
// connections. Once the list is cleared, the call goes to the proxy and fails to connect, and the
// message names the target URL.
TEST(Proxy, HostsOnTheBypassListAreReachedDirectly)
{
    TRefusingPort proxy;
    TTestHttpServer server;
    server.Script("/soap", TScriptedResponse::Xml(SoapResponse));
    THTTPReqResp transport;
    Aim(transport, server.Url("/soap"));
    transport.Proxy = proxy.Url("");
    transport.ProxyByPass = "localhost;127.0.0.1";
    EXPECT_EQ(Post(transport).Body, SoapResponse);

    transport.ProxyByPass.clear();
    EXPECT_EQ(Post(transport).Message, "Couldn't connect to server" + Replace(PostFailure, "{url}", transport.URL));
}

// ---------------------------------------------------------------------------
// Large responses.

TEST(LargeResponse, FiftyMegabytesArriveWhole)
{
    const std::string body = Pattern(50 * 1024 * 1024);
    TTestHttpServer server;
    server.Script("/soap", TScriptedResponse::Xml(body));
    THTTPReqResp transport;
    Aim(transport, server.Url("/soap"));
    // Copying such a body on the server can take a while on a busy machine.
    transport.StallTimeout = std::chrono::seconds(30);
    std::int64_t lastRead = 0, lastTotal = 0;
    // The last report must show the full size, both as the bytes read and as the total.
    transport.OnReceivingData = [&](std::int64_t read, std::int64_t total) {
        lastRead = read;
        lastTotal = total;
    };
    const TOutcome outcome = Post(transport);
    EXPECT_EQ(outcome.ClassName, "") << outcome.Message;
    // EXPECT_TRUE keeps a failure from printing 50 MiB twice.
    EXPECT_TRUE(outcome.Body == body);
    EXPECT_EQ(lastRead, static_cast<std::int64_t>(body.size()));
    EXPECT_EQ(lastTotal, static_cast<std::int64_t>(body.size()));
}

TEST(LargeResponse, ChunkedBodyArrivesWhole)
{
    // 20000 bytes in chunks of 5000 give four chunks, 20 ms apart. The gap is well under the
    // one-second stall timeout, so the body must be reassembled and not timed out.
    TScriptedResponse slow = TScriptedResponse::Xml(Pattern(20000));
    slow.Delivery = TScriptedResponse::TDelivery::Chunked;
    slow.ChunkSize = 5000;
    slow.ChunkDelay = std::chrono::milliseconds(20);
    TTestHttpServer server;
    server.Script("/soap", slow);
    THTTPReqResp transport;
    Aim(transport, server.Url("/soap"));
    EXPECT_EQ(Post(transport).Body, Pattern(20000));
}

} // namespace
