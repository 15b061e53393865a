/*
 * Runs one libcurl transfer and reports on it. The constructor points the header and write
 * callbacks at this object, SendBody or StreamBody chooses where the request body comes from,
 * SetStallTimeout may add progress callbacks, and Perform resets the per-run state, runs
 * curl_easy_perform and rethrows any exception a callback stored. Each static callback casts its
 * user pointer back to the exchange and forwards to a member, so the exchange must outlive every
 * Perform on the handle. Exceptions never pass through libcurl: they are kept in FFailure and the
 * callback returns a value that aborts the transfer.
 */
#include "soap/HTTPExchange.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace parlandor::soap {

namespace {

// "HTTP/1.1 404 Not Found\r\n" -> "Not Found"; the phrase may be missing.
std::string ReasonPhrase(std::string_view statusLine)
{
    // Trailing CR and LF go first so the phrase carries no line break: "HTTP/1.1 200 OK\r\n"
    // becomes "HTTP/1.1 200 OK".
    while (!statusLine.empty() && (statusLine.back() == '\r' || statusLine.back() == '\n'))
        statusLine.remove_suffix(1);
    // The version ends at the first space and the code at the second; "HTTP/1.1 204" has no second
    // space and yields an empty phrase.
    const auto afterVersion = statusLine.find(' ');
    if (afterVersion == std::string_view::npos)
        return {};
    const auto afterCode = statusLine.find(' ', afterVersion + 1);
    if (afterCode == std::string_view::npos)
        return {};
    // Everything after the code is kept, inner spaces included, so "Not Found" stays whole.
    return std::string(statusLine.substr(afterCode + 1));
}

} // namespace

THTTPExchange::THTTPExchange(CURL* handle, TStream& response) : FHandle(handle), FResponse(response)
{
    // Setting a callback or a pointer cannot fail.
    TCurlOptions(FHandle)
        .Set(CURLOPT_HEADERFUNCTION, &THTTPExchange::HeaderCallback)
        .Set(CURLOPT_HEADERDATA, this)
        .Set(CURLOPT_WRITEFUNCTION, &THTTPExchange::WriteCallback)
        .Set(CURLOPT_WRITEDATA, this);
}

// The length is set before the pointer, so libcurl sends exactly body.size() bytes instead of
// stopping at a zero byte.
CURLcode THTTPExchange::SendBody(const std::string& body)
{
    return TCurlOptions(FHandle)
        .Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()))
        .Set(CURLOPT_POSTFIELDS, body.data())
        .Error();
}

// The start position is kept because SeekCallback's offsets and Perform's rewind are both counted
// from here, not from the stream's beginning.
CURLcode THTTPExchange::StreamBody(TStream& request, std::int64_t total, std::size_t pieceSize)
{
    FRequest = &request;
    FRequestStart = request.Position();
    FRequestTotal = total;
    FPieceSize = pieceSize;
    // A length known in advance goes out as Content-Length, not chunked.
    // Seeking lets libcurl send the body again (a credentials round, or a
    // kept-alive connection that the server had closed).
    return TCurlOptions(FHandle)
        .Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(total))
        .Set(CURLOPT_READFUNCTION, &THTTPExchange::ReadCallback)
        .Set(CURLOPT_READDATA, this)
        .Set(CURLOPT_SEEKFUNCTION, &THTTPExchange::SeekCallback)
        .Set(CURLOPT_SEEKDATA, this)
        .Error();
}

CURLcode THTTPExchange::SetStallTimeout(std::chrono::milliseconds timeout)
{
    FStallTimeout = timeout;
    // With no callbacks installed, CheckProgress never runs and no stall is detected.
    if (timeout.count() <= 0)
        return CURLE_OK;
    // libcurl's own low-speed check averages over several seconds, which
    // stretches a stall well past its time-out; counting bytes does not.
    return TCurlOptions(FHandle)
        .Set(CURLOPT_PREREQFUNCTION, &THTTPExchange::PrereqCallback)
        .Set(CURLOPT_PREREQDATA, this)
        .Set(CURLOPT_XFERINFOFUNCTION, &THTTPExchange::ProgressCallback)
        .Set(CURLOPT_XFERINFODATA, this)
        .Set(CURLOPT_NOPROGRESS, 0L)
        .Error();
}

CURLcode THTTPExchange::Perform()
{
    // The same exchange runs again on each credentials round, so flags from an earlier round must
    // not leak into this one.
    FReceived = 0;
    FReason.clear();
    FBodyDecided = false;
    FBodyRefused = false;
    FShortPiece = false;
    FFailure = nullptr;
    FConnected = false;
    FStalled = false;
    // The streamed body is rewound and the count restarted, so a repeated round sends the same
    // bytes.
    if (FRequest != nullptr) {
        FRequest->SetPosition(FRequestStart);
        FSent = 0;
    }
    const CURLcode rc = curl_easy_perform(FHandle);
    // The stored exception wins over rc, which would only report the abort the callback caused.
    if (FFailure)
        std::rethrow_exception(FFailure);
    return rc;
}

long THTTPExchange::Status() const
{
    // Stays 0 when libcurl knows no response code.
    long status = 0;
    curl_easy_getinfo(FHandle, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

std::string THTTPExchange::ContentType() const
{
    char* value = nullptr;
    curl_easy_getinfo(FHandle, CURLINFO_CONTENT_TYPE, &value);
    return value != nullptr ? std::string(value) : std::string();
}

std::int64_t THTTPExchange::AnnouncedLength() const
{
    // Stays -1 when the response announced no length.
    curl_off_t length = -1;
    curl_easy_getinfo(FHandle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return length;
}

std::size_t THTTPExchange::HeaderCallback(char* data, std::size_t size, std::size_t count, void* self)
{
    auto& exchange = *static_cast<THTTPExchange*>(self);
    const std::string_view line(data, size * count);
    // Every response (an interim one, a credentials demand, the final one)
    // starts with its status line.
    if (line.starts_with("HTTP/")) {
        exchange.FReason = ReasonPhrase(line);
        // A new status line means a new response, so OnBody is asked again for its body; a 401's
        // body and the final 200's are decided separately.
        exchange.FBodyDecided = false;
    }
    // Returning the full count tells libcurl the header was taken; anything else would end the
    // transfer.
    return size * count;
}

std::size_t THTTPExchange::WriteCallback(char* data, std::size_t size, std::size_t count, void* self)
{
    return static_cast<THTTPExchange*>(self)->WriteBody(data, size * count);
}

std::size_t THTTPExchange::WriteBody(const char* data, std::size_t size)
{
    constexpr std::size_t cutShort = 0;  // any count other than size ends the transfer
    try {
        // Decided on the first body piece, when Status() already holds this response's code.
        if (!FBodyDecided) {
            FBodyAction = OnBody ? OnBody(Status()) : TBodyAction::Keep;
            FBodyDecided = true;
        }
        switch (FBodyAction) {
        case TBodyAction::Refuse:
            FBodyRefused = true;
            // libcurl ends the transfer as a write error; FBodyRefused lets the caller tell this
            // from a real failure.
            return cutShort;
        case TBodyAction::Discard:
            // The bytes are claimed but not stored, so the body is read to its end.
            return size;
        case TBodyAction::Keep:
            break;
        }
        FResponse.WriteBuffer(data, size);
        // Only kept bytes count: pieces of 16384 and 4000 report 16384, then 20384.
        FReceived += static_cast<std::int64_t>(size);
        if (OnReceivingData)
            OnReceivingData(FReceived, AnnouncedLength());
        return size;
    } catch (...) {
        FFailure = std::current_exception();
        return cutShort;
    }
}

std::size_t THTTPExchange::ReadCallback(char* buffer, std::size_t size, std::size_t count, void* self)
{
    return static_cast<THTTPExchange*>(self)->ReadPiece(buffer, size * count);
}

std::size_t THTTPExchange::ReadPiece(char* buffer, std::size_t size)
{
    try {
        const std::int64_t left = FRequestTotal - FSent;
        // Returning 0 marks the end of the body, so no more than the announced total is read,
        // however long the stream is.
        if (left <= 0)
            return 0;
        // With size 65536, pieces of 32768 and 40000 left, 32768 go out first, then 7232.
        const std::size_t wanted = std::min({size, FPieceSize, static_cast<std::size_t>(left)});
        const std::size_t got = FRequest->Read(buffer, wanted);
        if (got == 0) {
            // The stream ended before the announced length, so fewer bytes than Content-Length
            // promised would be sent.
            FShortPiece = true;
            return CURL_READFUNC_ABORT;
        }
        FSent += static_cast<std::int64_t>(got);
        if (OnPostingData)
            OnPostingData(FSent, FRequestTotal);
        return got;
    } catch (...) {
        FFailure = std::current_exception();
        return CURL_READFUNC_ABORT;
    }
}

int THTTPExchange::SeekCallback(void* self, curl_off_t offset, int origin)
{
    auto& exchange = *static_cast<THTTPExchange*>(self);
    // Any origin other than SEEK_SET is reported as unseekable.
    if (origin != SEEK_SET)
        return CURL_SEEKFUNC_CANTSEEK;
    try {
        // FSent follows the new offset so ReadPiece's remaining count stays right.
        exchange.FRequest->SetPosition(exchange.FRequestStart + offset);
        exchange.FSent = offset;
        return CURL_SEEKFUNC_OK;
    } catch (...) {
        // The exception is dropped; the failure shows up as libcurl's result code.
        return CURL_SEEKFUNC_FAIL;
    }
}

int THTTPExchange::PrereqCallback(void* self, char*, char*, int, int)
{
    // Connected (or reusing a connection): the connect time-out is over, the
    // stall clock starts.
    auto& exchange = *static_cast<THTTPExchange*>(self);
    exchange.FConnected = true;
    // -1 equals no byte count, so the first progress call after connecting always restarts the
    // clock.
    exchange.FLastMoved = -1;
    return CURL_PREREQFUNC_OK;
}

int THTTPExchange::ProgressCallback(void* self, curl_off_t, curl_off_t downNow, curl_off_t, curl_off_t upNow)
{
    constexpr int carryOn = 0;
    constexpr int stop = 1;
    // Bytes in either direction count as movement; returning 1 aborts the transfer.
    return static_cast<THTTPExchange*>(self)->CheckProgress(downNow + upNow) ? carryOn : stop;
}

bool THTTPExchange::CheckProgress(curl_off_t moved)
{
    // Before connecting, only the connect time-out applies.
    if (!FConnected)
        return true;
    const TClock::time_point now = TClock::now();
    if (moved != FLastMoved) {
        FLastMoved = moved;
        FLastProgress = now;
        return true;
    }
    // With 30000 ms and the last change at 10 s, a call at 39 s carries on and one at 40 s stops.
    if (now - FLastProgress < FStallTimeout)
        return true;
    FStalled = true;
    return false;
}

} // namespace parlandor::soap
