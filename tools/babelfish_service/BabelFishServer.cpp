/*
 * Serves the SOAP call and its service description through an embedded HTTP server whose
 * per-connection handling is replaced. The constructor maps ServiceLimits onto the HTTP layer,
 * installs a bounded worker queue, and routes GET of the description path and POST of the
 * endpoint. process_and_close_socket runs each accepted connection. An overflow run gets 503 at
 * once; otherwise the connection loops: wait for a request, serve it, and stop on close, on Stop,
 * or after a refusal that left body unread, which is then drained. ServeCall turns every failure
 * into a SOAP fault with status 500, and Stop wakes the waiting threads through an eventfd.
 */
#include "babelfish_service/BabelFishServer.h"

#include "babelfish_service/CallHeaders.h"
#include "babelfish_service/ConnectionStream.h"
#include "babelfish_service/ConnectionWorkers.h"
#include "babelfish_service/ServiceDescription.h"
#include "babelfish_service/SoapMessages.h"
#include "babelfish_service/SoapNames.h"
#include "base/Exception.h"
#include "base/Strings.h"

#include <algorithm>
#include <cerrno>
#include <libxml/parser.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace parlandor::babelfish {
namespace {

// Enough for any sane request line and headers on top of the body.
constexpr std::size_t HeaderAllowance = 64 * 1024;
// Requests served on one connection before it is closed; high, so clients
// keep their connection.
constexpr std::size_t KeepAliveRequests = 100000;
// After refusing a request whose body is still coming, how long and how much
// of it to read and drop so the client sees the answer rather than a reset.
constexpr auto DrainTime = std::chrono::seconds(2);
constexpr std::size_t DrainBytes = 8 * 1024 * 1024;

// Lives on the serving thread's stack for one connection. A handler sets it, and the connection
// loop reads it after the request returns.
struct ConnectionState {
    bool CloseAfterResponse = false;
};

// The connection the current thread serves (set by the connection loop).
thread_local ConnectionState* CurrentConnection = nullptr;

class CurrentConnectionScope {
public:
    // Handlers run on the thread that runs the connection loop, so CloseAfterResponse can reach
    // this connection's state through the pointer without a parameter.
    explicit CurrentConnectionScope(ConnectionState& state) { CurrentConnection = &state; }
    ~CurrentConnectionScope() { CurrentConnection = nullptr; }
    CurrentConnectionScope(const CurrentConnectionScope&) = delete;
    CurrentConnectionScope& operator=(const CurrentConnectionScope&) = delete;
};

// For a refusal that leaves part of the request unread: the connection cannot
// carry another request, so it ends after this answer.
void CloseAfterResponse(httplib::Response& response)
{
    // Outside a connection loop only the Connection header is set.
    if (CurrentConnection != nullptr)
        CurrentConnection->CloseAfterResponse = true;
    response.set_header("Connection", "close");
}

void SetFault(httplib::Response& response, const ESoapFault& fault)
{
    response.status = 500;
    response.set_content(FaultResponse(fault), std::string(XmlContentType));
}

// Route patterns are regular expressions, so metacharacters are backslash-escaped for an exact
// match. Example: "/a.wsdl" becomes "/a\.wsdl".
std::string LiteralPattern(std::string_view path)
{
    std::string pattern;
    for (char c : path) {
        if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

const char* StatusText(int status)
{
    // Statuses not listed here get the generic "Request failed".
    switch (status) {
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 417: return "Expectation Failed";
    default: return "Request failed";
    }
}

std::optional<std::string_view> HeaderOf(const httplib::Request& request, const char* name)
{
    auto it = request.headers.find(name);  // the header map compares names ignoring case
    if (it == request.headers.end())
        return std::nullopt;
    return std::string_view(it->second);
}

// As the HTTP layer decides it: only "chunked" itself, in any case.
bool IsChunked(const httplib::Request& request)
{
    auto encoding = HeaderOf(request, "Transfer-Encoding");
    // Compared after lower-casing: "Chunked" counts, but "gzip, chunked" does not.
    return encoding && AsciiLowerCase(*encoding) == "chunked";
}

} // namespace

BabelFishServer::BabelFishServer(std::shared_ptr<Translator> translator, ServiceLimits limits)
    : FTranslator(std::move(translator)), FLimits(limits), FStopEvent(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (!FStopEvent.IsValid())
        throw Exception("Cannot create an event: " + platform::SysErrorMessage(errno));
    xmlInitParser();  // once, before threads parse

    // Rounds milliseconds up to whole seconds, never below 1, because these setters take seconds.
    // Examples: 1500 ms gives 2 and 0 ms gives 1.
    auto seconds = [](std::chrono::milliseconds ms) {
        return static_cast<time_t>(std::max<long long>(1, (ms.count() + 999) / 1000));
    };
    set_tcp_nodelay(true);
    // Address reuse for quick restarts, but not the HTTP layer's default port
    // sharing: a second service on a taken port must fail, not split the traffic.
    set_socket_options([](socket_t socket) {
        int on = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    });
    set_keep_alive_max_count(KeepAliveRequests);
    set_keep_alive_timeout(seconds(FLimits.IdleTimeout));
    set_read_timeout(seconds(FLimits.ReadTimeout));
    set_write_timeout(seconds(FLimits.WriteTimeout));
    set_payload_max_length(FLimits.MaxBodyBytes);
    std::size_t maxConnections = FLimits.MaxConnections;
    // The HTTP layer takes ownership of the queue it asks for.
    new_task_queue = [maxConnections] { return new ConnectionWorkers(maxConnections); };

    Get(LiteralPattern(WsdlPath),
        [this](const httplib::Request& request, httplib::Response& response) { ServeDescription(request, response); });
    Post(LiteralPattern(EndpointPath),
         [this](const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& reader) {
             ServeCall(request, response, reader);
         });
    // Leaves alone any answer that already has a body or Content-Length. Otherwise a POST gets a
    // Client fault carrying the status text, so a 413 becomes the fault "Payload Too Large", and
    // other methods get the text as a plain line.
    set_error_handler([](const httplib::Request& request, httplib::Response& response) {
        if (!response.body.empty() || response.has_header("Content-Length"))
            return;  // a fault we wrote ourselves
        const char* text = StatusText(response.status);
        if (request.method == "POST")
            response.set_content(FaultResponse(ESoapFault(FaultCode::Client, text)), std::string(XmlContentType));
        else
            response.set_content(std::string(text) + "\n", "text/plain; charset=utf-8");
    });
    // Any exception escaping a handler becomes the same generic Server fault, so none of its
    // detail reaches the client.
    set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        SetFault(response, ESoapFault(FaultCode::Server, "Internal error"));
    });
}

BabelFishServer::~BabelFishServer()
{
    Stop();
}

int BabelFishServer::Bind(const std::string& address, int port)
{
    // Port 0 asks for any free port and returns the one chosen. An explicit port yields itself on
    // success or -1 on failure, and both failure results fall under bound <= 0.
    int bound = port == 0 ? bind_to_any_port(address) : (bind_to_port(address, port) ? port : -1);
    if (bound <= 0)
        throw Exception("Cannot listen on " + HostAndPort(address, port) + ": " +
                        platform::SysErrorMessage(errno));
    FAddress = address;
    FPort = bound;
    return bound;
}

void BabelFishServer::Run()
{
    // A Run after Stop does not start listening.
    if (!FStopping)
        listen_after_bind();
}

void BabelFishServer::Start()
{
    // Start returns once the server listens, once Stop has begun, or once Run has ended, for
    // example when listening failed, so the caller never waits forever. It checks every
    // millisecond.
    FThread = std::thread([this] {
        Run();
        FRunEnded = true;
    });
    while (!is_running() && !FStopping && !FRunEnded)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void BabelFishServer::Stop()
{
    // The flag is set first so every loop that checks it quits. Nothing reads the eventfd, so it
    // stays readable and wakes every present and later WaitForRequest poll. stop() ends the
    // listener, and join waits for Run to return.
    FStopping = true;
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(FStopEvent.Get(), &one, sizeof one);
    stop();
    if (FThread.joinable())
        FThread.join();
}

std::string BabelFishServer::DescriptionUrl() const
{
    return "http://" + HostAndPort(FAddress, FPort) + std::string(WsdlPath);
}

bool BabelFishServer::process_and_close_socket(socket_t socket)
{
    // Owns the socket, so it is closed on every return path.
    platform::FileHandle connection(socket);
    // A connection the worker queue marks as an overflow run is answered with 503 and never
    // served.
    if (ConnectionWorkers::IsOverflowRun()) {
        AnswerBusy(socket);
        return true;
    }
    int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

    ConnectionStream stream(socket, FLimits.WriteTimeout);
    ConnectionState state;
    CurrentConnectionScope scope(state);
    for (std::size_t served = 0; served < KeepAliveRequests; ++served) {
        // A request whose bytes are already buffered from the previous read is served without
        // polling.
        if (!stream.HasBufferedInput() && !WaitForRequest(socket))
            break;
        // Each request gets a fresh read deadline and a byte cap of the body limit plus
        // HeaderAllowance.
        stream.BeginRequest(Clock::now() + FLimits.ReadTimeout, FLimits.MaxBodyBytes + HeaderAllowance);
        bool closedByClient = false;
        // The flag is true only for the last request the loop allows on this connection.
        bool answered = process_request(stream, served + 1 == KeepAliveRequests, closedByClient, {});
        if (!answered || closedByClient || state.CloseAfterResponse)
            break;
    }
    // Draining happens only after a refusal that left part of a body unread.
    if (state.CloseAfterResponse)
        DrainBeforeClose(socket);
    return true;
}

bool BabelFishServer::WaitForRequest(int socket) const
{
    pollfd fds[2] = {{socket, POLLIN, 0}, {FStopEvent.Get(), POLLIN, 0}};
    auto deadline = Clock::now() + FLimits.IdleTimeout;
    for (;;) {
        // Rounded up so that 0.4 ms left still polls for 1 ms rather than 0. Each poll waits at
        // most 60 s, and the loop continues until the deadline.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || FStopping)
            return false;
        int ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(left, 60'000)));
        // EINTR repeats the loop; any other poll error ends the wait.
        if (ready < 0 && errno != EINTR)
            return false;
        // Stop is checked before data, so a stopping server takes no new request even when bytes
        // are waiting.
        if (fds[1].revents != 0)
            return false;
        if (fds[0].revents != 0)
            return true;
    }
}

void BabelFishServer::AnswerBusy(int socket) const
{
    std::string body = FaultResponse(
        ESoapFault(FaultCode::Server, "Server busy: too many connections, try again later"));
    // Written as raw bytes because no request has been read on this connection.
    std::string response = "HTTP/1.1 503 Service Unavailable\r\n"
                           "Content-Type: " + std::string(XmlContentType) + "\r\n"
                           "Content-Length: " + std::to_string(body.size()) + "\r\n"
                           "Connection: close\r\n\r\n" + body;
    // The accepting thread runs this: nothing here may wait.
    [[maybe_unused]] ssize_t sent = ::send(socket, response.data(), response.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(socket, SHUT_WR);
    // Only reads what has already arrived, non-blocking, and never waits for more.
    char scratch[4096];
    while (::recv(socket, scratch, sizeof scratch, MSG_DONTWAIT) > 0) {
    }
}

// Half-closes so the client receives the answer and then end of stream. It then reads and discards
// up to DrainBytes for up to DrainTime, stopping early on end of stream, an error, silence, or
// Stop.
void BabelFishServer::DrainBeforeClose(int socket) const
{
    ::shutdown(socket, SHUT_WR);
    auto deadline = Clock::now() + DrainTime;
    std::size_t drained = 0;
    char scratch[16384];
    while (drained < DrainBytes && !FStopping) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd fd{socket, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left)) <= 0)
            break;
        ssize_t n = ::recv(socket, scratch, sizeof scratch, MSG_DONTWAIT);
        if (n <= 0)
            break;
        drained += static_cast<std::size_t>(n);
    }
}

void BabelFishServer::ServeDescription(const httplib::Request& request, httplib::Response& response) const
{
    std::optional<std::string> host;
    // Uses the name the client reached the service by, so the endpoint in the description resolves
    // for that client. If there is no usable Host header it falls back to the bound address and
    // port.
    if (auto header = HeaderOf(request, "Host"))
        host = PlainHostHeader(*header);
    std::string endpoint = "http://" + host.value_or(HostAndPort(FAddress, FPort)) + std::string(EndpointPath);
    response.set_content(ServiceDescription(endpoint), std::string(XmlContentType));
}

void BabelFishServer::ServeCall(const httplib::Request& request, httplib::Response& response,
                                const httplib::ContentReader& reader)
{
    try {
        // The body is read before the header checks, so a header fault has consumed the whole
        // request and the connection can still carry the next one.
        std::string body = ReadCallBody(request, reader, response);
        CheckCallHeaders(HeaderOf(request, "Content-Type"), HeaderOf(request, "SOAPAction"));
        BabelFishCall call = ParseBabelFishRequest(body);
        std::string result =
            FTranslator->Translate(call.TranslationMode, call.SourceData, Clock::now() + FLimits.TranslateTimeout);
        response.status = 200;
        response.set_content(BabelFishResponse(result), std::string(XmlContentType));
    } catch (const ESoapFault& fault) {
        SetFault(response, fault);
    } catch (const std::exception&) {
        // Any other exception becomes a generic Server fault with no detail.
        SetFault(response, ESoapFault(FaultCode::Server, "Internal error"));
    }
}

std::string BabelFishServer::ReadCallBody(const httplib::Request& request, const httplib::ContentReader& reader,
                                          httplib::Response& response) const
{
    // Each refusal here leaves part of the body unread.
    auto refusal = [&response](const char* message) {
        CloseAfterResponse(response);
        return ESoapFault(FaultCode::Client, message);
    };
    std::string body;
    // A chunked body has no declared length; the limit is applied chunk by chunk in the reader
    // below.
    if (!IsChunked(request)) {
        auto length = HeaderOf(request, "Content-Length");
        if (!length)
            return body;  // a request without a length has no body
        // At most 19 decimal digits always fit in unsigned long long, so stoull cannot overflow.
        // Empty values, signs and spaces are refused.
        if (length->empty() || length->size() > 19 ||
            !std::all_of(length->begin(), length->end(), [](char c) { return c >= '0' && c <= '9'; }))
            throw refusal("Invalid Content-Length");
        unsigned long long declared = std::stoull(std::string(*length));
        if (declared > FLimits.MaxBodyBytes)
            throw refusal("Text too large");
        // The reserve is bounded by the limit check just above.
        body.reserve(static_cast<std::size_t>(declared));
    }
    bool tooLarge = false;
    bool complete = reader([&](const char* data, std::size_t size) {
        // Whole chunks only. Example: with MaxBodyBytes 100 and 60 bytes held, a 50-byte chunk
        // stops the read and triggers the refusal.
        tooLarge = body.size() + size > FLimits.MaxBodyBytes;
        if (!tooLarge)
            body.append(data, size);
        return !tooLarge;
    });
    if (tooLarge)
        throw refusal("Text too large");
    // The reader reports incomplete when the body ends early or cannot be read, and that unread
    // rest closes the connection too.
    if (!complete)
        throw refusal("Request body is incomplete");
    return body;
}

} // namespace parlandor::babelfish
