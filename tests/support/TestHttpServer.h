#pragma once
// An HTTP/1.1 server for client tests, on 127.0.0.1 with a port of its own
// (so tests run in parallel), built on cpp-httplib. Each path is scripted:
// status, content type, body, extra headers, a delay, and how the body goes
// out (whole, chunked and slow, cut short by a dropped connection, stalled,
// or never ending). A path can also demand Basic credentials (401, or 407 as
// a proxy). Every request is recorded; accepted connections are counted, so
// tests can see whether a client kept its connection.
//
//     TTestHttpServer server;
//     server.Script("/soap", TScriptedResponse::Xml("<Envelope/>"));
//     client.Post(server.Url("/soap"), ...);
//     EXPECT_EQ(server.LastRequest().Header("SOAPAction"), "\"urn:x#y\"");
//
// Limits of cpp-httplib: the reason phrase is the standard one for the
// status, a body always has a Content-Type (text/plain when none is given),
// and recorded headers come ordered by name, not as sent. Where a test needs
// the bytes themselves, TRawHttpServer gives them.
//
// Requests to a path without a script get 404 "Not Found". Requests sent to
// the server as a proxy (absolute URL as target) are matched by the URL's
// path. The server stops when destroyed; held or stalled responses end then.
// Destroy clients before the server: a connection a client keeps open holds
// the server's shutdown for up to the keep-alive time-out (2 s).
#include "RecordedRequest.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace parlandor::test {

struct TScriptedResponse {
    enum class TDelivery {
        Whole,           // Content-Length, then the body
        Chunked,         // chunked: pieces of ChunkSize bytes, ChunkDelay before each but the first
        DropAfter,       // Content-Length of the whole body, CutAfter bytes, then the connection closes
        StallAfter,      // Content-Length of the whole body, CutAfter bytes, then silence
        EndlessChunked,  // chunked: the body, then silence; the last chunk never comes
    };

    int Status = 200;
    std::string ContentType = "text/xml; charset=utf-8";
    std::string Body;
    THeaderList Headers;  // added to the response
    std::chrono::milliseconds Delay{0};  // before the status line
    TDelivery Delivery = TDelivery::Whole;
    std::size_t CutAfter = 0;
    std::size_t ChunkSize = 4096;
    std::chrono::milliseconds ChunkDelay{0};

    static TScriptedResponse Xml(std::string body, int status = 200);
    static TScriptedResponse Text(std::string body, int status, std::string contentType = "text/plain");
};

class TTestHttpServer {
public:
    using TResponder = std::function<TScriptedResponse(const TRecordedRequest&)>;

    enum class TScheme {
        Http,
        HttpsSelfSigned,  // TLS with a certificate no client trusts
    };

    explicit TTestHttpServer(TScheme scheme = TScheme::Http);
    ~TTestHttpServer();
    TTestHttpServer(const TTestHttpServer&) = delete;
    TTestHttpServer& operator=(const TTestHttpServer&) = delete;

    int Port() const;
    // "http://127.0.0.1:<port>" (or https) followed by path.
    std::string Url(const std::string& path) const;

    // Every request to path, whatever its method, gets this response.
    // Replaces the path's earlier script; may be called while clients run.
    void Script(const std::string& path, TScriptedResponse response);
    // The response is computed for each request (runs on a server thread).
    void Script(const std::string& path, TResponder responder);
    // Requests to path without these Basic credentials get 401 with
    // WWW-Authenticate (asProxy: 407 with Proxy-Authenticate, checking
    // Proxy-Authorization); the others get the script.
    void DemandBasicAuth(const std::string& path, std::string userName, std::string password, bool asProxy = false);

    std::vector<TRecordedRequest> Requests() const;
    // The last request received; an empty record when there is none.
    TRecordedRequest LastRequest() const;
    int AcceptedConnections() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

} // namespace parlandor::test
