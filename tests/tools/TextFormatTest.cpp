// The in-process plain-text format must give what Apertium's own deformatter
// and reformatter give: the warm pipelines depend on it for output equal to a
// cold apertium call.
#include "ServiceTestSupport.h"

#include "babelfish_service/ApertiumTextFormat.h"
#include "babelfish_service/ProcessChain.h"
#include "base/PlatformFile.h"

#include <gtest/gtest.h>

#include <random>

namespace parlandor::babelfish::test {
namespace {

struct FormatCase {
    std::string Text;
    std::string Stream;
};

// Pinned so the rules hold on machines without Apertium as well.
const FormatCase KnownCases[] = {
    {"", ".[]"},
    {"Hello", "Hello.[]"},
    {"Hello.", "Hello..[]"},
    {"a b", "a b.[]"},
    {"a  b", "a[  ]b.[]"},
    {"a\tb", "a[\t]b.[]"},
    {"a\r\nb", "a[\r\n]b.[]"},
    {"a ~ b", "a[ ~ ]b.[]"},
    {"a\n\nb", "a.[][\n\n]b.[]"},
    {"a\r\n\r\nb", "a.[][\r\n\r\n]b.[]"},
    {"a\n \nb", "a[\n \n]b.[]"},
    {"a \n\n b", "a.[][ \n\n ]b.[]"},
    {"a ", "a.[] "},
    {"a\n", "a.[][\n]"},
    {"  a", "[  ]a.[]"},
    {"\n\na", ".[][\n\n]a.[]"},
    {"[x] ^y$ \\ / @ <z> {w}", "\\[x\\] \\^y\\$ \\\\ \\/ \\@ \\<z\\> \\{w\\}.[]"},
    {"caf\xC3\xA9 #*%&", "caf\xC3\xA9 #*%&.[]"},
};

TEST(TextFormat, DeformatsAndReformatsKnownTexts)
{
    for (const FormatCase& c : KnownCases) {
        EXPECT_EQ(DeformatText(c.Text), c.Stream) << "text: " << c.Text;
        EXPECT_EQ(ReformatText(c.Stream), c.Text) << "stream: " << c.Stream;
    }
}

TEST(TextFormat, ReformatResolvesOnlyEscapesAndAddedMarks)
{
    const FormatCase cases[] = {
        {"a\\nb", "a\\nb"},       // not an escape: kept
        {"a.x", "a.[x]"},         // brackets of a superblank go, its text stays
        {"a. ", "a. []"},         // a period not right before [] is the text's own
        {"a.[]", "a.\\[\\]"},     // escaped brackets are text
        {"ab", "a[].[]b"},
        {"a@/f", "a[@/f]"},       // never read as a file name
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(ReformatText(c.Stream), c.Text) << "stream: " << c.Stream;
}

std::string RandomText(std::mt19937& random, const std::vector<std::string>& pieces, std::size_t maxPieces)
{
    std::string text;
    for (std::size_t count = random() % (maxPieces + 1); count > 0; --count)
        text += pieces[random() % pieces.size()];
    return text;
}

class AgainstApertiumPrograms : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!platform::FileExists("/usr/bin/apertium-destxt") || !platform::FileExists("/usr/bin/apertium-retxt"))
            GTEST_SKIP() << "Apertium is not installed: install apertium";
    }

    static std::string Run(const char* program, const std::string& input)
    {
        ProcessResult result =
            RunProcess({program}, input, Clock::now() + std::chrono::seconds(30), ChildEnvironment({}));
        EXPECT_EQ(result.Errors, "") << program;
        return result.Output;
    }
};

TEST_F(AgainstApertiumPrograms, DeformatMatchesApertiumDestxt)
{
    for (const FormatCase& c : KnownCases)
        EXPECT_EQ(DeformatText(c.Text), Run("/usr/bin/apertium-destxt", c.Text)) << "text: " << c.Text;

    // Random texts over the characters the rules care about.
    std::mt19937 random(20240611);
    const std::vector<std::string> pieces = {"a", "b", " ", " ", "\t", "\n", "\n", "\r", "~", ".", "[", "]",
                                             "^", "$", "\\", "/", "@", "<", ">", "{", "}", "#", "\xC3\xA9"};
    for (int round = 0; round < 150; ++round) {
        std::string text = RandomText(random, pieces, 24);
        EXPECT_EQ(DeformatText(text), Run("/usr/bin/apertium-destxt", text)) << "text: " << text;
    }
}

TEST_F(AgainstApertiumPrograms, ReformatMatchesApertiumRetxt)
{
    for (const FormatCase& c : KnownCases)
        EXPECT_EQ(ReformatText(c.Stream), Run("/usr/bin/apertium-retxt", c.Stream)) << "stream: " << c.Stream;

    std::mt19937 random(7);
    const std::vector<std::string> pieces = {"a", ".", "[", "]", "\\", "@", " ", "^", "$", "/", "\n", "~", "x"};
    for (int round = 0; round < 150; ++round) {
        std::string stream = RandomText(random, pieces, 16);
        if (stream.find("[@") != std::string::npos)
            continue;  // apertium-retxt would read a file there; ours never does
        EXPECT_EQ(ReformatText(stream), Run("/usr/bin/apertium-retxt", stream)) << "stream: " << stream;
    }
}

} // namespace
} // namespace parlandor::babelfish::test
