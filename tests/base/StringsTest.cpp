/*
 * Checks the text conversions: Windows-1252 to and from UTF-16, UTF-8 decoding and encoding, and
 * ASCII-only case mapping. The ANSI tests require a lossless byte round trip and question marks
 * for characters with no byte. The UTF-8 decoder must reject any malformed input as a whole by
 * returning an empty string.
 */
#include "base/Strings.h"

#include <gtest/gtest.h>

namespace parlandor {
namespace {

TEST(AnsiCodePage, EveryByteSurvivesARoundTrip)
{
    std::string all;
    // All 256 byte values, including NUL, so every code page slot goes through the round trip.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(WideToAnsi(AnsiToWide(all)), all);
}

TEST(AnsiCodePage, UsesTheWindows1252Mapping)
{
    struct Case { unsigned char byte; char16_t wide; };
    // Bytes with no assigned Windows-1252 character (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the code
    // point of the same value, which keeps the round trip lossless.
    const Case cases[] = {
        {0x41, u'A'}, {0x80, u'\u20AC'}, {0x81, u'\u0081'}, {0x8D, u'\u008D'}, {0x8F, u'\u008F'},
        {0x90, u'\u0090'}, {0x9D, u'\u009D'}, {0x92, u'\u2019'}, {0x9F, u'\u0178'}, {0xE9, u'\u00E9'},
        {0x00, u'\0'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        EXPECT_EQ(AnsiToWide(std::string(1, static_cast<char>(c.byte))), std::u16string(1, c.wide));
    }
}

TEST(AnsiCodePage, CharactersWithoutAByteBecomeQuestionMarks)
{
    EXPECT_EQ(WideToAnsi(u"a\u4E2Db"), "a?b");
    EXPECT_EQ(WideToAnsi(u"\U0001F600"), "?");  // one character, one mark
    EXPECT_EQ(WideToAnsi(u"x\xD800y"), "x?y");  // lone surrogate
}

TEST(Utf8Decoder, DecodesWellFormedText)
{
    EXPECT_EQ(Utf8ToWide("Hola"), u"Hola");
    EXPECT_EQ(Utf8ToWide("\xC3\xA9t\xC3\xA9"), u"\u00E9t\u00E9");
    EXPECT_EQ(Utf8ToWide("\xE2\x82\xAC"), u"\u20AC");
    EXPECT_EQ(Utf8ToWide("\xF0\x9F\x98\x80"), u"\U0001F600");
    // An embedded NUL is decoded like any other character, because the length comes from the
    // string, not a terminator.
    EXPECT_EQ(Utf8ToWide(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
}

TEST(Utf8Decoder, MalformedInputGivesAnEmptyString)
{
    // A single bad sequence anywhere rejects the whole input; no partial result is returned.
    const char* cases[] = {
        "\xE9t",              // lone lead byte followed by a letter
        "ab\xC3",             // cut short at the end
        "\xE2\x82",           // three-byte sequence cut short
        "\xC3\x28",           // bad continuation
        "\x80",               // continuation without lead
        "\xC0\xAF",           // over-long slash
        "\xE0\x80\xAF",       // over-long
        "\xED\xA0\x80",       // surrogate
        "\xF4\x90\x80\x80",   // above U+10FFFF
        "\xFF",
    };
    for (const char* bytes : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_TRUE(Utf8ToWide(bytes).empty());
    }
}

TEST(Utf8Encoder, RoundTripsAndReplacesLoneSurrogates)
{
    const std::u16string text = u"a\u00E9\u20AC\U0001F600";
    EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
    // A lone low surrogate is encoded as the replacement character instead of being dropped.
    EXPECT_EQ(WideToUtf8(u"\xDC00"), "\xEF\xBF\xBD");
}

TEST(AsciiCase, TouchesOnlyTheAsciiLetters)
{
    // Bytes above 0x7F keep their value in both directions.
    EXPECT_EQ(AsciiUpperCase("c:\\logs\\s\xE9.log"), "C:\\LOGS\\S\xE9.LOG");
    EXPECT_EQ(AsciiLowerCase("ABC\xC9z"), "abc\xC9z");
}

} // namespace
} // namespace parlandor
