#pragma once
// How much the service takes on at once and how long it waits.
#include <chrono>
#include <cstddef>

namespace parlandor::babelfish {

struct ServiceLimits {
    // Open connections served at once; one more is answered "busy" and closed.
    std::size_t MaxConnections = 64;
    // Largest request body; a larger one is refused before it is read.
    std::size_t MaxBodyBytes = 256 * 1024;
    // A connection with no request for this long is closed.
    std::chrono::milliseconds IdleTimeout = std::chrono::seconds(5);
    // Time allowed for receiving one whole request, headers and body.
    std::chrono::milliseconds ReadTimeout = std::chrono::seconds(30);
    // Time allowed for each write of a response to make progress.
    std::chrono::milliseconds WriteTimeout = std::chrono::seconds(30);
    // Time allowed for one translation, waiting for a busy mode included.
    std::chrono::milliseconds TranslateTimeout = std::chrono::seconds(60);
};

} // namespace parlandor::babelfish
