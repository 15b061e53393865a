// The Unicode memo: its whole text as a wide string with CR LF line breaks.
#include "FormDriver.h"

#include "app/TntMemo.h"

#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <vector>

namespace parlandor {
namespace {

// Each case replaces the whole text and checks the block count and the text read back. A lone CR
// counts as a break and reads back as CR LF. For example, "a\r\r\nb" gives three blocks, one for
// the lone CR and one for the CR LF, and reads back with two CR LF pairs.
TEST(MemoTest, ReplacingTheTextBreaksLinesAtCrLfAndLoneCr)
{
    struct Case {
        const char* what;
        WideString text;
        int lines;
        WideString readBack;
    };
    const std::vector<Case> cases{
        {"empty", u"", 1, u""},
        {"one line", u"abc", 1, u"abc"},
        {"CR LF", u"a\r\nb", 2, u"a\r\nb"},
        {"lone CR", u"a\rb", 2, u"a\r\nb"},
        {"CR before CR LF", u"a\r\r\nb", 3, u"a\r\n\r\nb"},
        {"empty line between", u"a\r\n\r\nb", 3, u"a\r\n\r\nb"},
        {"trailing break", u"a\r\n", 2, u"a\r\n"},
        {"characters kept as they are", u"\u00a0x\u20ac\U0001F600\t", 1, u"\u00a0x\u20ac\U0001F600\t"},
    };
    // One memo is reused for every case, so SetText must replace the earlier text, not add to it.
    TTntMemo memo;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        memo.SetText(c.text);
        EXPECT_EQ(memo.document()->blockCount(), c.lines);
        EXPECT_EQ(memo.Text(), c.readBack);
    }
}

TEST(MemoTest, TypedLineBreaksReadAsCrLf)
{
    TTntMemo memo;
    // Key clicks reach the memo only once it is shown and active.
    ASSERT_TRUE(gui_test::ShowActive(memo));
    QTest::keyClicks(&memo, "ab");
    QTest::keyClick(&memo, Qt::Key_Return);
    QTest::keyClicks(&memo, "cd");
    // Shift+Return is tested on its own because the editor may make a different break for it;
    // Text() must still give CR LF.
    QTest::keyClick(&memo, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&memo, "ef");
    EXPECT_EQ(memo.Text(), u"ab\r\ncd\r\nef");
}

TEST(MemoTest, LongLinesWrapAtTheRightEdge)
{
    TTntMemo memo;
    // The width is set before showing so the text wraps at 120 pixels. The text holds no line
    // breaks, so any extra lines exist only in the layout.
    memo.resize(120, 200);
    memo.SetText(u"the quick brown fox jumps over the lazy dog and keeps on running far away");
    ASSERT_TRUE(gui_test::ShowActive(memo));
    const QTextLayout* layout = memo.document()->firstBlock().layout();
    ASSERT_NE(layout, nullptr);
    // Wrapping is visual only: the first block lays out over several lines, yet the text read back
    // has no breaks added.
    EXPECT_GT(layout->lineCount(), 1);
    EXPECT_EQ(memo.Text(), u"the quick brown fox jumps over the lazy dog and keeps on running far away");
}

} // namespace
} // namespace parlandor
