#pragma once
// The abstract logger: the one entry point through which the system logs.
#include "Connection.h"

#include <cstdint>
#include <functional>
#include <mutex>

namespace parlandor {

// Asked before a call is taken; aAccept comes in true, false refuses the call.
using TAcceptChannelEvent = std::function<void(TComponent& Sender, const AnsiString& aLogName,
                                               std::uint8_t aChannel, bool& aAccept)>;
// Receives every failure of a Log call; E lives only for the duration of the
// handler.
using TOnExceptionEvent = std::function<void(TComponent& Sender, const Exception& E)>;

// Serialises its callers through FLock, opens itself for the duration of a
// call when closed and AutoOpen is set, has the text formatted (FormatText)
// and written (WriteText) by its subclasses, restores its open state and turns
// every failure of the platform's exception family into OnException. Failures
// of any other kind, and failures of the OnException handler itself, reach
// the caller after the lock is released.
//
// FormatText and WriteText run only inside Log, on the calling thread, with
// FLock held and the logger open: FormatText once per accepted call, then
// WriteText once with exactly its result (also when it is empty).
// DoException runs with FLock held when called from Log; subclasses may call
// it too, to report a failure without passing it on.
//
// Handlers that run inside Log (open/close events, OnException, the stream
// logger's OnDivideStream) may call Log on the same logger: the lock is
// recursive, and the inner call finds the logger open.
class TLogger : public TConnection {
public:
    TLogger() = default;

    void Log(const AnsiString& aLogName, std::uint8_t aChannel, const AnsiString& aText);

    bool AutoOpen() const { return FAutoOpen; }
    // EConnectError "Connection is active" while open; the value then stays.
    void SetAutoOpen(bool value);

    TAcceptChannelEvent AcceptChannel;
    TOnExceptionEvent OnException;

protected:
    virtual void WriteText(const AnsiString& aText);
    // The caller's text is never changed; a subclass that needs to change the
    // text copies it.
    virtual AnsiString FormatText(const AnsiString& aLogName, std::uint8_t aChannel,
                                  const AnsiString& aText);
    // Fires OnException when set; otherwise the failure is dropped.
    virtual void DoException(const Exception& E);

private:
    std::recursive_mutex FLock;
    bool FAutoOpen = false;
};

// Log through a reference that may hold no logger: nothing happens then.
void Log(TLogger* aLogger, const AnsiString& aLogName, std::uint8_t aChannel, const AnsiString& aText);

} // namespace parlandor
