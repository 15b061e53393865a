/*
 * Implements the open and close sequence of TConnection, plus helpers the loggers share for time
 * stamps and for moving byte strings through a stream. SetActive is the one path for both
 * directions. Loaded replays an open asked for during loading, and CloseOnDestroy closes through
 * the same path.
 */
#include "Connection.h"

namespace parlandor {

namespace {

AnsiString ReadBytes(TStream& stream, std::size_t count)
{
    // The string is sized first and filled in place. ReadBuffer moves exactly count bytes or
    // fails, so no partly filled string is returned.
    AnsiString result(count, '\0');
    stream.ReadBuffer(result.data(), count);
    return result;
}

void AppendTwoDigits(AnsiString& text, int value)
{
    // Keeps only the last two digits: 7 gives "07", 123 gives "23".
    text += static_cast<char>('0' + value / 10 % 10);
    text += static_cast<char>('0' + value % 10);
}

} // namespace

TConnection::~TConnection()
{
    Destroying();
    // A subclass that implements DoClose has closed itself in its own
    // destructor; the abstract step cannot be reached from here.
    FActive = false;
}

void TConnection::SetActive(bool value)
{
    if (IsLoading()) {
        // Only true is remembered while loading, so a later false does not cancel it.
        if (value)
            FLoadedActive = true;
        return;
    }
    // Repeated opens or closes do nothing, so each hook fires once per change.
    if (value == Active())
        return;
    if (value) {
        DoBeforeOpen();
        try {
            DoOpen();
        } catch (...) {
            DoClose();  // a failure here travels instead of the first
            throw;
        }
        // FActive is set only after DoOpen succeeds and before DoAfterOpen, so AfterOpen sees the
        // connection open; a failing DoAfterOpen leaves it open.
        FActive = true;
        DoAfterOpen();
    } else {
        bool destroying = IsDestroying();
        if (!destroying)
            DoBeforeClose();
        DoClose();
        // A failing DoClose leaves FActive true.
        FActive = false;
        if (!destroying)
            DoAfterClose();
    }
}

void TConnection::CheckInactive() const
{
    if (Active())
        RaiseConnectError(SConnectionActive);
}

void TConnection::Loaded()
{
    TComponent::Loaded();
    if (FLoadedActive)
        SetActive(true);
}

void TConnection::DoOpen()
{
    throw EAbstractError(SAbstractError);
}

void TConnection::DoClose()
{
    throw EAbstractError(SAbstractError);
}

void TConnection::DoBeforeOpen()
{
    if (BeforeOpen)
        BeforeOpen(*this);
}

void TConnection::DoBeforeClose()
{
    if (BeforeClose)
        BeforeClose(*this);
}

void TConnection::DoAfterOpen()
{
    if (AfterOpen)
        AfterOpen(*this);
}

void TConnection::DoAfterClose()
{
    if (AfterClose)
        AfterClose(*this);
}

void TConnection::CloseOnDestroy() noexcept
{
    Destroying();
    try {
        Close();
    } catch (...) {
        // Nowhere to report it from a destructor.
    }
}

void RaiseConnectError(const AnsiString& Msg)
{
    throw EConnectError(Msg);
}

AnsiString TimeStampText(const TDateTime& DateTime)
{
    const char separator = TimeSeparator();
    AnsiString text = FormatShortDate(DateTime);
    // Example: 09:05:07 and 42 ms add 13 characters, " 09:05:07.042", where 42 / 100 % 10 = 0
    // supplies the hundreds digit.
    text.reserve(text.size() + 13);
    text += ' ';
    AppendTwoDigits(text, DateTime.Hour);
    text += separator;
    AppendTwoDigits(text, DateTime.Minute);
    text += separator;
    AppendTwoDigits(text, DateTime.Second);
    text += '.';
    text += static_cast<char>('0' + DateTime.Millisecond / 100 % 10);
    AppendTwoDigits(text, DateTime.Millisecond);
    return text;
}

AnsiString StreamToString(TStream& Stream)
{
    std::int64_t size = Stream.Size();
    std::int64_t position = Stream.Position();
    // A position at or past the end gives an empty string rather than a negative count.
    if (position >= size)
        return {};
    return ReadBytes(Stream, static_cast<std::size_t>(size - position));
}

AnsiString ReadString(TStream& Stream, std::int32_t Count)
{
    if (Count <= 0)
        return {};
    return ReadBytes(Stream, static_cast<std::size_t>(Count));
}

void WriteString(const AnsiString& Text, TStream& Stream)
{
    if (!Text.empty())
        Stream.WriteBuffer(Text.data(), Text.size());
}

} // namespace parlandor
