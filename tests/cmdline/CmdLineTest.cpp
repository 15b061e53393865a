/*
 * Tests switch lookup on the program's argument list. Arguments or SplitCommandLine installs the
 * list through SetProgramArguments, and GetSwitch or FindSwitch then search it for a switch whose
 * name is a prefix after "-" or "/". The global SwitchIndex records where the last search stopped,
 * and sfNext continues from there. The flags also select case-sensitive matching and upper, lower
 * or kept case for the returned value.
 */
#include "cmdline/CmdLine.h"

#include <gtest/gtest.h>

#include <optional>

namespace parlandor {
namespace {

class CmdLineTest : public ::testing::Test {
protected:
    // SwitchIndex is global and steers sfNext searches, so each test starts from 0.
    void SetUp() override { SwitchIndex = 0; }
    static void Arguments(std::vector<std::string> args)
    {
        // Argument 0 is the program name and is never searched.
        args.insert(args.begin(), "parlandor");
        SetProgramArguments(std::move(args));
    }
    // The value GetSwitch gives, or nothing when it finds no switch.
    static std::optional<std::string> Get(const std::string& name, TSwitchFlags flags)
    {
        // The sentinel shows that a failed GetSwitch leaves the output value unchanged.
        std::string value = "untouched";
        if (!GetSwitch(name, flags, value)) {
            EXPECT_EQ(value, "untouched");
            return std::nullopt;
        }
        return value;
    }
};

struct LogSwitchCase {
    std::vector<std::string> arguments;
    std::optional<std::string> value;
};

TEST_F(CmdLineTest, LogSwitchAsTheProgramReadsIt)
{
    // A switch needs exactly one leading "-" or "/", and the name must be followed directly by
    // what remains. "-L:" yields an empty value, whereas "-L" and "-LOG:x" do not match. The first
    // match wins, and upper-casing leaves bytes above 0x7F unchanged.
    const LogSwitchCase cases[] = {
        {{"-L:c:\\logs\\soap.log"}, "C:\\LOGS\\SOAP.LOG"},
        {{"/L:x"}, "X"},
        {{"-l:x"}, "X"},
        {{"-L:"}, ""},
        {{"-L"}, std::nullopt},
        {{"-Lx:y"}, std::nullopt},
        {{"--L:x"}, std::nullopt},
        {{"-LOG:x"}, std::nullopt},
        {{"L:x"}, std::nullopt},
        {{"other", "-L:first", "-L:second"}, "FIRST"},
        {{"-L:s\xE9.log"}, "S\xE9.LOG"},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.front());
        Arguments(c.arguments);
        EXPECT_EQ(Get("L:", sfUpperCase), c.value);
    }
}

TEST_F(CmdLineTest, QuotesAreRemovedWhereverTheyStand)
{
    // SplitCommandLine drops the quotes whether they wrap the whole argument or only the value,
    // and it keeps the space inside them.
    for (const char* line : {"parlandor \"-L:C:\\My Logs\\a.log\"", "parlandor -L:\"C:\\My Logs\\a.log\""}) {
        SCOPED_TRACE(line);
        SetProgramArguments(SplitCommandLine(line));
        EXPECT_EQ(Get("L:", sfUpperCase), "C:\\MY LOGS\\A.LOG");
    }
}

TEST_F(CmdLineTest, SplittingSkipsEmptyQuotesAndControlCharacters)
{
    // A lone "" yields no argument, a tab separates arguments, and quoted text joins the letters
    // beside it, so "c d"e becomes "c de".
    EXPECT_EQ(SplitCommandLine("a \"\" b\t\"c d\"e  \"\"f"),
              (std::vector<std::string>{"a", "b", "c de", "f"}));
}

TEST_F(CmdLineTest, NextStepsThroughRepeatedSwitchesAndPastTheEnd)
{
    // SwitchIndex takes the index of each hit, and sfNext searches after it. A miss sets it to the
    // argument count plus one, and every further miss raises it by one more.
    Arguments({"-L:one", "x", "-L:two"});
    EXPECT_EQ(Get("L:", sfUpperCase), "ONE");
    EXPECT_EQ(SwitchIndex, 1);
    EXPECT_EQ(Get("L:", sfUpperCase | sfNext), "TWO");
    EXPECT_EQ(SwitchIndex, 3);
    EXPECT_EQ(Get("L:", sfNext), std::nullopt);
    EXPECT_EQ(SwitchIndex, 4);  // argument count plus one
    EXPECT_FALSE(FindSwitch("L:", sfNext));
    EXPECT_EQ(SwitchIndex, 5);
}

TEST_F(CmdLineTest, NextOnTheFirstSearchStartsAtTheFirstArgument)
{
    Arguments({"-a"});
    // Starting from 0, sfNext begins at index 1, so the first argument is not skipped.
    EXPECT_TRUE(FindSwitch("a", sfNext));
    EXPECT_EQ(SwitchIndex, 1);
}

TEST_F(CmdLineTest, EmptyNameFindsTheFirstArgumentThatIsNoSwitch)
{
    Arguments({"-x", "/y", "File.TXT", "other"});
    // The argument is returned with its case kept, and SwitchIndex points at it.
    EXPECT_EQ(Get("", 0), "File.TXT");
    EXPECT_EQ(SwitchIndex, 3);
    Arguments({"-x"});
    EXPECT_EQ(Get("", 0), std::nullopt);
}

TEST_F(CmdLineTest, ANameMatchesEverySwitchThatBeginsWithIt)
{
    Arguments({"-Lfile"});
    // Whatever follows the name, including a colon, becomes the value.
    EXPECT_EQ(Get("L", 0), "file");
    Arguments({"-L:file"});
    EXPECT_EQ(Get("L", 0), ":file");
}

struct CaseFlagsCase {
    const char* argument;
    TSwitchFlags flags;
    std::optional<std::string> value;
};

TEST_F(CmdLineTest, CaseFlags)
{
    // sfCaseSensitive compares the name exactly. Upper case takes precedence over lower case, and
    // sfKeepCase overrides both. Case mapping touches only ASCII letters, and bits outside the
    // known flags have no effect.
    const CaseFlagsCase cases[] = {
        {"-l:Ab\xE9", sfCaseSensitive, std::nullopt},
        {"-L:Ab\xC9", sfCaseSensitive, "Ab\xC9"},
        {"-L:Ab\xE9", sfLowerCase, "ab\xE9"},
        {"-L:Ab\xE9", sfUpperCase, "AB\xE9"},
        {"-L:Ab", sfUpperCase | sfLowerCase, "AB"},
        {"-L:Ab", sfUpperCase | sfLowerCase | sfKeepCase, "Ab"},
        {"-L:Ab", 0, "Ab"},
        {"-L:Ab", static_cast<TSwitchFlags>(0xFF00 | sfLowerCase), "ab"},  // unknown bits ignored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.argument) + " flags " + std::to_string(c.flags));
        Arguments({c.argument});
        EXPECT_EQ(Get("L:", c.flags), c.value);
    }
}

TEST_F(CmdLineTest, NonAsciiLettersInTheNameKeepTheirCase)
{
    Arguments({"-\xE9:x"});
    // Name matching folds only ASCII, so 0xC9 and 0xE9 count as different letters.
    EXPECT_FALSE(FindSwitch("\xC9:", 0));
    EXPECT_TRUE(FindSwitch("\xE9:", 0));
}

} // namespace
} // namespace parlandor
