/*
 * Runs a raw HTTP test server on the loopback address: the constructor binds an ephemeral port,
 * listens, and starts an accept thread that gives each connection a slot holding its socket and a
 * worker thread running the handler. A connection reads through one buffer that Fill grows and the
 * parsers consume from the front, so any bytes past one request stay for the next. Complete
 * requests are recorded in the server under its lock. The destructor sets the stopping event
 * before shutting sockets down, so threads woken by the shutdowns see it and end instead of
 * retrying.
 */
#include "RawHttpServer.h"

#include "SendAll.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <stdexcept>

namespace parlandor::test {

namespace {

std::string_view Trim(std::string_view text)
{
    // Strips spaces and tabs at both ends and a carriage return at the end, so a header value
    // keeps no line-ending byte.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Request line and headers of a head that ends with the blank line.
void ParseHead(TRecordedRequest& request)
{
    // Walks the head one CRLF-ended line at a time and stops at the first empty line. For example,
    // "POST /soap?x=1 HTTP/1.1" gives Method "POST", Target "/soap?x=1" and Path "/soap".
    std::string_view rest(request.Head);
    bool first = true;
    while (!rest.empty()) {
        const auto end = rest.find("\r\n");
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
        if (line.empty())
            break;
        if (first) {
            first = false;
            const auto afterMethod = line.find(' ');
            const auto afterTarget = line.find(' ', afterMethod + 1);
            request.Method = std::string(line.substr(0, afterMethod));
            if (afterMethod != std::string_view::npos)
                request.Target = std::string(line.substr(afterMethod + 1, afterTarget - afterMethod - 1));
            continue;
        }
        // Header names keep their case and order, and repeated headers are all kept; lines without
        // a colon are ignored.
        if (const auto colon = line.find(':'); colon != std::string_view::npos)
            request.Headers.emplace_back(std::string(line.substr(0, colon)), std::string(Trim(line.substr(colon + 1))));
    }
    request.Path = PathOfTarget(request.Target);
}

sockaddr_in LoopbackAddress(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// A TCP socket bound to an ephemeral loopback port; returns the port.
int BindLoopback(platform::FileHandle& socket)
{
    // Binding to port 0 lets the system choose a free port, which getsockname then reads back; any
    // failure throws with the system's error text.
    socket = platform::FileHandle(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address = LoopbackAddress(0);
    socklen_t length = sizeof address;
    if (!socket.IsValid() || ::bind(socket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(socket.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error(std::string("raw test server: ") + std::strerror(errno));
    return ntohs(address.sin_port);
}

std::string LoopbackUrl(int port, const std::string& path)
{
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

} // namespace

// --- TRawConnection ---------------------------------------------------------

bool TRawConnection::Fill()
{
    // Returns after the first successful recv, so callers loop until enough bytes are buffered. A
    // return of 0 (peer closed, or a shutdown by the server) or any error other than EINTR ends
    // the stream.
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::recv(FFd, chunk, sizeof chunk, 0);
        if (got > 0) {
            FBuffer.append(chunk, static_cast<std::size_t>(got));
            return true;
        }
        if (got < 0 && errno == EINTR)
            continue;
        return false;
    }
}

bool TRawConnection::ReadUntil(std::string_view delimiter, std::size_t& end)
{
    for (;;) {
        // The search starts at the front of the buffer each time, so the delimiter is found even
        // when it was split across two recv calls.
        if (const auto found = FBuffer.find(delimiter); found != std::string::npos) {
            end = found + delimiter.size();
            return true;
        }
        if (!Fill())
            return false;
    }
}

bool TRawConnection::ReadCount(std::size_t count)
{
    while (FBuffer.size() < count)
        if (!Fill())
            return false;
    return true;
}

std::optional<std::string> TRawConnection::ReadChunkedBody()
{
    std::string body;
    for (;;) {
        std::size_t end = 0;
        if (!ReadUntil("\r\n", end))
            return std::nullopt;
        std::size_t size = 0;
        // Parses the hexadecimal size at the start of the buffer and stops at the first non-hex
        // character, so a chunk extension after the size is ignored. For example, "1a\r\n" gives
        // size 26 and end 4; a line that does not start with a hex digit fails the body.
        const auto parsed = std::from_chars(FBuffer.data(), FBuffer.data() + end, size, 16);
        if (parsed.ec != std::errc())
            return std::nullopt;
        FBuffer.erase(0, end);
        if (size == 0) {
            // Trailer lines, up to the blank one.
            do {
                if (!ReadUntil("\r\n", end))
                    return std::nullopt;
                FBuffer.erase(0, end);
            } while (end > 2);
            return body;
        }
        // Waits for the chunk data and its trailing CRLF, then keeps the data and drops the CRLF.
        if (!ReadCount(size + 2))
            return std::nullopt;
        body.append(FBuffer, 0, size);
        FBuffer.erase(0, size + 2);
    }
}

std::optional<TRecordedRequest> TRawConnection::ReadRequest()
{
    std::size_t headEnd = 0;
    if (!ReadUntil("\r\n\r\n", headEnd))
        return std::nullopt;
    TRecordedRequest request;
    // Head keeps the blank line; anything after it stays in the buffer as the start of the body or
    // of a following request.
    request.Head = FBuffer.substr(0, headEnd);
    FBuffer.erase(0, headEnd);
    ParseHead(request);

    // Chunked encoding is preferred when both headers are present; the comparison is exact and
    // case-sensitive. With neither header the body is empty. Only a request read in full is
    // recorded.
    if (request.Header("Transfer-Encoding") == "chunked") {
        auto body = ReadChunkedBody();
        if (!body)
            return std::nullopt;
        request.Body = std::move(*body);
    } else if (request.HasHeader("Content-Length")) {
        const std::string text = request.Header("Content-Length");
        std::size_t length = 0;
        if (std::from_chars(text.data(), text.data() + text.size(), length).ec != std::errc() || !ReadCount(length))
            return std::nullopt;
        request.Body = FBuffer.substr(0, length);
        FBuffer.erase(0, length);
    }
    FServer.Record(request);
    return request;
}

bool TRawConnection::Write(std::string_view bytes)
{
    return test_support::SendAll(FFd, bytes);
}

void TRawConnection::HoldUntilStopped() { FServer.FStopping.WaitFor(); }

bool TRawConnection::WaitForPeerClose(std::chrono::milliseconds timeout)
{
    // A fixed deadline lets a poll cut short by EINTR or by arriving data resume with only the
    // time that remains.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd watch{FFd, POLLIN, 0};
        const int ready = ::poll(&watch, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        // Data from the peer is appended and the wait goes on. End of stream means the peer closed
        // unless the server is stopping, because its shutdown also ends the stream.
        if (!Fill())
            return !FServer.FStopping.IsSet();  // a stopping server ends reads itself
    }
}

// shutdown rather than close, because the slot owns the descriptor and closes it when the server
// is destroyed.
void TRawConnection::Close() { ::shutdown(FFd, SHUT_RDWR); }

// --- TRawHttpServer ---------------------------------------------------------

TRawHttpServer::TRawHttpServer(THandler handler) : FHandler(std::move(handler))
{
    FPort = BindLoopback(FListener);
    if (::listen(FListener.Get(), 64) != 0)
        throw std::runtime_error(std::string("raw test server: ") + std::strerror(errno));
    FAcceptor = std::thread([this] { AcceptLoop(); });
}

TRawHttpServer::~TRawHttpServer()
{
    // The event is set before the shutdowns, so the accept loop and WaitForPeerClose treat the
    // errors that follow as a stop.
    FStopping.SetEvent();
    ::shutdown(FListener.Get(), SHUT_RDWR);  // wakes accept()
    // The acceptor is joined before the slots are touched, so no slot can be added while they are
    // shut down.
    FAcceptor.join();
    {
        std::lock_guard guard(FLock);
        for (auto& slot : FSlots)
            ::shutdown(slot.Socket.Get(), SHUT_RDWR);  // wakes blocked reads and writes
    }
    // Workers are joined outside the lock because they take it themselves in Record; holding it
    // here while joining could deadlock.
    for (auto& slot : FSlots)
        if (slot.Worker.joinable())
            slot.Worker.join();
}

void TRawHttpServer::AcceptLoop()
{
    for (;;) {
        const int fd = ::accept4(FListener.Get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // EINTR and ECONNABORTED are retried only while the server runs; any other error, or
            // any error once stopping, ends the loop.
            if (!FStopping.IsSet() && (errno == EINTR || errno == ECONNABORTED))
                continue;
            return;
        }
        std::lock_guard guard(FLock);
        // The slot takes the descriptor before the stopping check, so a connection accepted during
        // shutdown is still closed when the server is destroyed.
        TSlot& slot = FSlots.emplace_back();
        slot.Socket = platform::FileHandle(fd);
        if (FStopping.IsSet())
            return;
        ++FAccepted;
        slot.Worker = std::thread([this, fd] {
            TRawConnection connection(*this, fd);
            try {
                // Handler exceptions are swallowed so that one failing connection does not end the
                // test process; Close then makes the client see end of stream.
                FHandler(connection);
            } catch (...) {
                // a test handler's failure shows in the test through the client
            }
            connection.Close();
        });
    }
}

void TRawHttpServer::Record(const TRecordedRequest& request)
{
    std::lock_guard guard(FLock);
    FRequests.push_back(request);
}

std::string TRawHttpServer::Url(const std::string& path) const { return LoopbackUrl(FPort, path); }

std::vector<TRecordedRequest> TRawHttpServer::Requests() const
{
    std::lock_guard guard(FLock);
    return FRequests;
}

TRecordedRequest TRawHttpServer::LastRequest() const
{
    std::lock_guard guard(FLock);
    // A copy is returned so callers don't hold references into a vector that worker threads keep
    // appending to.
    return FRequests.empty() ? TRecordedRequest{} : FRequests.back();
}

TRawHttpServer::THandler TRawHttpServer::Serve(TResponder responder)
{
    // Answers each request on the connection in turn and stops when the peer closes, a request is
    // cut short, or a write fails.
    return [responder = std::move(responder)](TRawConnection& connection) {
        while (auto request = connection.ReadRequest())
            if (!connection.Write(responder(*request)))
                return;
    };
}

std::string TRawHttpServer::Response(int status, std::string_view reason, std::string_view contentType,
                                     std::string_view body, const THeaderList& extra)
{
    // Content-Length is always computed from the body, and extra headers come after it, so a test
    // can add a second, conflicting length. For example, 503 with reason "Gone Fishing" starts
    // "HTTP/1.1 503 Gone Fishing\r\n".
    std::string response = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
    if (!contentType.empty())
        response += "Content-Type: " + std::string(contentType) + "\r\n";
    response += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    for (const auto& [name, value] : extra)
        response += name + ": " + value + "\r\n";
    response += "\r\n";
    response += body;
    return response;
}

// --- TRefusingPort ----------------------------------------------------------

TRefusingPort::TRefusingPort() { FPort = BindLoopback(FSocket); }

// The socket is bound but never listened on, so connecting to this URL is refused.
std::string TRefusingPort::Url(const std::string& path) const { return LoopbackUrl(FPort, path); }

} // namespace parlandor::test
