#pragma once
// The stream logger's format flags, held as one byte: bit n for flag n.
#include <cstdint>
#include <initializer_list>

namespace parlandor {

enum TLogFormatFlag : std::uint8_t {
    lfInsertName,      // a line start or a change of name writes the name and "-"
    lfInsertChannel,   // a line start, a written name or a change of channel writes the channel tag
    lfDivideNames,     // a change of name starts a new line
    lfDivideChannels,  // a change of channel starts a new line
    lfDivideStream,    // OnDivideStream is asked before each byte
    lfHexadecimal,     // bytes as two hex digits and a blank; the tag loses its blank
    lfStamp,           // each line start writes a time stamp and ")"
    lfAutoCR,          // every call ends with CR LF
};

class TLogFormatFlags {
public:
    constexpr TLogFormatFlags() = default;
    constexpr TLogFormatFlags(TLogFormatFlag flag) : FBits(Bit(flag)) {}
    constexpr TLogFormatFlags(std::initializer_list<TLogFormatFlag> flags)
    {
        for (TLogFormatFlag flag : flags)
            FBits = static_cast<std::uint8_t>(FBits | Bit(flag));
    }
    static constexpr TLogFormatFlags FromByte(std::uint8_t bits)
    {
        TLogFormatFlags flags;
        flags.FBits = bits;
        return flags;
    }

    constexpr std::uint8_t Byte() const { return FBits; }
    constexpr bool Contains(TLogFormatFlag flag) const { return (FBits & Bit(flag)) != 0; }

    constexpr TLogFormatFlags operator|(TLogFormatFlags other) const { return FromByte(static_cast<std::uint8_t>(FBits | other.FBits)); }
    constexpr bool operator==(const TLogFormatFlags&) const = default;

private:
    static constexpr std::uint8_t Bit(TLogFormatFlag flag) { return static_cast<std::uint8_t>(1u << flag); }
    std::uint8_t FBits = 0;
};

constexpr TLogFormatFlags operator|(TLogFormatFlag a, TLogFormatFlag b)
{
    return TLogFormatFlags(a) | TLogFormatFlags(b);
}

} // namespace parlandor
