#pragma once
// What the service tests share: a service on 127.0.0.1 with a port of its
// own, a raw-socket HTTP client that sends exactly the bytes a test gives it,
// the client's call envelope, a reader for the service's answers, and the
// cold apertium run the warm pipelines are compared with.
#include "babelfish_service/BabelFishServer.h"
#include "babelfish_service/ServiceLimits.h"
#include "babelfish_service/Translator.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace parlandor::babelfish::test {

using namespace std::chrono_literals;

// A service started in-process on an ephemeral loopback port.
class RunningService {
public:
    explicit RunningService(std::shared_ptr<Translator> translator, ServiceLimits limits = {});
    ~RunningService();
    int Port() const { return FPort; }
    BabelFishServer& Server() { return *FServer; }

private:
    std::unique_ptr<BabelFishServer> FServer;
    int FPort = 0;
};

struct HttpResponse {
    int Status = 0;
    std::map<std::string, std::string> Headers;  // names in lower case
    std::string Body;
    std::string Header(const std::string& lowerName) const;
};

// One TCP connection to 127.0.0.1, byte for byte.
class RawClient {
public:
    explicit RawClient(int port);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // False when the peer no longer takes data.
    bool Send(std::string_view bytes);
    // The next response (Content-Length framed), or nothing when the
    // connection ends or the time runs out first.
    std::optional<HttpResponse> ReadResponse(std::chrono::milliseconds timeout = 30s);
    // True when the service closes the connection within the time.
    bool ClosedByPeer(std::chrono::milliseconds timeout);

private:
    enum class Received { Data, End, Nothing };
    Received Receive(std::chrono::steady_clock::time_point deadline);
    bool Fill(std::chrono::steady_clock::time_point deadline);

    int FSocket = -1;
    std::string FReceived;
};

// The client's request envelope for a call, text escaped as its XML writer does.
std::string CallBody(std::string_view mode, std::string_view text);

struct RequestHeaders {
    std::string SoapAction = "\"urn:xmethodsBabelFish#BabelFish\"";
    std::string ContentType = "text/xml";
    std::string Extra;  // further header lines, each ending in CRLF
};
// A whole POST to the endpoint with a Content-Length for the body.
std::string CallRequest(int port, std::string_view body, const RequestHeaders& headers = {});
// A GET of a path.
std::string GetRequest(std::string_view path, std::string_view host);

// The service's answer read as the client would read it.
struct SoapAnswer {
    int Status = 0;
    bool IsFault = false;
    std::string FaultCode;
    std::string FaultString;
    std::string Result;
    std::string ContentType;
};
SoapAnswer ReadAnswer(const HttpResponse& response);

// A call on a fresh connection.
SoapAnswer Call(int port, std::string_view mode, std::string_view text);
// Any request bytes on a fresh connection; fails the test when no response comes.
SoapAnswer Exchange(int port, std::string_view request);

// Empty when the Apertium data for these modes is installed, else what to install.
std::string MissingApertium(std::span<const std::string_view> apertiumModes);
// What apertium gives when started afresh for each mode in turn, text to text.
std::string ColdApertium(std::span<const std::string_view> apertiumModes, std::string_view text);

} // namespace parlandor::babelfish::test
