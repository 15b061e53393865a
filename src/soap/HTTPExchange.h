#pragma once
// One HTTP request and its response on a libcurl easy handle: the request body
// comes from memory or, piece by piece, from a stream; the status line of the
// final response is captured; its body goes to a stream, is thrown away, or is
// refused (which ends the transfer).
#include "base/Stream.h"
#include "soap/CurlHandle.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace parlandor::soap {

// Bytes moved so far and the total (-1 when the peer announced none).
using TTransferEvent = std::function<void(std::int64_t done, std::int64_t total)>;

enum class TBodyAction { Keep, Discard, Refuse };

class THTTPExchange {
public:
    // Installs the header and write callbacks on the handle; the caller sets
    // the rest of the handle's options.
    THTTPExchange(CURL* handle, TStream& response);
    THTTPExchange(const THTTPExchange&) = delete;
    THTTPExchange& operator=(const THTTPExchange&) = delete;

    // Sends the bytes in one go with their length; they must outlive Perform.
    CURLcode SendBody(const std::string& body);
    // Announces the total length, then reads the body from the stream's
    // position in pieces of at most pieceSize bytes.
    CURLcode StreamBody(TStream& request, std::int64_t total, std::size_t pieceSize);

    // Ends the transfer when no byte moves for this long once connected
    // (checked about once a second); zero or less: never.
    CURLcode SetStallTimeout(std::chrono::milliseconds timeout);

    // Asked once per response, when its body starts, with its status.
    std::function<TBodyAction(long status)> OnBody;
    TTransferEvent OnPostingData;
    TTransferEvent OnReceivingData;

    // Runs the exchange. A failure raised by a stream or an event during the
    // transfer ends it and is rethrown here.
    CURLcode Perform();

    long Status() const;
    // Reason phrase of the last status line.
    const std::string& Reason() const { return FReason; }
    std::string ContentType() const;
    // The body was refused (the transfer was cut short on purpose).
    bool BodyRefused() const { return FBodyRefused; }
    // A piece of the request body read zero bytes before the total was sent.
    bool ShortPiece() const { return FShortPiece; }
    // The stall time-out ended the transfer.
    bool Stalled() const { return FStalled; }

private:
    static std::size_t HeaderCallback(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t WriteCallback(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t ReadCallback(char* buffer, std::size_t size, std::size_t count, void* self);
    static int SeekCallback(void* self, curl_off_t offset, int origin);
    static int PrereqCallback(void* self, char* peer, char* local, int peerPort, int localPort);
    static int ProgressCallback(void* self, curl_off_t downTotal, curl_off_t downNow, curl_off_t upTotal,
                                curl_off_t upNow);

    std::size_t WriteBody(const char* data, std::size_t size);
    std::size_t ReadPiece(char* buffer, std::size_t size);
    bool CheckProgress(curl_off_t moved);
    std::int64_t AnnouncedLength() const;

    CURL* FHandle;
    TStream& FResponse;
    std::int64_t FReceived = 0;

    TStream* FRequest = nullptr;
    std::int64_t FRequestStart = 0;
    std::int64_t FRequestTotal = 0;
    std::int64_t FSent = 0;
    std::size_t FPieceSize = 0;

    std::string FReason;
    bool FBodyDecided = false;
    TBodyAction FBodyAction = TBodyAction::Keep;
    bool FBodyRefused = false;
    bool FShortPiece = false;
    std::exception_ptr FFailure;

    using TClock = std::chrono::steady_clock;
    std::chrono::milliseconds FStallTimeout{0};
    bool FConnected = false;
    curl_off_t FLastMoved = 0;
    TClock::time_point FLastProgress;
    bool FStalled = false;
};

} // namespace parlandor::soap
