/*
 * Turns each accepted Log call into text for the stream: the call's bytes, as themselves or in
 * hexadecimal, broken into lines that may open with a time stamp, the log name and a channel tag.
 * FormatText walks the text in runs, asking OnDivideStream through DoDivideStream before each byte
 * when lfDivideStream is set. It keeps the last name, last channel and output column in the
 * object, so the next call continues the same line. WriteText then writes the result unchanged to
 * FStream.
 */
#include "StreamLogger.h"

#include <algorithm>

namespace parlandor {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";
constexpr std::uint8_t DefaultLogFlags = 47;  // name, channel, divide both, hexadecimal
constexpr std::int32_t DefaultMaxLineLength = 80;

void AppendLineBreak(AnsiString& result)
{
    result.append("\r\n", 2);
}

// Each byte as itself, or as two hex digits and a blank.
void AppendBytes(AnsiString& result, const char* bytes, std::size_t count, bool hexadecimal)
{
    if (!hexadecimal) {
        result.append(bytes, count);
        return;
    }
    // The space is sized once and filled in place, three characters per byte; byte 0x4A becomes
    // "4A ".
    std::size_t start = result.size();
    result.resize(start + 3 * count);
    char* out = result.data() + start;
    for (std::size_t i = 0; i < count; ++i) {
        auto value = static_cast<unsigned char>(bytes[i]);
        *out++ = HexDigits[value >> 4];
        *out++ = HexDigits[value & 15];
        *out++ = ' ';
    }
}

} // namespace

TStreamLogger::TStreamLogger()
    : FLogFlags(TLogFormatFlags::FromByte(DefaultLogFlags)), FMaxLineLength(DefaultMaxLineLength)
{
}

void TStreamLogger::DoOpen()
{
    if (!IsDesigning() && FStream)
        FStream->Seek(0, SeekOrigin::End);
}

void TStreamLogger::WriteText(const AnsiString& aText)
{
    if (FStream)
        WriteString(aText, *FStream);
}

bool TStreamLogger::DoDivideStream(const AnsiString& aLogName, std::uint8_t aChannel, AnsiString& aText,
                                   std::int32_t& I)
{
    // With no handler the answer is false, so lfDivideStream alone writes the text byte by byte
    // without breaking lines.
    bool divide = false;
    if (OnDivideStream)
        OnDivideStream(*this, aLogName, aChannel, aText, I, divide);
    return divide;
}

void TStreamLogger::AppendCounted(AnsiString& result, const char* piece, std::size_t length)
{
    // Every prefix goes through here, so stamp, name and tag count against MaxLineLength like the
    // bytes do.
    result.append(piece, length);
    // The column wraps around like the original 32-bit counter instead of
    // overflowing.
    FColumn = static_cast<std::int32_t>(static_cast<std::uint32_t>(FColumn) + static_cast<std::uint32_t>(length));
}

void TStreamLogger::AppendChannelTag(AnsiString& result, std::uint8_t aChannel)
{
    // Channel 10 gives "0A) ", cut to "0A)" when lfHexadecimal is set.
    const char tag[4] = {HexDigits[aChannel >> 4], HexDigits[aChannel & 15], ')', ' '};
    AppendCounted(result, tag, FLogFlags.Contains(lfHexadecimal) ? 3 : 4);
}

std::size_t TStreamLogger::RunLength(std::size_t remaining, std::size_t width) const
{
    if (FMaxLineLength == 0)
        return remaining;
    // Example: MaxLineLength 80, column 10, width 3 gives room 70 and needed 24, so 72 characters
    // take the column to 82 and the line wraps after them. When room is at most one byte's width,
    // including any negative MaxLineLength, a single byte ends the line.
    std::int64_t room = static_cast<std::int64_t>(FMaxLineLength) - FColumn;
    auto step = static_cast<std::int64_t>(width);
    if (room <= step)
        return 1;
    auto needed = static_cast<std::size_t>((room + step - 1) / step);
    return std::min(remaining, needed);
}

AnsiString TStreamLogger::FormatText(const AnsiString& aLogName, std::uint8_t aChannel, const AnsiString& aText)
{
    // Flags are read once, so a handler that changes LogFlags during this call affects only later
    // calls.
    const TLogFormatFlags flags = FLogFlags;
    const bool divideNames = flags.Contains(lfDivideNames);
    const bool divideChannels = flags.Contains(lfDivideChannels);
    const bool divideStream = flags.Contains(lfDivideStream);
    const bool insertName = flags.Contains(lfInsertName);
    const bool insertChannel = flags.Contains(lfInsertChannel);
    const bool hexadecimal = flags.Contains(lfHexadecimal);
    const bool stamp = flags.Contains(lfStamp);
    const std::size_t width = hexadecimal ? 3 : 1;

    // OnDivideStream may replace the text, so it gets a copy of its own.
    AnsiString ownText;
    if (divideStream)
        ownText = aText;
    const AnsiString& text = divideStream ? ownText : aText;

    AnsiString result;
    result.reserve(text.size() * width + aLogName.size() + 16);

    std::size_t pos = 0;  // 0-based index of the next byte
    while (pos < text.size()) {
        bool divide = false;
        // A name or channel change can only show at the first byte, because both are recorded
        // below; the handler is then not asked about that byte.
        if (divideNames && aLogName != FLastLogName) {
            divide = true;
        } else if (divideChannels && aChannel != FLastChannel) {
            divide = true;
        } else if (divideStream) {
            auto index = static_cast<std::int32_t>(pos + 1);
            divide = DoDivideStream(aLogName, aChannel, ownText, index);
            // An index outside the text ends the call's bytes; AutoCR and the recorded name and
            // channel still apply below.
            if (index < 1 || static_cast<std::size_t>(index) > ownText.size())
                break;
            pos = static_cast<std::size_t>(index - 1);
        }
        if (divide) {
            AppendLineBreak(result);
            FColumn = 0;
        }

        const bool lineStart = FColumn == 0;
        if (lineStart && stamp) {
            AnsiString piece = TimeStampText(Now());
            piece += ')';
            AppendCounted(result, piece.data(), piece.size());
        }
        // After the first byte, this holds only at a line start after a divide or wrap, so each
        // new line repeats the prefixes.
        if ((lineStart || aLogName != FLastLogName) && insertName) {
            AppendCounted(result, aLogName.data(), aLogName.size());
            AppendCounted(result, "-", 1);
            if (insertChannel)
                AppendChannelTag(result, aChannel);
        } else if ((lineStart || aChannel != FLastChannel) && insertChannel) {
            AppendChannelTag(result, aChannel);
        }
        FLastChannel = aChannel;
        if (FLastLogName != aLogName)
            FLastLogName = aLogName;

        // Once name and channel are the current ones and no handler is asked,
        // nothing but the wrap can come between the bytes of this line, so
        // they go out together.
        std::size_t run = divideStream ? 1 : RunLength(text.size() - pos, width);
        AppendBytes(result, text.data() + pos, run, hexadecimal);
        FColumn = static_cast<std::int32_t>(static_cast<std::uint32_t>(FColumn) +
                                            static_cast<std::uint32_t>(run * width));
        pos += run;

        // No break follows the last byte, but the column still resets, so the next call opens its
        // line with stamp and prefixes.
        if (FMaxLineLength != 0 && FColumn >= FMaxLineLength) {
            if (pos < text.size())
                AppendLineBreak(result);
            FColumn = 0;
        }
    }

    if (flags.Contains(lfAutoCR)) {
        AppendLineBreak(result);
        FColumn = 0;
    }
    // Also recorded when the text is empty, so an empty call still decides whether the next call's
    // name or channel counts as a change.
    FLastChannel = aChannel;
    if (FLastLogName != aLogName)
        FLastLogName = aLogName;
    return result;
}

} // namespace parlandor
