// Updates of a terminal view through its worker, on the GUI thread's event
// loop: queued lines and characters, trimming, the caret, redrawing, and a
// failing update.
#include "TerminalTestSupport.h"
#include "base/Exception.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <algorithm>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace parlandor {
namespace {

using namespace std::string_literals;
using test::Caret;
using test::CaretOf;
using test::WaitUntil;

// A default-constructed terminal, before any lines are set or queued: read-only, no wrapping, a
// limit of 100 lines and no text at all.
TEST(Terminal, StartsEmptyReadOnlyUnwrappedWithAHundredLines)
{
    TTerminal terminal;
    EXPECT_TRUE(terminal.isReadOnly());
    EXPECT_EQ(terminal.lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(terminal.MaxLines(), 100);
    EXPECT_TRUE(terminal.Lines().empty());
    EXPECT_EQ(terminal.Text(), "");
}

TEST(Terminal, LinesReadBackAsSetAndTextEndsEachWithCrLf)
{
    TTerminal terminal;
    // The 0xA0 byte is split from "ee" by string concatenation, because "\xa0ee" would be read as
    // one longer hex escape. The line must come back byte for byte.
    terminal.SetLines({"one", "", "thr\xa0" "ee"});
    EXPECT_EQ(terminal.Lines(), (TTerminalLines {"one", "", "thr\xa0" "ee"}));
    // Each line gets its own CR LF, the last one included, so the empty middle line shows up as
    // two CR LF pairs in a row.
    EXPECT_EQ(terminal.Text(), "one\r\n\r\nthr\xa0" "ee\r\n");
}

// Replacing the lines shown, from every shape of old and new lines that an
// update produces.
struct ReplaceRow {
    // RowName uses this name as the test case name.
    const char* name;
    TTerminalLines from;
    TTerminalLines to;
    TTerminalLines shown;  // `to` as the view reads it back
};

class TerminalLines : public testing::TestWithParam<ReplaceRow> {};

TEST_P(TerminalLines, ShowExactlyTheNewLines)
{
    const ReplaceRow& row = GetParam();
    TTerminal terminal;
    terminal.SetLines(row.from);
    ASSERT_EQ(terminal.Lines(), row.from);

    // Only the final state is checked: the lines read back and the block count, whatever the old
    // lines were.
    terminal.SetLines(row.to);

    EXPECT_EQ(terminal.Lines(), row.shown);
    // An empty document still holds one block, hence the floor of 1. For example, "ToNothing"
    // expects one block, not zero.
    EXPECT_EQ(terminal.document()->blockCount(), std::max<int>(1, int(row.shown.size())));
}

// The last two rows queue breaks inside a line. CR LF, a lone CR and a lone LF each split it, so
// "e\rf\ng" reads back as three lines. In the last row, "b\r" gives "b" and "", and "\nc" gives ""
// and "c". A break ending one entry is never merged with a break starting the next.
INSTANTIATE_TEST_SUITE_P(
    Terminal, TerminalLines,
    testing::Values(
        ReplaceRow {"FromNothing", {}, {"a", "b"}, {"a", "b"}},
        ReplaceRow {"ToNothing", {"a", "b"}, {}, {}},
        ReplaceRow {"AppendBelow", {"a", "b"}, {"a", "b", "c"}, {"a", "b", "c"}},
        ReplaceRow {"DropAboveAndAppendBelow", {"a", "b", "c"}, {"b", "c", "d", "e"}, {"b", "c", "d", "e"}},
        ReplaceRow {"DropAboveOnly", {"a", "b", "c"}, {"c"}, {"c"}},
        ReplaceRow {"LastLineChanged", {"a", "b", "c"}, {"b", "cX", ""}, {"b", "cX", ""}},
        ReplaceRow {"LastLineShortened", {"a", "long line"}, {"a", "lo"}, {"a", "lo"}},
        ReplaceRow {"EverythingNew", {"a", "b"}, {"x", "y"}, {"x", "y"}},
        ReplaceRow {"RepeatedEmptyLines", {"", "", "a", ""}, {"", "a", "", "b"}, {"", "a", "", "b"}},
        ReplaceRow {"KeptEmptyFirstLine", {"", "a"}, {"", "b"}, {"", "b"}},
        ReplaceRow {"NewLinesHoldingBreaks", {"a", "b"}, {"b", "c\r\nd", "e\rf\ng"}, {"b", "c", "d", "e", "f", "g"}},
        ReplaceRow {"BreakAtALineEndDoesNotJoinTheNext", {"a"}, {"a", "b\r", "\nc"}, {"a", "b", "", "", "c"}}),
    test::RowName());

// What a producer queues.
struct Queued {
    // QueueAll passes Line entries to AddLine and Text entries to AddText.
    enum Kind { Line, Text } kind;
    std::string text;
};

Queued Line(std::string text)
{
    return {Queued::Line, std::move(text)};
}

Queued Text(std::string text)
{
    return {Queued::Text, std::move(text)};
}

// Everything queued here is queued before the GUI thread runs the next
// update, so it is applied in one pass.
struct Step {
    std::vector<Queued> queued;
    // The lines expected once the step's queue has been applied.
    TTerminalLines shown;
    std::optional<Caret> caret;  // empty: not fixed by this step alone
};

struct UpdateRow {
    const char* name;
    TTerminalLines stored;
    std::int32_t maxLines;
    std::vector<Step> steps;
};

// Queues the entries in their order from the calling thread. The test then waits on the event loop
// for the result.
void QueueAll(TTerminal& terminal, const std::vector<Queued>& queued)
{
    for (const Queued& q : queued) {
        if (q.kind == Queued::Line)
            terminal.AddLine(q.text);
        else
            terminal.AddText(q.text);
    }
}

class TerminalUpdate : public testing::TestWithParam<UpdateRow> {};

TEST_P(TerminalUpdate, ShowsTheQueuedTextWithTheCaretAtTheOutputPosition)
{
    const UpdateRow& row = GetParam();
    TTerminal terminal;
    terminal.SetLines(row.stored);
    terminal.SetMaxLines(row.maxLines);
    // Set when the text changes while the view is still repainting. The test expects every rewrite
    // to happen with updates disabled, so this must stay false.
    bool redrawnWhileRewriting = false;
    QObject::connect(&terminal, &QPlainTextEdit::textChanged,
                     [&] { redrawnWhileRewriting |= terminal.updatesEnabled(); });

    for (std::size_t i = 0; i < row.steps.size(); ++i) {
        // Labels any failure with the 1-based step it came from.
        SCOPED_TRACE("step " + std::to_string(i + 1));
        const Step& step = row.steps[i];
        QueueAll(terminal, step.queued);
        // Polls through the event loop, because the update lands asynchronously. On timeout it
        // prints the lines actually shown.
        ASSERT_TRUE(WaitUntil([&] { return terminal.Lines() == step.shown; }))
            << "shown: " << testing::PrintToString(terminal.Lines());
        // A step without a caret checks only the lines.
        if (step.caret) {
            EXPECT_EQ(CaretOf(terminal), *step.caret);
        }
        // Each update must enable the view's updates again when it is done.
        EXPECT_TRUE(terminal.updatesEnabled());
    }
    EXPECT_FALSE(redrawnWhileRewriting);
}

// Worked rows follow. Text("abc") then Line("x"), queued in one pass, shows "x" above "abc". In
// the third row, "c\r" returns to column 0, so "X" overwrites "a" and gives "Xbc". A line feed
// keeps the column, so "abc\nd" puts "d" after three spaces, at column 4. With maxLines 0 only the
// update's own characters stay. The byte row checks that high bytes, a tab and a NUL all survive.
INSTANTIATE_TEST_SUITE_P(
    Terminal, TerminalUpdate,
    testing::Values(
        UpdateRow {"WholeLinesComeBeforeCharacters", {}, 100,
                   {{{Text("abc"), Line("x")}, {"x", "abc"}, Caret {1, 3}}}},
        UpdateRow {"ALineShownEarlierClosesTheCurrentLine", {}, 100,
                   {{{Line("x")}, {"x"}, Caret {0, 0}}, {{Text("y")}, {"x", "y"}, Caret {1, 1}}}},
        UpdateRow {"CharactersContinueTheLastLineShown", {}, 100,
                   {{{Text("ab")}, {"ab"}, Caret {0, 2}}, {{Text("c\r")}, {"abc"}, Caret {0, 0}},
                    {{Text("X")}, {"Xbc"}, Caret {0, 1}}}},
        UpdateRow {"StoredLinesReceiveCharactersAtColumnZero", {"hello"}, 100,
                   {{{Text("J")}, {"Jello"}, Caret {0, 1}}}},
        UpdateRow {"StoredLinesReceiveWholeLinesBelow", {"hello"}, 100,
                   {{{Line("x"), Line("y")}, {"hello", "x", "y"}, Caret {2, 0}}}},
        UpdateRow {"WholeLinesAreTrimmedToMaxLines", {"old"}, 3,
                   {{{Line("a"), Line("b"), Line("c"), Line("d"), Line("e")}, {"c", "d", "e"}, Caret {2, 0}}}},
        // One queued entry, two lines on screen; read back, they count as two.
        UpdateRow {"AQueuedLineHoldingCrLfShowsAsTwoLines", {}, 2,
                   {{{Line("one\r\ntwo")}, {"one", "two"}, std::nullopt},
                    {{Line("three")}, {"two", "three"}, Caret {1, 0}}}},
        UpdateRow {"MaxLinesZeroShowsOnlyTheUpdatesOwnCharacters", {"old"}, 0,
                   {{{Text("kept")}, {"kept"}, Caret {0, 4}}}},
        UpdateRow {"CrLfEndedTextsEachEndOnAFreshLine", {}, 100,
                   {{{Text("a\r\n"), Text("b\r\n")}, {"a", "b", ""}, Caret {2, 0}}}},
        UpdateRow {"ALoneLineFeedShowsTwoEmptyLines", {}, 100, {{{Text("\n")}, {"", ""}, Caret {1, 0}}}},
        UpdateRow {"LineFeedIndentsTheNextLineToTheColumn", {}, 100,
                   {{{Text("abc\nd")}, {"abc", "   d"}, Caret {1, 4}}}},
        UpdateRow {"EveryByteSurvivesTheView", {}, 100,
                   {{{Text("caf\xe9\xa0\x80\t\0"s)}, {"caf\xe9\xa0\x80\t\0"s}, Caret {0, 8}},
                    {{Text("!")}, {"caf\xe9\xa0\x80\t\0!"s}, Caret {0, 9}}}}),
    test::RowName());

// Records every distinct set of lines the view is rewritten to.
class Rewrites {
public:
    // Each text change reads back Lines() and records it only if it differs from the last recorded
    // set. Several signals for one rewrite therefore count once.
    explicit Rewrites(TTerminal& terminal)
    {
        QObject::connect(&terminal, &QPlainTextEdit::textChanged, [this, &terminal] {
            TTerminalLines lines = terminal.Lines();
            if (FShown.empty() || FShown.back() != lines)
                FShown.push_back(std::move(lines));
        });
    }
    const std::vector<TTerminalLines>& Shown() const { return FShown; }
    // True once any text change has been recorded.
    bool Any() const { return !FShown.empty(); }

private:
    std::vector<TTerminalLines> FShown;
};

TEST(Terminal, LineFeedsAmongCharactersExceedMaxLinesUntilTheNextUpdate)
{
    TTerminal terminal;
    terminal.SetMaxLines(3);
    // Three lines fill the limit of 3.
    terminal.AddLine("x");
    terminal.AddLine("y");
    terminal.AddLine("z");
    ASSERT_TRUE(WaitUntil([&] { return terminal.Lines() == TTerminalLines {"x", "y", "z"}; }));

    // Recording starts only after the first lines are shown, so their own rewrites are not
    // counted.
    Rewrites rewrites(terminal);
    // "a\r\nb" adds lines from within characters. The first rewrite shows five lines, above the
    // limit of 3.
    terminal.AddText("a\r\nb");
    ASSERT_TRUE(WaitUntil([&] { return rewrites.Any(); }));
    // An empty AddText still causes another update, and that update trims the view to its last
    // three lines.
    terminal.AddText("");
    ASSERT_TRUE(WaitUntil([&] { return terminal.Lines() == TTerminalLines {"z", "a", "b"}; }));

    const std::vector<TTerminalLines> expected {{"x", "y", "z", "a", "b"}, {"z", "a", "b"}};
    EXPECT_EQ(rewrites.Shown(), expected);
    // The caret is on the last line, after "b".
    EXPECT_EQ(CaretOf(terminal), (Caret {2, 1}));
}

// After "hello" has been shown and the caret moved away with a selection,
// an update that changes the text not at all, or only the output column,
// leaves the lines alone and puts the caret back at the output position.
struct CaretRow {
    const char* name;
    std::string chars;
    Caret caret;
};

class CaretOnlyUpdate : public testing::TestWithParam<CaretRow> {};

TEST_P(CaretOnlyUpdate, MovesTheCaretWithoutRewritingTheView)
{
    const CaretRow& row = GetParam();
    TTerminal terminal;
    terminal.AddText("hello");
    ASSERT_TRUE(WaitUntil([&] { return terminal.Lines() == TTerminalLines {"hello"}; }));
    // Selects positions 1 to 3 and makes that the view's caret, so any caret shown afterwards must
    // have been put back by the update.
    QTextCursor elsewhere(terminal.document());
    elsewhere.setPosition(1);
    elsewhere.setPosition(3, QTextCursor::KeepAnchor);
    terminal.setTextCursor(elsewhere);
    // Recording starts after the selection, so only changes caused by the update count.
    Rewrites rewrites(terminal);

    terminal.AddText(row.chars);

    ASSERT_TRUE(WaitUntil([&] { return CaretOf(terminal) == row.caret; })) << CaretOf(terminal);
    EXPECT_FALSE(rewrites.Any());
    EXPECT_EQ(terminal.Lines(), TTerminalLines {"hello"});
}

// The caret starts at column 5 after "hello". "" keeps it there, "\r" sends it to 0, and two
// backspaces move it from 5 to 3. A backspace at column 0 stays at 0.
INSTANTIATE_TEST_SUITE_P(Terminal, CaretOnlyUpdate,
                         testing::Values(CaretRow {"NothingNew", "", {0, 5}},
                                         CaretRow {"CarriageReturn", "\r", {0, 0}},
                                         CaretRow {"Backspaces", "\b\b", {0, 3}},
                                         CaretRow {"BackspacePastColumnZero", "\r\b", {0, 0}}),
                         test::RowName());

// Qt warnings, which the worker uses to report a failed update; they come
// from the worker's thread.
class WarningLog {
public:
    // Replaces the current message handler and restores it in the destructor, so capture lasts for
    // one object's scope.
    WarningLog() { FPrevious = qInstallMessageHandler(&WarningLog::Handle); }
    ~WarningLog() { qInstallMessageHandler(FPrevious); }
    WarningLog(const WarningLog&) = delete;
    WarningLog& operator=(const WarningLog&) = delete;

    static std::vector<std::string> Messages()
    {
        std::lock_guard lock(Mutex());
        return Store();
    }

private:
    // Stores messages of every type and ignores the context. The mutex is needed because messages
    // arrive from the worker's thread.
    static void Handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        std::lock_guard lock(Mutex());
        Store().push_back(message.toStdString());
    }
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::string>& Store()
    {
        // The store is function-static, so messages from earlier tests remain. The test therefore
        // searches for its report instead of comparing the whole list.
        static std::vector<std::string> store;
        return store;
    }

    QtMessageHandler FPrevious;
};

// Fails once on '!', before it changes anything.
class FailingTerminal : public TTerminal {
public:
    std::function<void()> failure;
    bool failed = false;

protected:
    // Throws on the first '!' only, before the base PutChar runs, so that character has not
    // changed Lines. `failed` is set before calling failure(), so the flag holds even though the
    // call throws.
    void PutChar(char Ch, TTerminalLines& Lines) override
    {
        if (Ch == '!' && !failed) {
            failed = true;
            failure();
        }
        TTerminal::PutChar(Ch, Lines);
    }
};

struct FailureRow {
    const char* name;
    std::function<void()> failure;
    std::string report;
};

class FailedUpdate : public testing::TestWithParam<FailureRow> {};

TEST_P(FailedUpdate, IsReportedAndTheWorkerGoesOn)
{
    const FailureRow& row = GetParam();
    WarningLog warnings;
    FailingTerminal terminal;
    terminal.failure = row.failure;
    // A first update that succeeds, so the failure happens against text already shown.
    terminal.AddText("ab");
    ASSERT_TRUE(WaitUntil([&] { return terminal.Lines() == TTerminalLines {"ab"}; }));

    // The throw happens at the '!'.
    terminal.AddText("!x");
    ASSERT_TRUE(WaitUntil([&] { return terminal.failed; }));
    // Updates are enabled again even after an update that threw.
    EXPECT_TRUE(terminal.updatesEnabled());

    // The characters stay queued and the next update applies them.
    terminal.AddText("y");
    // All of "!xy" follows "ab", so the '!' and 'x' from the failed pass were not lost.
    ASSERT_TRUE(WaitUntil([&] { return terminal.Lines() == TTerminalLines {"ab!xy"}; }));
    // The caret stands after five characters.
    EXPECT_EQ(CaretOf(terminal), (Caret {0, 5}));
    const std::vector<std::string> reported = WarningLog::Messages();
    EXPECT_NE(std::find(reported.begin(), reported.end(), row.report), reported.end())
        << testing::PrintToString(reported);
}

// Each kind of thrown value gets its own report line. There is one for the platform's exception
// class, one for std::exception and one for anything else, here an int.
INSTANTIATE_TEST_SUITE_P(
    Terminal, FailedUpdate,
    testing::Values(
        FailureRow {"PlatformException", [] { throw EConvertError("no such character"); },
                    "TTerminalThread: the terminal update failed: EConvertError: no such character"},
        FailureRow {"StandardException", [] { throw std::runtime_error("out of luck"); },
                    "TTerminalThread: the terminal update failed: std::exception: out of luck"},
        FailureRow {"AnythingElse", [] { throw 42; },
                    "TTerminalThread: the terminal update failed: unknown: not of the platform's base exception class"}),
    test::RowName());

} // namespace
} // namespace parlandor
