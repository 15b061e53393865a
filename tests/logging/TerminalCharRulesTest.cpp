// The character rules of the terminal, applied to a work list directly.
#include "TerminalTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace parlandor {
namespace {

using namespace std::string_literals;

// One run of PutChar calls: the work list and cursor column before, the characters fed in order,
// and the expected list and column after.
struct CharRow {
    const char* name;
    TTerminalLines before;
    std::int32_t columnBefore;
    std::string chars;
    TTerminalLines after;
    std::int32_t columnAfter;
};

class CharRules : public testing::TestWithParam<CharRow> {};

TEST_P(CharRules, ChangeTheLastLineAndTheColumn)
{
    const CharRow& row = GetParam();
    test::ProbeTerminal terminal;
    TTerminalLines lines = row.before;
    // CursorColumn is writable, so a row can start mid-line or past the end of the last line.
    terminal.CursorColumn() = row.columnBefore;

    // Each character goes to the given list with one PutChar call.
    for (char ch : row.chars)
        terminal.PutChar(ch, lines);

    EXPECT_EQ(lines, row.after);
    EXPECT_EQ(terminal.CursorColumn(), row.columnAfter);
}

// Only the last line is overwritten. Carriage return sets column 0, and line feed appends a line
// padded with blanks up to the column. Backspace moves back one without erasing and stops at 0.
// Writing past the end pads with blanks. An empty list gains a line on any character, or two on a
// lone line feed. Every other byte is stored as it is.
INSTANTIATE_TEST_SUITE_P(
    Terminal, CharRules,
    testing::Values(
        CharRow {"FirstCharacterCreatesTheLine", {}, 0, "a", {"a"}, 1},
        CharRow {"BackspaceIntoEmptyCreatesAnEmptyLine", {}, 0, "\b", {""}, 0},
        CharRow {"CarriageReturnIntoEmptyCreatesAnEmptyLine", {}, 0, "\r", {""}, 0},
        CharRow {"LoneLineFeedIntoEmptyGivesTwoEmptyLines", {}, 0, "\n", {"", ""}, 0},
        CharRow {"CarriageReturnGoesBackToColumnZero", {}, 0, "hello\rJ", {"Jello"}, 1},
        CharRow {"LineFeedKeepsTheColumn", {}, 0, "abc\nd", {"abc", "   d"}, 4},
        CharRow {"CarriageReturnLineFeedStartsAFreshLine", {}, 0, "ab\r\ncd", {"ab", "cd"}, 2},
        CharRow {"BackspaceMovesBackWithoutErasing", {}, 0, "ab\b", {"ab"}, 1},
        CharRow {"BackspaceThenOverwrite", {}, 0, "ab\bX", {"aX"}, 2},
        CharRow {"BackspaceAtColumnZeroChangesNothing", {"ab"}, 0, "\bX", {"Xb"}, 1},
        CharRow {"OverwriteInTheMiddle", {"hello"}, 1, "EY", {"hEYlo"}, 3},
        CharRow {"WritingPastTheEndPadsWithSpaces", {"ab"}, 5, "X", {"ab   X"}, 6},
        CharRow {"OnlyTheLastLineIsWritten", {"first", "second"}, 0, "X", {"first", "Xecond"}, 1},
        CharRow {"LineFeedAfterStoredLinesAppendsBelow", {"one", "two"}, 2, "\n", {"one", "two", "  "}, 2},
        CharRow {"TabNulAndOtherControlsAreWrittenAsIs", {}, 0, "\t\0\x1b\x7f"s, {"\t\0\x1b\x7f"s}, 4},
        CharRow {"BytesAboveAsciiAreWrittenAsIs", {}, 0, "caf\xe9\xa0\x80", {"caf\xe9\xa0\x80"}, 6}),
    test::RowName());

} // namespace
} // namespace parlandor
