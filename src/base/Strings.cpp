/*
 * Converts between byte strings in the single-byte code page and UTF-16, and between UTF-8 and
 * UTF-16, and changes the case of ASCII letters. The byte conversions work one byte or unit at a
 * time through AnsiCharToWide and WideCharToAnsi, which consult kCp1252High only for bytes
 * 0x80..0x9F. The UTF-8 decoder gives up on the whole input at its first fault. The encoder never
 * fails and joins surrogate pairs itself.
 */
#include "Strings.h"

#include <array>

namespace parlandor {

namespace {

// Windows-1252 bytes 0x80..0x9F; the five bytes Windows leaves unassigned map
// to the C1 control of the same value.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t AnsiCharToWide(unsigned char byte)
{
    // The table covers only these 32 bytes, indexed by byte minus 0x80, so 0x85 reads entry 5.
    if (byte >= 0x80 && byte <= 0x9F)
        return kCp1252High[byte - 0x80];
    return byte;
}

char WideCharToAnsi(char32_t ch)
{
    // Units below 0x80 and 0xA0..0xFF give back the byte of the same value. All others, C1
    // controls included, are searched in the table: a unit found at index i returns byte 0x80 + i,
    // and one not found gives '?'.
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return static_cast<char>(ch);
    for (std::size_t i = 0; i < kCp1252High.size(); ++i)
        if (kCp1252High[i] == ch)
            return static_cast<char>(0x80 + i);
    return '?';
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

} // namespace

WideString AnsiToWide(std::string_view bytes)
{
    WideString result;
    result.reserve(bytes.size());
    for (unsigned char byte : bytes)
        result += AnsiCharToWide(byte);
    return result;
}

AnsiString WideToAnsi(std::u16string_view text)
{
    AnsiString result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        // A valid pair yields a single '?', while a lone surrogate falls through to WideCharToAnsi
        // like any other unit.
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            result += '?';  // a pair is one character, and none has a byte
            ++i;
            continue;
        }
        result += WideCharToAnsi(c);
    }
    return result;
}

WideString Utf8ToWide(std::string_view bytes)
{
    WideString result;
    // A sequence of 1 to 3 bytes gives one unit and a 4-byte one gives two, so the result is never
    // longer than the input.
    result.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        unsigned char lead = static_cast<unsigned char>(bytes[i]);
        char32_t cp;
        std::size_t extra;
        char32_t minimum;
        if (lead < 0x80) {
            result += static_cast<char16_t>(lead);
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            cp = lead & 0x1F; extra = 1; minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            cp = lead & 0x0F; extra = 2; minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            cp = lead & 0x07; extra = 3; minimum = 0x10000;
        } else {
            return {};
        }
        // Since i < size here, the subtraction cannot wrap. Example: lead 0xE2 as the last of two
        // bytes has i = 1 and extra = 2 >= 1, so the result is empty.
        if (extra >= bytes.size() - i)  // cut short
            return {};
        for (std::size_t k = 1; k <= extra; ++k) {
            unsigned char cont = static_cast<unsigned char>(bytes[i + k]);
            if ((cont & 0xC0) != 0x80)
                return {};
            // Example: 0xC3 0xA9 starts with cp = 0x03, then (0x03 << 6) | 0x29 = 0xE9, which is
            // at least the minimum 0x80 and is kept.
            cp = (cp << 6) | (cont & 0x3F);
        }
        // Rejects over-long forms (0xC0 0x80 gives 0, below 0x80), leads 0xF5..0xF7 that pass the
        // mask but go above U+10FFFF, and encoded surrogates such as 0xED 0xA0 0x80.
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return {};
        if (cp >= 0x10000) {
            cp -= 0x10000;
            // Example: U+1F600 less 0x10000 is 0xF600. 0xF600 >> 10 = 0x3D gives 0xD83D, and
            // 0xF600 & 0x3FF = 0x200 gives 0xDE00.
            result += static_cast<char16_t>(0xD800 + (cp >> 10));
            result += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            result += static_cast<char16_t>(cp);
        }
        i += extra + 1;
    }
    return result;
}

std::string WideToUtf8(std::u16string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // Reverses the split in Utf8ToWide: 0xD83D, 0xDE00 give 0x10000 + (0x3D << 10) + 0x200
            // = 0x1F600, which takes the four-byte branch.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            result += static_cast<char>(cp);
        } else if (cp < 0x800) {
            result += static_cast<char>(0xC0 | (cp >> 6));
            result += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            result += static_cast<char>(0xE0 | (cp >> 12));
            result += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            result += static_cast<char>(0xF0 | (cp >> 18));
            result += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            result += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return result;
}

AnsiString AsciiUpperCase(std::string_view text)
{
    // Bytes 0x80 and above are left alone, so code page letters outside ASCII keep their case.
    AnsiString result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return result;
}

AnsiString AsciiLowerCase(std::string_view text)
{
    AnsiString result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return result;
}

} // namespace parlandor
