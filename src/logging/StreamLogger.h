#pragma once
// The logger that turns each Log call into text and appends it to a byte
// stream; the text format of every log the system writes.
#include "LogFormatFlags.h"
#include "Logger.h"

#include <cstdint>
#include <functional>

namespace parlandor {

// Asked before a byte when lfDivideStream is set. aText is the formatter's own
// copy of the call's text (a replacement affects only the rest of the call),
// I the 1-based index of the byte about to be written, aDivide (false on
// entry) true for a new line before it. The handler must leave I on a byte
// of aText; when it does not, the call's text ends there.
using TOnDivideStream = std::function<void(TComponent& Sender, const AnsiString& aLogName, std::uint8_t aChannel,
                                           AnsiString& aText, std::int32_t& I, bool& aDivide)>;

// Keeps the formatter state (last name, last channel, column) from one call
// to the next, so consecutive calls on one name and channel continue one
// another while a change starts a new line, as the flags ask. The state lives
// as long as the logger; opening and closing leave it alone.
//
// The stream is not owned: a subclass sets FStream before it calls DoOpen,
// clears it when it closes, and fills in DoClose.
class TStreamLogger : public TLogger {
public:
    TStreamLogger();

    TLogFormatFlags LogFlags() const { return FLogFlags; }
    void SetLogFlags(TLogFormatFlags value) { FLogFlags = value; }
    // Wrap width in output characters, stamp and prefixes included; 0 never
    // wraps, a negative width wraps after every byte.
    std::int32_t MaxLineLength() const { return FMaxLineLength; }
    void SetMaxLineLength(std::int32_t value) { FMaxLineLength = value; }

    TOnDivideStream OnDivideStream;

protected:
    // Outside design mode moves FStream to its end, so writing appends.
    void DoOpen() override;
    // Writes the text to FStream when one is set.
    void WriteText(const AnsiString& aText) override;
    AnsiString FormatText(const AnsiString& aLogName, std::uint8_t aChannel, const AnsiString& aText) override;
    virtual bool DoDivideStream(const AnsiString& aLogName, std::uint8_t aChannel, AnsiString& aText,
                                std::int32_t& I);

    // The formatter state, for subclasses that need to look at it.
    std::int32_t Column() const { return FColumn; }
    std::uint8_t LastChannel() const { return FLastChannel; }
    const AnsiString& LastLogName() const { return FLastLogName; }

    TStream* FStream = nullptr;

private:
    // Bytes from the current one that can go out together: those up to the
    // one that makes the line reach MaxLineLength.
    std::size_t RunLength(std::size_t remaining, std::size_t width) const;
    void AppendCounted(AnsiString& result, const char* piece, std::size_t length);
    void AppendChannelTag(AnsiString& result, std::uint8_t aChannel);

    TLogFormatFlags FLogFlags;
    std::int32_t FMaxLineLength;
    std::uint8_t FLastChannel = 0;
    AnsiString FLastLogName;
    std::int32_t FColumn = 0;
};

} // namespace parlandor
