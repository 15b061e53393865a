// Ending a terminal view and its worker at any moment, and producers without
// a view. Run under ASan and TSan: a worker that outlives its view, or an
// update that reaches a destroyed view, shows up there.
#include "TerminalTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace parlandor {
namespace {

using test::WaitUntil;

TEST(Terminal, ProducersWithoutAViewDoNothing)
{
    EXPECT_NO_FATAL_FAILURE(AddLine(nullptr, "line"));
    EXPECT_NO_FATAL_FAILURE(AddText(nullptr, "text"));
}

TEST(Terminal, ProducersThroughAPointerReachTheView)
{
    TTerminal terminal;
    AddLine(&terminal, "line");
    AddText(&terminal, "text");
    EXPECT_TRUE(WaitUntil([&] { return terminal.Lines() == TTerminalLines {"line", "text"}; }));
}

// A view that notes every character applied to it, so a test can tell that
// nothing reached it after its destruction began.
class WatchedTerminal : public TTerminal {
public:
    explicit WatchedTerminal(bool& destroyed) : FDestroyed(destroyed) {}
    ~WatchedTerminal() override { FDestroyed = true; }

protected:
    void PutChar(char Ch, TTerminalLines& Lines) override
    {
        EXPECT_FALSE(FDestroyed);
        TTerminal::PutChar(Ch, Lines);
    }

private:
    bool& FDestroyed;
};

// Brings the view and its worker to the moment of destruction.
struct MomentRow {
    const char* name;
    std::function<void(TTerminal&)> reach;
};

class TerminalDestroyed : public testing::TestWithParam<MomentRow> {};

TEST_P(TerminalDestroyed, EndsItsWorkerAndDropsWhatIsQueued)
{
    bool destroyed = false;
    auto terminal = std::make_unique<WatchedTerminal>(destroyed);
    GetParam().reach(*terminal);

    terminal.reset();  // returns only once the worker has ended
    // An update handed over before the destruction must not run now.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(destroyed);
}

void QueueMuch(TTerminal& terminal)
{
    for (int i = 0; i < 1000; ++i) {
        terminal.AddLine("line " + std::to_string(i));
        terminal.AddText("text\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, TerminalDestroyed,
    testing::Values(
        MomentRow {"RightAfterConstruction", [](TTerminal&) {}},
        MomentRow {"WithTextQueued", [](TTerminal& terminal) { QueueMuch(terminal); }},
        MomentRow {"WhileTheWorkerWaits",
                   [](TTerminal& terminal) {
                       terminal.AddText("shown");
                       ASSERT_TRUE(WaitUntil([&] { return terminal.Lines() == TTerminalLines {"shown"}; }));
                   }},
        // The GUI thread does not run events meanwhile, so the worker has
        // woken and handed its update over, and is waiting for it to run.
        MomentRow {"WithAnUpdateHandedOver",
                   [](TTerminal& terminal) {
                       QueueMuch(terminal);
                       std::this_thread::sleep_for(std::chrono::milliseconds(50));
                   }},
        MomentRow {"BetweenUpdatesOfABurst",
                   [](TTerminal& terminal) {
                       QueueMuch(terminal);
                       QCoreApplication::processEvents();
                       QueueMuch(terminal);
                   }}),
    test::RowName());

} // namespace
} // namespace parlandor
