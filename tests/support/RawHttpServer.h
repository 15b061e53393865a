#pragma once
// A bare TCP server on 127.0.0.1 for tests that need HTTP at byte level: the
// exact request bytes (header order included), any status line, bodies cut
// or stalled anywhere, a connection that is accepted and never answered.
// Each accepted connection runs the handler on a thread of its own.
//
//     TRawHttpServer server(TRawHttpServer::Serve([](const TRecordedRequest&) {
//         return TRawHttpServer::Response(503, "Gone Fishing", "text/xml", "");
//     }));
//     TRawHttpServer silent([](TRawConnection& c) { c.ReadRequest(); c.HoldUntilStopped(); });
//
// Destroying the server wakes every handler (reads end, holds return) and
// joins them.
#include "RecordedRequest.h"
#include "base/ManualResetEvent.h"
#include "base/PlatformFile.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace parlandor::test {

class TRawHttpServer;

class TRawConnection {
public:
    // Reads the next request: its head, then a body of its Content-Length or
    // in chunks. Records it with the server. nullopt when the peer closes (or
    // the server stops) before the request is complete.
    std::optional<TRecordedRequest> ReadRequest();
    // Sends the bytes; false when the peer is gone.
    bool Write(std::string_view bytes);
    // Keeps the connection open, saying nothing, until the server stops.
    void HoldUntilStopped();
    // True when the peer closes the connection within the time.
    bool WaitForPeerClose(std::chrono::milliseconds timeout);
    // Ends the connection (the peer reads end of stream).
    void Close();

private:
    friend class TRawHttpServer;
    TRawConnection(TRawHttpServer& server, int fd) : FServer(server), FFd(fd) {}
    // Reads what has arrived into the buffer; false at end of stream.
    bool Fill();
    bool ReadUntil(std::string_view delimiter, std::size_t& end);
    bool ReadCount(std::size_t count);
    std::optional<std::string> ReadChunkedBody();

    TRawHttpServer& FServer;
    int FFd;  // owned by the server, which closes it after the handler ends
    std::string FBuffer;
};

class TRawHttpServer {
public:
    using THandler = std::function<void(TRawConnection&)>;
    using TResponder = std::function<std::string(const TRecordedRequest&)>;

    explicit TRawHttpServer(THandler handler);
    ~TRawHttpServer();
    TRawHttpServer(const TRawHttpServer&) = delete;
    TRawHttpServer& operator=(const TRawHttpServer&) = delete;

    int Port() const { return FPort; }
    std::string Url(const std::string& path) const;
    int AcceptedConnections() const { return FAccepted.load(); }
    std::vector<TRecordedRequest> Requests() const;
    // The last complete request; an empty record when there is none.
    TRecordedRequest LastRequest() const;

    // A handler that answers every request of a connection with the
    // responder's bytes until the peer closes.
    static THandler Serve(TResponder responder);
    // A whole response: status line with this reason phrase, Content-Type
    // (left out when empty), Content-Length, the extra headers, the body.
    static std::string Response(int status, std::string_view reason, std::string_view contentType,
                                std::string_view body, const THeaderList& extra = {});

private:
    friend class TRawConnection;
    struct TSlot {
        platform::FileHandle Socket;
        std::thread Worker;
    };

    void AcceptLoop();
    void Record(const TRecordedRequest& request);

    THandler FHandler;
    platform::FileHandle FListener;
    int FPort = 0;
    std::atomic<int> FAccepted{0};
    TManualResetEvent FStopping;
    std::thread FAcceptor;

    mutable std::mutex FLock;
    std::list<TSlot> FSlots;
    std::vector<TRecordedRequest> FRequests;
};

// A loopback port that refuses connections: bound, so nothing else takes it
// while the test runs, but not listening.
class TRefusingPort {
public:
    TRefusingPort();
    int Port() const { return FPort; }
    std::string Url(const std::string& path) const;

private:
    platform::FileHandle FSocket;
    int FPort = 0;
};

} // namespace parlandor::test
