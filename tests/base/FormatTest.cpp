/*
 * Checks FormatInt, which fills at most one integer placeholder in a printf-like format, and
 * FillMessage, which fills %s placeholders in order. The tests cover widths, precisions, hex and
 * unsigned output, and escaped percent signs. They also check that every rejected format raises
 * EConvertError with a message that quotes the whole format.
 */
#include "base/Exception.h"
#include "base/Format.h"

#include <gtest/gtest.h>

namespace parlandor {
namespace {

struct FormatCase {
    const char* format;
    int value;
    const char* expected;
};

class FormatIntTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatIntTest, Formats)
{
    const auto& c = GetParam();
    EXPECT_EQ(FormatInt(c.format, c.value), c.expected);
}

// Precision pads digits with zeros and never truncates (1234 stays four digits). The sign comes
// before the zero padding, so -7 gives "-007". Hex is upper case, and -1 under %X or %u shows its
// 32-bit unsigned value.
INSTANTIATE_TEST_SUITE_P(Placeholders, FormatIntTest, ::testing::Values(
    FormatCase{"trace.log", 2, "trace.log"},
    FormatCase{"trace%d.log", 0, "trace0.log"},
    FormatCase{"trace%D.log", 7, "trace7.log"},
    FormatCase{"trace%.3d.log", 1, "trace001.log"},
    FormatCase{"trace%.3d.log", 1234, "trace1234.log"},
    FormatCase{"%5d|", 42, "   42|"},
    FormatCase{"%-5d|", 42, "42   |"},
    FormatCase{"%6.3d|", 7, "   007|"},
    FormatCase{"%.3d", -7, "-007"},
    FormatCase{"%x", 255, "FF"},
    FormatCase{"%.2x)", 1, "01)"},
    FormatCase{"%X", -1, "FFFFFFFF"},
    FormatCase{"%u", -1, "4294967295"},
    FormatCase{"100%%", 3, "100%"},
    FormatCase{"%%d", 3, "%d"},
    FormatCase{"", 3, ""}));

TEST(FormatIntFailure, NamesTheWholeFormat)
{
    // Covers a non-integer conversion, two placeholders, a bare or trailing percent sign, and a
    // width or precision with no conversion letter.
    const char* bad[] = {"%s.log", "%d-%d", "%", "log%", "%.3", "%f", "%5"};
    for (const char* format : bad) {
        SCOPED_TRACE(format);
        try {
            FormatInt(format, 1);
            ADD_FAILURE() << "no failure";
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.ClassName(), "EConvertError");
            EXPECT_EQ(e.Message(), std::string("Format '") + format + "' invalid or incompatible with argument");
        }
    }
}

TEST(FillMessage, FillsEachPlaceholderInTurn)
{
    EXPECT_EQ(FillMessage("Cannot open file \"%s\". %s", {"/x", "No such file"}),
              "Cannot open file \"/x\". No such file");
    // With too few values, the remaining placeholders stay in the text unchanged.
    EXPECT_EQ(FillMessage("%s and %s", {"one"}), "one and %s");
}

} // namespace
} // namespace parlandor
