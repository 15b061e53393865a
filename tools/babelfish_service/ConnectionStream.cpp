/*
 * Gives the HTTP layer a stream over one socket, with every wait done through poll. Reads pass
 * through a 4096-byte buffer and are refused once the deadline or the byte allowance set by
 * BeginRequest runs out. The constructor sets the deadline to now and the allowance to zero, so
 * nothing is read before the first BeginRequest. Writes loop until all bytes are sent, or until
 * the socket stays unwritable for the write timeout.
 */
#include "babelfish_service/ConnectionStream.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace parlandor::babelfish {
namespace {

// Fills ip and port only for IPv4 and IPv6. For any other family, ip becomes empty and port keeps
// its old value.
void AddressOf(const sockaddr_storage& address, std::string& ip, int& port)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

} // namespace

ConnectionStream::ConnectionStream(int socket, std::chrono::milliseconds writeTimeout)
    : FSocket(socket), FWriteTimeout(writeTimeout), FReadDeadline(Clock::now())
{
}

void ConnectionStream::BeginRequest(Clock::time_point deadline, std::size_t maxBytes)
{
    FReadDeadline = deadline;
    FReadAllowance = maxBytes;
}

bool ConnectionStream::WaitFor(short events, Clock::time_point until) const
{
    for (;;) {
        // The time left is rounded up, so 0.4 ms left still polls for 1 ms rather than giving up
        // early.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd fd{FSocket, events, 0};
        // Each poll waits at most 60 s. After a timeout or EINTR the loop works out the time left
        // again, so only the overall deadline ends the wait.
        int ready = ::poll(&fd, 1, static_cast<int>(std::min<long long>(left, 60'000)));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

bool ConnectionStream::is_readable() const
{
    // Bytes already buffered make the stream readable without waiting, even after the deadline has
    // passed.
    return HasBufferedInput() || WaitFor(POLLIN, FReadDeadline);
}

bool ConnectionStream::is_writable() const
{
    return WaitFor(POLLOUT, Clock::now() + FWriteTimeout);
}

ssize_t ConnectionStream::read(char* ptr, size_t size)
{
    if (!HasBufferedInput()) {
        if (FReadAllowance == 0 || !WaitFor(POLLIN, FReadDeadline))
            return -1;
        // The recv size is capped by the allowance, so the limit is exact. For example, with 100
        // bytes allowed, at most 100 are taken even though the buffer has room for 4096.
        std::size_t wanted = std::min(FBuffer.size(), FReadAllowance);
        ssize_t n;
        do {
            n = ::recv(FSocket, FBuffer.data(), wanted, 0);
        } while (n < 0 && errno == EINTR);
        // End of stream is passed on as 0 and a failed recv as -1.
        if (n <= 0)
            return n;
        FBegin = 0;
        FEnd = static_cast<std::size_t>(n);
        FReadAllowance -= FEnd;
    }
    std::size_t count = std::min(size, FEnd - FBegin);
    std::memcpy(ptr, FBuffer.data() + FBegin, count);
    FBegin += count;
    return static_cast<ssize_t>(count);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size)
{
    std::size_t sent = 0;
    while (sent < size) {
        if (!is_writable())
            return -1;
        ssize_t n = ::send(FSocket, ptr + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // On EAGAIN the loop goes back to is_writable, which polls again under a fresh write
        // timeout.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0)
            return -1;
        sent += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(sent);
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(FSocket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        AddressOf(address, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        AddressOf(address, ip, port);
}

} // namespace parlandor::babelfish
