#pragma once
// The byte stream of one client connection as the HTTP layer reads and writes
// it. Reads are buffered and bounded per request, both in time (a deadline
// for the whole request, so a client that trickles bytes cannot hold the
// connection for ever) and in size (so headers or a body without end cannot
// fill memory). Writes never raise SIGPIPE.
#include "babelfish_service/Translator.h"

#include <httplib.h>

#include <array>
#include <chrono>

namespace parlandor::babelfish {

class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(int socket, std::chrono::milliseconds writeTimeout);

    // Starts the limits for the next request.
    void BeginRequest(Clock::time_point deadline, std::size_t maxBytes);
    bool HasBufferedInput() const { return FBegin < FEnd; }

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return FSocket; }

private:
    bool WaitFor(short events, Clock::time_point until) const;

    int FSocket;
    std::chrono::milliseconds FWriteTimeout;
    Clock::time_point FReadDeadline;
    std::size_t FReadAllowance = 0;
    std::array<char, 4096> FBuffer{};
    std::size_t FBegin = 0;
    std::size_t FEnd = 0;
};

} // namespace parlandor::babelfish
