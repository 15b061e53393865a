#pragma once
// The bottom layer of the logging core: a component with an open/close
// protocol, and the small byte-string and stream routines the loggers share.
#include "base/Component.h"
#include "base/DateTime.h"
#include "base/Exception.h"
#include "base/Stream.h"
#include "base/Strings.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace parlandor {

PARLANDOR_DECLARE_EXCEPTION(EConnectError, Exception);

inline constexpr const char* SConnectionActive = "Connection is active";

class TConnection;

// Fired with the connection that fires it.
using TConnectionNotifyEvent = std::function<void(TConnection& DataSet)>;

// A component with two states, closed and open, switched only through Active.
//
// Opening runs DoBeforeOpen, DoOpen, then marks the connection open and runs
// DoAfterOpen; a DoOpen that fails is followed by DoClose and its failure
// passes on. Closing runs DoBeforeClose, DoClose, marks it closed and runs
// DoAfterClose; the two events are skipped while the component is destroyed.
// While stored settings are being read, Active(true) is only remembered and
// takes effect at the end of loading.
//
// Subclasses fill in DoOpen and DoClose. A class that fills in DoClose closes
// itself in its own destructor (CloseOnDestroy), because the base destructor
// can no longer reach the override.
class TConnection : public TComponent {
public:
    TConnection() = default;
    ~TConnection() override;

    bool Active() const { return FActive.load(std::memory_order_relaxed); }
    void SetActive(bool value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }

    // EConnectError "Connection is active" while open; used by setters of
    // properties that must not change while open.
    void CheckInactive() const;

    TConnectionNotifyEvent BeforeOpen;
    TConnectionNotifyEvent BeforeClose;
    TConnectionNotifyEvent AfterOpen;
    TConnectionNotifyEvent AfterClose;

protected:
    void Loaded() override;

    // Opens the underlying resource. Abstract: fails with EAbstractError.
    virtual void DoOpen();
    // Releases the underlying resource and leaves the object able to open
    // again; also runs right after a failed DoOpen, so it must cope with a
    // half-acquired resource. Abstract: fails with EAbstractError.
    virtual void DoClose();
    virtual void DoBeforeOpen();
    virtual void DoBeforeClose();
    virtual void DoAfterOpen();
    virtual void DoAfterClose();

    // For destructors of classes that implement DoClose: enters the destroying
    // state and closes without close events. A destructor cannot pass a
    // failure on, so a failing DoClose is dropped here.
    void CloseOnDestroy() noexcept;

private:
    // Atomic because Log tests it before taking the logger's lock while
    // another thread may be opening or closing the logger under that lock.
    std::atomic<bool> FActive {false};
    bool FLoadedActive = false;
};

// Raises EConnectError with the given message.
[[noreturn]] void RaiseConnectError(const AnsiString& Msg);

// The locale's short date, a blank, then hh:nn:ss.zzz with the locale's time
// separator.
AnsiString TimeStampText(const TDateTime& DateTime);

// Everything from the stream's position to its end; the stream then stands at
// its end.
AnsiString StreamToString(TStream& Stream);
// Exactly Count bytes from the stream's position (empty for Count <= 0);
// EReadError when the stream ends early.
AnsiString ReadString(TStream& Stream, std::int32_t Count);
// All bytes of Text at the stream's position; an empty text leaves the stream
// untouched. EWriteError when the stream takes fewer bytes.
void WriteString(const AnsiString& Text, TStream& Stream);

} // namespace parlandor
