#pragma once
// Writes all bytes to a socket, retrying interrupted and partial sends.
// False when the peer is gone or the send fails.
#include <cerrno>
#include <string_view>
#include <sys/socket.h>

namespace parlandor::test_support {

inline bool SendAll(int socket, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

} // namespace parlandor::test_support
