/*
 * Pins the exact bytes TStreamLogger writes for its format flags and line length limit, using
 * MemoryLogger on its memory stream. LogAll opens the logger and logs a list of calls, returning
 * everything the stream holds so far. Hex and Letters build expected output and long input. The
 * table rows, each on a fresh logger, cover name and channel prefixes, divides, wrapping and raw
 * bytes. Further tests cover time stamps, the OnDivideStream handler, failures while formatting
 * and where Open starts writing.
 */
#include "LoggingTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>

namespace parlandor {
namespace {

using test::MemoryLogger;

struct Call {
    std::string name;
    std::uint8_t channel;
    std::string text;
};

// Renders bytes as the hexadecimal mode writes them: two uppercase digits and a blank per byte, so
// "Hi" gives "48 69 ".
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
        hex += ' ';
    }
    return hex;
}

// Repeats A to Z, so 28 letters end in "AB"; gives long text with no line break bytes.
std::string Letters(std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += static_cast<char>('A' + i % 26);
    return text;
}

// Runs the calls on a new, open logger and gives what its stream received.
std::string LogAll(MemoryLogger& logger, const std::vector<Call>& calls)
{
    // LogAll may be reused on one logger; the returned text is the whole stream, not just this
    // batch, as the second check of ConstructorDefaultsExample shows.
    logger.Open();
    for (const Call& call : calls)
        logger.Log(call.name, call.channel, call.text);
    return logger.Text();
}

TEST(StreamLoggerFormat, TrafficLogExample)
{
    const TLogFormatFlags trafficFlags {lfInsertChannel, lfDivideNames, lfDivideChannels, lfAutoCR};
    // The byte form of exactly these four flags is 142, and FromByte rebuilds the same set from
    // it.
    ASSERT_EQ(trafficFlags.Byte(), 142);
    MemoryLogger logger;
    logger.SetLogFlags(TLogFormatFlags::FromByte(142));
    logger.SetMaxLineLength(0);
    // The first call divides because a new logger has no channel yet, and "def" after the embedded
    // \r\n gets no prefix. Channel 2 divides again after the AutoCR break, leaving an empty line.
    // The second channel 3 call does not divide, but it still gets a prefix because AutoCR ended
    // the line.
    EXPECT_EQ(LogAll(logger, {{"", 1, "abc\r\ndef"}, {"", 2, "ghi"}, {"", 3, "E: x"}, {"", 3, "y"}}),
              "\r\n"
              "01) abc\r\n"
              "def\r\n"
              "\r\n"
              "02) ghi\r\n"
              "\r\n"
              "03) E: x\r\n"
              "03) y\r\n");
}

TEST(StreamLoggerFormat, ConstructorDefaultsExample)
{
    MemoryLogger logger;
    // The constructor sets these five flags, whose byte form is 47, and a limit of 80.
    EXPECT_EQ(logger.LogFlags().Byte(), 47);
    EXPECT_EQ(logger.LogFlags(),
              (TLogFormatFlags {lfInsertName, lfInsertChannel, lfDivideNames, lfDivideChannels, lfHexadecimal}));
    EXPECT_EQ(logger.MaxLineLength(), 80);
    EXPECT_EQ(LogAll(logger, {{"net", 5, "Hi!\r\n"}}), "\r\nnet-05)48 69 21 0D 0A ");
    // The prefix "net-05)" is 7 wide, plus 3 per hexadecimal byte: 7 + 5 * 3 = 22.
    EXPECT_EQ(logger.Column(), 22);
    // Without AutoCR the same channel continues the line; channel 6 divides and repeats the
    // prefix.
    EXPECT_EQ(LogAll(logger, {{"net", 5, "ok"}, {"net", 6, "x"}}), "\r\nnet-05)48 69 21 0D 0A 6F 6B \r\nnet-06)78 ");
}

TEST(StreamLoggerFormat, ConstructorDefaultsWrapAfterTheByteThatReachesTheLimit)
{
    const std::string text = Letters(30);
    struct Row {
        std::string name;
        std::size_t perLine;
    };
    // With net the prefix is 7 wide: 24 bytes reach column 79, and the 25th reaches 82, past 80.
    // With an empty name the prefix "-05)" is 4 wide: 4 + 25 * 3 = 79, so the 26th byte is the one
    // that wraps.
    for (const Row& row : {Row {"net", 25}, Row {"", 26}}) {
        MemoryLogger logger;
        const std::string prefix = row.name + "-05)";
        EXPECT_EQ(LogAll(logger, {{row.name, 5, text}}),
                  "\r\n" + prefix + Hex(text.substr(0, row.perLine)) + "\r\n" + prefix + Hex(text.substr(row.perLine)))
            << row.name;
    }
}

struct FormatRow {
    const char* name;
    TLogFormatFlags flags;
    // 0 never wraps and a negative value wraps after every byte; otherwise a line breaks after the
    // byte whose column reaches the limit.
    std::int32_t maxLineLength;
    std::vector<Call> calls;
    std::string expected;
};

class StreamLoggerFormatCase : public testing::TestWithParam<FormatRow> {};

TEST_P(StreamLoggerFormatCase, WritesExactly)
{
    const FormatRow& row = GetParam();
    MemoryLogger logger;
    logger.SetLogFlags(row.flags);
    logger.SetMaxLineLength(row.maxLineLength);
    EXPECT_EQ(LogAll(logger, row.calls), row.expected);
}

// A wrap on a call's last byte writes no break, but the next call starts a new logical line with
// its prefix. Line break bytes in the text count toward the column: with limit 8, "00) a\r\nb"
// reaches 8 and wraps after b.
INSTANTIATE_TEST_SUITE_P(
    Flags, StreamLoggerFormatCase,
    testing::Values(
        FormatRow {"EmptyTextWithAutoCRIsALineBreakAndSetsTheChannel",
                   {lfInsertChannel, lfDivideChannels, lfAutoCR}, 0, {{"", 1, ""}, {"", 1, "a"}}, "\r\n01) a\r\n"},
        FormatRow {"EmptyTextWritesNothingButSetsTheChannel",
                   {lfInsertChannel, lfDivideChannels}, 0, {{"", 1, "ab"}, {"", 2, ""}, {"", 2, "c"}},
                   "\r\n01) abc"},
        FormatRow {"FirstByteOfANewLoggerIsALineStart", {lfInsertName, lfInsertChannel}, 0, {{"n", 0, "x"}},
                   "n-00) x"},
        FormatRow {"DivideAtColumnZeroLeavesAnEmptyLine", {lfDivideChannels, lfAutoCR}, 0,
                   {{"", 1, "a"}, {"", 2, "b"}}, "\r\na\r\n\r\nb\r\n"},
        FormatRow {"OneDividePerByteWhenNameAndChannelChange", {lfInsertName, lfDivideNames, lfDivideChannels}, 0,
                   {{"a", 1, "x"}, {"b", 2, "y"}}, "\r\na-x\r\nb-y"},
        FormatRow {"NameChangeWithoutDivideInsertsMidLine", {lfInsertName, lfInsertChannel}, 0,
                   {{"a", 1, "x"}, {"b", 1, "y"}, {"b", 2, "z"}}, "a-01) xb-01) y02) z"},
        FormatRow {"ChannelChangeWithoutDivideInsertsMidLine", {lfInsertChannel}, 0,
                   {{"", 1, "x"}, {"", 2, "y"}, {"", 2, "z"}}, "01) x02) yz"},
        FormatRow {"EmptyNameIsAlone", {lfInsertName}, 0, {{"", 1, "x"}, {"net", 1, "y"}}, "-xnet-y"},
        FormatRow {"WrapMidCallBreaksTheLine", {lfInsertChannel}, 6, {{"", 1, "abcd"}}, "01) ab\r\n01) cd"},
        FormatRow {"WrapOnTheLastByteContinuesThePhysicalLine", {lfInsertChannel}, 6,
                   {{"", 1, "ab"}, {"", 1, "cd"}}, "01) ab01) cd"},
        FormatRow {"AutoCRAfterAWrapOnTheLastByte", {lfAutoCR}, 1, {{"", 0, "ab"}}, "a\r\nb\r\n"},
        FormatRow {"PrefixesWiderThanTheLimit", {lfInsertChannel}, 2, {{"", 1, "abc"}}, "01) a\r\n01) b\r\n01) c"},
        FormatRow {"NegativeLimitWrapsAfterEveryByte", {}, -1, {{"", 1, "abc"}}, "a\r\nb\r\nc"},
        FormatRow {"ZeroNeverWraps", {lfHexadecimal}, 0, {{"", 1, Letters(100)}}, Hex(Letters(100))},
        FormatRow {"LineBreakBytesCountAndStartNoPrefix", {lfInsertChannel}, 8, {{"", 0, "a\r\nbcdef"}},
                   "00) a\r\nb\r\n00) cdef"},
        FormatRow {"HighChannelAndNulBytes", {lfInsertChannel, lfHexadecimal}, 0,
                   {{"", 255, std::string("\0\xff", 2)}}, "FF)00 FF "},
        FormatRow {"RawBytesAreCopiedAsTheyAre", {}, 0, {{"", 0, std::string("a\0\x80", 3)}},
                   std::string("a\0\x80", 3)}),
    [](const testing::TestParamInfo<FormatRow>& row) { return row.param.name; });

// Whether a piece is a time stamp of one of the given dates: the date, a
// blank, then hh:nn:ss.zzz.
bool IsStampOf(const std::string& piece, const std::vector<std::string>& dates)
{
    // A stamp is the date plus 13 characters, following the shape below: each '0' must be a digit
    // and every other character must match exactly.
    for (const std::string& date : dates) {
        if (piece.size() != date.size() + 13 || piece.compare(0, date.size(), date) != 0)
            continue;
        const std::string time = piece.substr(date.size());
        bool fits = true;
        for (std::size_t i = 0; i < time.size(); ++i) {
            const char shape = " 00:00:00.000"[i];
            fits = fits && (shape == '0' ? std::isdigit(static_cast<unsigned char>(time[i])) != 0 : time[i] == shape);
        }
        if (fits)
            return true;
    }
    return false;
}

TEST(StreamLoggerStamp, EveryLineStartGetsAFreshStamp)
{
    MemoryLogger logger;
    logger.SetLogFlags({lfStamp, lfInsertChannel, lfDivideChannels, lfAutoCR});
    logger.SetMaxLineLength(0);
    const std::string before = FormatShortDate(Now());
    std::string text = LogAll(logger, {{"", 1, "abc"}, {"", 1, "d"}});
    // Dates from before and after the calls, so the check holds if the day changes while logging.
    const std::vector<std::string> datesAround {before, FormatShortDate(Now())};

    // \r\n <stamp>)01) abc\r\n <stamp>)01) d\r\n
    ASSERT_EQ(text.substr(0, 2), "\r\n");
    // The stamp runs from after the divide's "\r\n" to the ')' before the channel tag.
    std::size_t first = text.find(")01) abc\r\n");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_TRUE(IsStampOf(text.substr(2, first - 2), datesAround)) << text;
    // 10 is the length of ")01) abc\r\n"; the second line has no divide, so its stamp begins right
    // there.
    std::size_t second = first + 10;
    std::size_t secondEnd = text.find(")01) d\r\n", second);
    ASSERT_NE(secondEnd, std::string::npos) << text;
    EXPECT_TRUE(IsStampOf(text.substr(second, secondEnd - second), datesAround)) << text;
    // 8 is the length of ")01) d\r\n", so nothing follows the second line.
    EXPECT_EQ(text.size(), secondEnd + 8);
}

TEST(StreamLoggerDivide, AskedForEveryByteThatNoNameOrChannelDivides)
{
    MemoryLogger logger;
    logger.SetLogFlags({lfDivideChannels, lfDivideStream});
    std::vector<std::string> asked;
    logger.OnDivideStream = [&](TComponent& sender, const AnsiString& aLogName, std::uint8_t aChannel,
                                AnsiString& aText, std::int32_t& I, bool& aDivide) {
        EXPECT_EQ(&sender, &logger);
        EXPECT_FALSE(aDivide);
        asked.push_back(aLogName + "/" + std::to_string(aChannel) + "/" + aText + "/" + std::to_string(I));
    };
    LogAll(logger, {{"n", 1, "ab"}, {"n", 1, "cd"}, {"n", 1, ""}});
    EXPECT_EQ(asked, (std::vector<std::string> {"n/1/ab/2", "n/1/cd/1", "n/1/cd/2"}));
}

TEST(StreamLoggerDivide, DivideBeforeALineStartLeavesAnEmptyLine)
{
    MemoryLogger logger;
    logger.SetLogFlags(lfDivideStream);
    logger.OnDivideStream = [](TComponent&, const AnsiString&, std::uint8_t, AnsiString& aText, std::int32_t& I,
                               bool& aDivide) { aDivide = aText[static_cast<std::size_t>(I - 1)] == '|'; };
    EXPECT_EQ(LogAll(logger, {{"", 0, "|x"}, {"", 0, "a|b"}}), "\r\n|xa\r\n|b");
}

TEST(StreamLoggerDivide, HandlerMayReplaceTheFormattersCopyAndMoveOn)
{
    MemoryLogger logger;
    logger.SetLogFlags({lfDivideStream, lfAutoCR});
    logger.OnDivideStream = [](TComponent&, const AnsiString&, std::uint8_t, AnsiString& aText, std::int32_t& I,
                               bool&) {
        if (aText == "hello") {
            aText = "HELLO WORLD";
            // Position 7 of the replacement is 'W', so formatting continues there and "HELLO " is
            // skipped.
            I = 7;
        }
    };
    const std::string callersText = "hello";
    EXPECT_EQ(LogAll(logger, {{"", 0, callersText}}), "WORLD\r\n");
    EXPECT_EQ(callersText, "hello");
}

TEST(StreamLoggerDivide, HandlerLeavingTheTextEndsTheCall)
{
    // Positions outside 1 to 3 end the formatting of "abc" after "a"; AutoCR still ends the line
    // and the next call is unaffected.
    for (std::int32_t outside : {0, -3, 4, 99}) {
        MemoryLogger logger;
        logger.SetLogFlags({lfDivideStream, lfAutoCR});
        logger.OnDivideStream = [outside](TComponent&, const AnsiString&, std::uint8_t, AnsiString&,
                                          std::int32_t& I, bool&) {
            if (I == 2)
                I = outside;
        };
        EXPECT_EQ(LogAll(logger, {{"", 0, "abc"}, {"", 0, "x"}}), "a\r\nx\r\n") << outside;
    }
}

TEST(StreamLoggerDivide, FailureKeepsTheStateOfTheBytesAlreadyFormatted)
{
    MemoryLogger logger;
    logger.SetLogFlags({lfInsertChannel, lfDivideStream});
    logger.OnDivideStream = [](TComponent&, const AnsiString&, std::uint8_t, AnsiString& aText, std::int32_t& I,
                               bool&) {
        // Fails at "c", after "01) ab" has been formatted.
        if (aText == "abcd" && I == 3)
            throw EAbort(SOperationAborted);
    };
    std::string reported;
    logger.OnException = [&](TComponent&, const Exception& e) { reported = test::Describe(e); };
    // The failed call writes nothing, but "01) ab" has moved the column on,
    // so the next byte is no line start and gets no tag.
    EXPECT_EQ(LogAll(logger, {{"", 1, "abcd"}, {"", 1, "x"}}), "x");
    EXPECT_EQ(reported, "EAbort: Operation aborted");
}

TEST(StreamLoggerStream, OpenAppendsOutsideDesignModeOnly)
{
    for (bool designing : {false, true}) {
        MemoryLogger logger;
        logger.Output.WriteBuffer("xyz", 3);
        logger.Output.SetPosition(0);
        logger.SetDesigning(designing);
        logger.SetLogFlags({});
        // Outside design mode Open writes after the existing "xyz"; in design mode writing starts
        // at position 0 and overwrites "xy".
        EXPECT_EQ(LogAll(logger, {{"", 0, "ab"}}), designing ? "abz" : "xyzab");
    }
}

TEST(StreamLoggerStream, WithoutAStreamWritesNothingAndRaisesNothing)
{
    test::Trace trace;
    MemoryLogger logger(trace);
    logger.Target = nullptr;
    logger.Open();
    logger.Log("", 1, "nowhere");
    // With no stream, formatting and writing still run, and no DoException step appears.
    EXPECT_EQ(trace, (test::Trace {"DoOpen", "FormatText", "WriteText"}));
}

} // namespace
} // namespace parlandor
