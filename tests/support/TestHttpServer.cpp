/*
 * Runs a cpp-httplib server on a loopback port of its own and sends every request of six methods
 * to TImpl::Handle, on a pool of eight worker threads that counts each accepted connection. Handle
 * records the request under Lock, looks up the route for its path, checks any Basic credentials,
 * then asks the route's responder for a TScriptedResponse. Deliver turns that response into a
 * status, headers and a body provider. Script and DemandBasicAuth both go through Update, which
 * swaps in a changed copy of a route, so requests already in flight keep the route they took. The
 * destructor sets Stopping before it stops the server, which releases delays and stalled or
 * endless bodies so that the listener thread can be joined.
 */
#include "TestHttpServer.h"

#include "SelfSignedCertificate.h"
#include "base/ManualResetEvent.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace parlandor::test {

namespace {

// Size of the worker pool that TCountingPool gives cpp-httplib for accepted connections.
constexpr std::size_t ServerThreads = 8;
// Seconds an idle kept-alive connection stays open before cpp-httplib closes it.
constexpr time_t KeepAliveSeconds = 2;
// Clients under test may reuse one connection for as long as they like.
constexpr std::size_t KeepAliveRequests = 1000000;
// Bodies up to this size go out through one set_content. Larger ones are written at most this many
// bytes per provider call; e.g. 200000 bytes go as 65536, 65536, 65536 and 3392.
constexpr std::size_t WholePiece = 65536;

// Standard Base64 with '=' padding: each full group of 3 bytes becomes 4 digits, and a tail of 1
// or 2 bytes becomes 4 characters ending in two or one '='. E.g. 5 bytes give 4 + 4 = 8
// characters, and empty input gives an empty string.
std::string Base64(std::string_view bytes)
{
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // The i + 2 test stops before a group that would run past the end, which leaves 0, 1 or 2
    // bytes for the tail.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += {digits[v >> 18], digits[(v >> 12) & 63], digits[(v >> 6) & 63], digits[v & 63]};
    }
    // With one leftover byte only two digits carry data; with two leftover bytes, three do.
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2)
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += {digits[v >> 18], digits[(v >> 12) & 63], rest == 2 ? digits[(v >> 6) & 63] : '=', '='};
    }
    return out;
}

// cpp-httplib's pool, counting the connections handed to it.
class TCountingPool : public httplib::ThreadPool {
public:
    TCountingPool(std::size_t threads, std::atomic<int>& accepted) : ThreadPool(threads), FAccepted(accepted) {}
    // Counts the connection when it is queued, before a worker takes it, so AcceptedConnections
    // counts connections rather than requests.
    void enqueue(std::function<void()> connection) override
    {
        ++FAccepted;
        ThreadPool::enqueue(std::move(connection));
    }

private:
    std::atomic<int>& FAccepted;
};

// cpp-httplib puts the address and port of both ends among the request headers; these names are
// dropped so they do not appear in the recorded headers.
bool IsAddressPseudoHeader(const std::string& name)
{
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

// The whole Authorization or Proxy-Authorization value a route demands, compared byte for byte.
struct TAuthDemand {
    std::string Expected;  // "Basic ..."
    bool AsProxy = false;
};

// Either part may be empty, because Script and DemandBasicAuth each set only their own part.
struct TRoute {
    TTestHttpServer::TResponder Responder;
    std::optional<TAuthDemand> Auth;
};

// Also used when a route exists only because credentials were demanded and no responder has been
// set.
void AnswerNoScript(httplib::Response& response, const std::string& path)
{
    response.status = 404;
    response.set_content("no script for " + path, "text/plain");
}

} // namespace

TScriptedResponse TScriptedResponse::Xml(std::string body, int status)
{
    TScriptedResponse response;
    response.Body = std::move(body);
    response.Status = status;
    return response;
}

TScriptedResponse TScriptedResponse::Text(std::string body, int status, std::string contentType)
{
    TScriptedResponse response;
    response.Body = std::move(body);
    response.Status = status;
    response.ContentType = std::move(contentType);
    return response;
}

struct TTestHttpServer::TImpl {
    explicit TImpl(TScheme scheme) : Scheme(scheme), Server(NewServer(scheme)) {}
    static std::unique_ptr<httplib::Server> NewServer(TScheme scheme);

    TScheme Scheme;
    std::unique_ptr<httplib::Server> Server;
    std::thread Listener;
    int Port = 0;
    std::atomic<int> Accepted{0};
    TManualResetEvent Stopping;

    mutable std::mutex Lock;
    // Routes are replaced, never changed, so a request can hold one unlocked.
    std::map<std::string, std::shared_ptr<const TRoute>> Routes;
    // Every request in arrival order, including those answered 404 or refused for credentials.
    std::vector<TRecordedRequest> Requests;

    void Handle(const httplib::Request& request, httplib::Response& response);
    void Deliver(TScriptedResponse script, httplib::Response& response);
    void Update(const std::string& path, const std::function<void(TRoute&)>& change);
};

std::unique_ptr<httplib::Server> TTestHttpServer::TImpl::NewServer(TScheme scheme)
{
    if (scheme == TScheme::Http)
        return std::make_unique<httplib::Server>();
    // The TLS context keeps references of its own to the key and certificate.
    const TSelfSignedCertificate certificate;
    return std::make_unique<httplib::SSLServer>(certificate.Certificate(), certificate.Key());
}

void TTestHttpServer::TImpl::Handle(const httplib::Request& request, httplib::Response& response)
{
    // The record is built before the lock is taken, so only the push and the lookup run under it.
    TRecordedRequest record;
    record.Method = request.method;
    record.Target = request.target;
    record.Path = PathOfTarget(request.target);
    for (const auto& [name, value] : request.headers)
        if (!IsAddressPseudoHeader(name))
            record.Headers.emplace_back(name, value);
    record.Body = request.body;

    // Copying the shared pointer keeps the route alive after the lock is released, even if Script
    // replaces it meanwhile.
    std::shared_ptr<const TRoute> route;
    {
        std::lock_guard guard(Lock);
        Requests.push_back(record);
        if (auto found = Routes.find(record.Path); found != Routes.end())
            route = found->second;
    }
    // Unscripted paths get 404 without any credential check.
    if (!route)
        return AnswerNoScript(response, record.Path);
    // Credentials are checked before the responder runs, so a refused request never reaches the
    // script.
    if (route->Auth) {
        const auto& auth = *route->Auth;
        if (record.Header(auth.AsProxy ? "Proxy-Authorization" : "Authorization") != auth.Expected) {
            response.status = auth.AsProxy ? 407 : 401;
            response.set_header(auth.AsProxy ? "Proxy-Authenticate" : "WWW-Authenticate", "Basic realm=\"test\"");
            response.set_content("credentials required", "text/plain");
            return;
        }
    }
    // A route made only by DemandBasicAuth has no responder, so correct credentials still get 404
    // there.
    if (!route->Responder)
        return AnswerNoScript(response, record.Path);
    // The responder runs on a worker thread without Lock held, so it may call Requests or Script
    // on the server.
    Deliver(route->Responder(record), response);
}

// Copy-on-write: the current route, or an empty one for a new path, is copied, changed and stored
// back under Lock. This way Script keeps an earlier auth demand and DemandBasicAuth keeps an
// earlier responder.
void TTestHttpServer::TImpl::Update(const std::string& path, const std::function<void(TRoute&)>& change)
{
    std::lock_guard guard(Lock);
    auto& slot = Routes[path];
    auto route = slot ? std::make_shared<TRoute>(*slot) : std::make_shared<TRoute>();
    change(*route);
    slot = std::move(route);
}

void TTestHttpServer::TImpl::Deliver(TScriptedResponse script, httplib::Response& response)
{
    // WaitFor returns true when Stopping is set during the delay; the response is then left
    // unfilled.
    if (script.Delay.count() > 0 && Stopping.WaitFor(script.Delay))
        return;  // stopping: no answer
    response.status = script.Status;
    for (const auto& [name, value] : script.Headers)
        response.set_header(name, value);

    using TDelivery = TScriptedResponse::TDelivery;
    // The providers run after Handle has returned, while cpp-httplib writes the body, so they hold
    // this shared copy.
    const auto shared = std::make_shared<const TScriptedResponse>(std::move(script));
    TManualResetEvent& stopping = Stopping;
    switch (shared->Delivery) {
    case TDelivery::Whole:
        if (shared->Body.size() <= WholePiece) {
            response.set_content(shared->Body, shared->ContentType);
            break;
        }
        // Large bodies go from our copy, in pieces, rather than through a
        // copy of cpp-httplib's own.
        response.set_content_provider(
            shared->Body.size(), shared->ContentType,
            [shared](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                // cpp-httplib calls again from the advanced offset until the announced size has
                // been written.
                return sink.write(shared->Body.data() + offset, std::min(length, WholePiece));
            });
        break;
    case TDelivery::DropAfter:
    case TDelivery::StallAfter:
        response.set_content_provider(
            shared->Body.size(), shared->ContentType,
            [shared, &stopping](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                // Content-Length announces the whole body, but only the first cut bytes are sent.
                // E.g. a 1000-byte body with CutAfter 300 sends 300 bytes and leaves 700 missing;
                // a CutAfter past the end sends everything.
                const std::size_t cut = std::min(shared->CutAfter, shared->Body.size());
                if (offset < cut) {
                    const std::size_t piece = std::min(length, cut - offset);
                    return sink.write(shared->Body.data() + offset, piece);
                }
                // StallAfter keeps the connection open and silent until the server is destroyed;
                // DropAfter returns false at once.
                if (shared->Delivery == TDelivery::StallAfter)
                    stopping.WaitFor();
                return false;  // cpp-httplib closes the connection
            });
        break;
    case TDelivery::Chunked:
    case TDelivery::EndlessChunked:
        response.set_chunked_content_provider(
            shared->ContentType, [shared, &stopping](std::size_t offset, httplib::DataSink& sink) {
                // Past the end, a normal chunked body sends its last chunk, while EndlessChunked
                // waits for Stopping and then fails. An empty body reaches this branch on the
                // first call.
                if (offset >= shared->Body.size()) {
                    if (shared->Delivery == TDelivery::EndlessChunked) {
                        stopping.WaitFor();
                        return false;
                    }
                    sink.done();
                    return true;
                }
                // There is no delay before the first chunk, and a delay cut short by Stopping ends
                // the body.
                if (offset > 0 && shared->ChunkDelay.count() > 0 && stopping.WaitFor(shared->ChunkDelay))
                    return false;
                // A ChunkSize of 0 counts as 1, so the offset always advances; e.g. 10000 bytes
                // with ChunkSize 4096 go out as 4096, 4096 and 1808.
                const std::size_t piece = std::min(std::max<std::size_t>(shared->ChunkSize, 1), shared->Body.size() - offset);
                return sink.write(shared->Body.data() + offset, piece);
            });
        break;
    }
}

TTestHttpServer::TTestHttpServer(TScheme scheme) : FImpl(std::make_unique<TImpl>(scheme))
{
    TImpl& impl = *FImpl;
    httplib::Server& server = *impl.Server;
    // is_valid is false when the TLS server could not set up its context.
    if (!server.is_valid())
        throw std::runtime_error("test server: no TLS context");
    // cpp-httplib gets a counting pool from this factory instead of its own, so every accepted
    // connection raises Accepted.
    server.new_task_queue = [&impl] { return new TCountingPool(ServerThreads, impl.Accepted); };
    server.set_tcp_nodelay(true);
    // The huge request count lets a client reuse one connection; only the idle time-out closes it.
    server.set_keep_alive_max_count(KeepAliveRequests);
    server.set_keep_alive_timeout(KeepAliveSeconds);
    const auto handler = [&impl](const httplib::Request& request, httplib::Response& response) {
        impl.Handle(request, response);
    };
    // One regex for all paths sends every request of these six methods to Handle, which looks the
    // path up itself.
    const std::string any = ".*";
    server.Get(any, handler);
    server.Post(any, handler);
    server.Put(any, handler);
    server.Patch(any, handler);
    server.Delete(any, handler);
    server.Options(any, handler);

    // Binds a port the system picks, so each server gets one of its own.
    impl.Port = server.bind_to_any_port("127.0.0.1");
    if (impl.Port <= 0)
        throw std::runtime_error("test server: cannot listen on 127.0.0.1");
    impl.Listener = std::thread([&server] { server.listen_after_bind(); });
    // stop() is only heard once the accept loop runs.
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The order of these steps matters. Stopping goes first because it releases delayed, stalled and
// endless responses that would otherwise keep their workers busy. stop then ends the accept loop,
// and join waits for listen_after_bind to return.
TTestHttpServer::~TTestHttpServer()
{
    FImpl->Stopping.SetEvent();
    FImpl->Server->stop();
    FImpl->Listener.join();
}

int TTestHttpServer::Port() const { return FImpl->Port; }

std::string TTestHttpServer::Url(const std::string& path) const
{
    const char* scheme = FImpl->Scheme == TScheme::Http ? "http" : "https";
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(FImpl->Port) + path;
}

void TTestHttpServer::Script(const std::string& path, TScriptedResponse response)
{
    // One shared copy is kept, and each request gets a fresh copy of it, because Deliver consumes
    // the script it is given.
    auto shared = std::make_shared<const TScriptedResponse>(std::move(response));
    Script(path, [shared](const TRecordedRequest&) { return *shared; });
}

void TTestHttpServer::Script(const std::string& path, TResponder responder)
{
    FImpl->Update(path, [&](TRoute& route) { route.Responder = std::move(responder); });
}

void TTestHttpServer::DemandBasicAuth(const std::string& path, std::string userName, std::string password, bool asProxy)
{
    // E.g. user "u" and password "p" turn the 3 bytes of "u:p" into 4 Base64 digits after "Basic
    // ".
    const TAuthDemand demand{"Basic " + Base64(userName + ":" + password), asProxy};
    FImpl->Update(path, [&](TRoute& route) { route.Auth = demand; });
}

std::vector<TRecordedRequest> TTestHttpServer::Requests() const
{
    std::lock_guard guard(FImpl->Lock);
    return FImpl->Requests;
}

TRecordedRequest TTestHttpServer::LastRequest() const
{
    std::lock_guard guard(FImpl->Lock);
    return FImpl->Requests.empty() ? TRecordedRequest{} : FImpl->Requests.back();
}

int TTestHttpServer::AcceptedConnections() const { return FImpl->Accepted.load(); }

} // namespace parlandor::test
