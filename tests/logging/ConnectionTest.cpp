/*
 * Tests TConnection's open and close protocol through ProbeConnection, which records DoOpen,
 * DoClose and the Before/After events in one Trace and can be made to fail. The tests cover event
 * order, cleanup after a failed open, which state each failing step leaves, deferred activation
 * while loading, and destruction that closes without events. The same file also checks
 * TimeStampText and the StreamToString, ReadString and WriteString helpers. For these,
 * UntouchableStream proves where no read or write happens.
 */
#include "LoggingTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace parlandor {
namespace {

using test::Trace;

// A connection whose two abstract steps are traced and can be made to fail.
class ProbeConnection : public TConnection {
public:
    // TraceEvents records the event handlers into the same trace, so their order relative to
    // DoOpen and DoClose can be compared.
    explicit ProbeConnection(Trace& trace) : FTrace(trace) { test::TraceEvents(*this, trace); }
    // CloseOnDestroy is called while this class's DoClose still overrides the base one, so
    // destroying an open connection runs the traced DoClose.
    ~ProbeConnection() override { CloseOnDestroy(); }

    bool FailOpen = false;
    bool FailClose = false;

protected:
    void DoOpen() override
    {
        FTrace.push_back("DoOpen");
        if (FailOpen)
            throw EFOpenError("open refused");
    }
    void DoClose() override
    {
        FTrace.push_back("DoClose");
        if (FailClose)
            throw EFileStreamError("close refused");
    }

private:
    Trace& FTrace;
};

// Returns the Describe text of a thrown Exception, or "" when the action does not throw. Other
// exception types propagate.
std::string FailureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return test::Describe(e);
    }
    return "";
}

TEST(ConnectionActivation, OpensAndClosesOnceWithEventsInOrder)
{
    Trace trace;
    ProbeConnection connection(trace);
    connection.Open();
    // Opening an already open connection does nothing, so only one DoOpen appears in the trace.
    connection.SetActive(true);
    EXPECT_TRUE(connection.Active());
    EXPECT_EQ(trace, (Trace {"BeforeOpen", "DoOpen", "AfterOpen"}));

    trace.clear();
    connection.Close();
    connection.SetActive(false);
    EXPECT_FALSE(connection.Active());
    EXPECT_EQ(trace, (Trace {"BeforeClose", "DoClose", "AfterClose"}));
}

TEST(ConnectionActivation, ClosedConnectionIgnoresClose)
{
    Trace trace;
    ProbeConnection connection(trace);
    // Closing a connection that is not open runs no step and fires no event.
    connection.Close();
    EXPECT_TRUE(trace.empty());
}

TEST(ConnectionActivation, FailingOpenClosesAgainAndPassesTheSameFailure)
{
    Trace trace;
    ProbeConnection connection(trace);
    connection.FailOpen = true;
    // The failed DoOpen is followed by a cleanup DoClose without close events, AfterOpen never
    // runs, and the original exception is rethrown.
    EXPECT_EQ(FailureOf([&] { connection.Open(); }), "EFOpenError: open refused");
    EXPECT_FALSE(connection.Active());
    EXPECT_EQ(trace, (Trace {"BeforeOpen", "DoOpen", "DoClose"}));

    // When that DoClose fails too, its failure is the one that travels.
    trace.clear();
    connection.FailClose = true;
    EXPECT_EQ(FailureOf([&] { connection.Open(); }), "EFileStreamError: close refused");
    EXPECT_FALSE(connection.Active());

    // The connection can open once the resource is there.
    connection.FailOpen = false;
    connection.FailClose = false;
    connection.Open();
    EXPECT_TRUE(connection.Active());
}

// A failure in any step but DoOpen leaves the later steps undone.
struct StepFailure {
    const char* name;
    bool startOpen;
    std::function<void(ProbeConnection&)> arm;
    Trace expected;
    bool activeAfter;
};

class ConnectionStepFailure : public testing::TestWithParam<StepFailure> {};

TEST_P(ConnectionStepFailure, LeavesTheStateOfTheLastStepDone)
{
    const StepFailure& row = GetParam();
    Trace trace;
    ProbeConnection connection(trace);
    if (row.startOpen)
        connection.Open();
    trace.clear();
    row.arm(connection);
    // Each row arms one failure and then flips the state away from where it started.
    EXPECT_NE(FailureOf([&] { connection.SetActive(!row.startOpen); }), "");
    EXPECT_EQ(trace, row.expected);
    EXPECT_EQ(connection.Active(), row.activeAfter);
    // Disarmed so that the destructor's close does not throw.
    connection.FailClose = false;
}

void Abort(TConnection&)
{
    // Used as a failing event handler; EAbort stands in for a handler that cancels the step.
    throw EAbort(SOperationAborted);
}

// BeforeOpen and BeforeClose failures stop before any step runs. AfterOpen leaves the connection
// open, DoClose leaves it open, and AfterClose leaves it closed.
INSTANTIATE_TEST_SUITE_P(
    Steps, ConnectionStepFailure,
    testing::Values(
        StepFailure {"BeforeOpen", false, [](ProbeConnection& c) { c.BeforeOpen = Abort; }, {}, false},
        StepFailure {"AfterOpen", false, [](ProbeConnection& c) { c.AfterOpen = Abort; }, {"BeforeOpen", "DoOpen"},
                     true},
        StepFailure {"BeforeClose", true, [](ProbeConnection& c) { c.BeforeClose = Abort; }, {}, true},
        StepFailure {"DoClose", true, [](ProbeConnection& c) { c.FailClose = true; }, {"BeforeClose", "DoClose"},
                     true},
        StepFailure {"AfterClose", true, [](ProbeConnection& c) { c.AfterClose = Abort; },
                     {"BeforeClose", "DoClose"}, false}),
    [](const testing::TestParamInfo<StepFailure>& row) { return row.param.name; });

// While loading, SetActive only stores the wish. EndLoading then opens, with full events, only
// when true was stored.
TEST(ConnectionLoading, StoredActiveOpensOnlyAtTheEndOfLoading)
{
    for (bool stored : {true, false}) {
        SCOPED_TRACE(stored);
        Trace trace;
        ProbeConnection connection(trace);
        connection.BeginLoading();
        connection.SetActive(stored);
        EXPECT_FALSE(connection.Active());
        EXPECT_TRUE(trace.empty());
        connection.EndLoading();
        EXPECT_EQ(connection.Active(), stored);
        EXPECT_EQ(trace, (stored ? Trace {"BeforeOpen", "DoOpen", "AfterOpen"} : Trace {}));
    }
}

TEST(ConnectionLoading, FailingOpenAtTheEndOfLoadingReachesTheLoader)
{
    Trace trace;
    ProbeConnection connection(trace);
    connection.FailOpen = true;
    connection.BeginLoading();
    connection.Open();
    // The open failure reaches the EndLoading caller, yet loading is already over and the
    // connection stays closed.
    EXPECT_EQ(FailureOf([&] { connection.EndLoading(); }), "EFOpenError: open refused");
    EXPECT_FALSE(connection.Active());
    EXPECT_FALSE(connection.IsLoading());
}

TEST(ConnectionDestruction, ClosesAnOpenConnectionWithoutCloseEvents)
{
    for (bool open : {true, false}) {
        SCOPED_TRACE(open);
        Trace trace;
        auto connection = std::make_unique<ProbeConnection>(trace);
        if (open)
            connection->Open();
        trace.clear();
        connection.reset();
        // An open connection gets one DoClose with no Before/AfterClose events, and a closed one
        // gets nothing.
        EXPECT_EQ(trace, open ? Trace {"DoClose"} : Trace {});
    }
}

TEST(ConnectionDestruction, OwnerDestroysAnOpenConnectionWithoutCloseEvents)
{
    Trace trace;
    {
        TComponent owner;
        owner.CreateOwned<ProbeConnection>(trace).Open();
        trace.clear();
    }
    // Destruction through the owner closes the same way as a direct delete.
    EXPECT_EQ(trace, (Trace {"DoClose"}));
}

TEST(ConnectionBase, AbstractStepsFail)
{
    TConnection connection;
    // The base DoOpen raises EAbstractError, and the connection stays inactive.
    EXPECT_EQ(FailureOf([&] { connection.Open(); }), "EAbstractError: Abstract Error");
    EXPECT_FALSE(connection.Active());
}

TEST(ConnectionBase, CheckInactiveRefusesAnOpenConnection)
{
    Trace trace;
    ProbeConnection connection(trace);
    EXPECT_NO_THROW(connection.CheckInactive());
    connection.Open();
    // CheckInactive raises only while the connection is open, and RaiseConnectError wraps any text
    // in EConnectError.
    EXPECT_EQ(FailureOf([&] { connection.CheckInactive(); }), "EConnectError: Connection is active");
    EXPECT_EQ(FailureOf([] { RaiseConnectError("broken pipe"); }), "EConnectError: broken pipe");
}

TEST(TimeStamp, ShortDateThenTwentyFourHourTimeWithMilliseconds)
{
    struct Row {
        TDateTime moment;
        const char* time;
    };
    // Moment fields are year, month, day, hour, minute, second and millisecond. The time is padded
    // to two digits per field and three for milliseconds, so 7 ms becomes ".007".
    const Row rows[] = {
        {{2024, 12, 13, 18, 20, 5, 42}, " 18:20:05.042"},
        {{2001, 1, 2, 0, 0, 0, 7}, " 00:00:00.007"},
        {{1999, 7, 31, 23, 59, 59, 999}, " 23:59:59.999"},
        {{2020, 2, 29, 9, 5, 0, 100}, " 09:05:00.100"},
    };
    for (const Row& row : rows) {
        std::string expected = FormatShortDate(row.moment) + row.time;
        EXPECT_EQ(TimeStampText(row.moment), expected);
    }
}

// A memory stream that refuses every read and write, to show which calls
// never touch it.
class UntouchableStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
    // Both calls throw, so any test that passes with this stream proves it was never read or
    // written.
    std::size_t Read(void*, std::size_t) override { throw std::logic_error("read"); }
    std::size_t Write(const void*, std::size_t) override { throw std::logic_error("write"); }
};

TEST(StreamStrings, StreamToStringReadsFromThePositionToTheEnd)
{
    const std::string data("ab\0cd", 5);
    // Positions 2 and 5 return "\0cd" and "" and leave the position at 5. Position 9 lies past the
    // end, returns "" and is not moved back.
    for (std::int64_t position : {0, 2, 5, 9}) {
        TMemoryStream stream(data);
        stream.SetPosition(position);
        std::string expected = position < 5 ? data.substr(static_cast<std::size_t>(position)) : "";
        EXPECT_EQ(StreamToString(stream), expected) << position;
        EXPECT_EQ(stream.Position(), std::max<std::int64_t>(position, 5));
    }
    UntouchableStream atEnd(data);
    atEnd.SetPosition(7);
    // Past the end, StreamToString returns "" without calling Read.
    EXPECT_EQ(StreamToString(atEnd), "");
}

TEST(StreamStrings, ReadStringIsExact)
{
    TMemoryStream stream(std::string("x\0yz", 4));
    EXPECT_EQ(ReadString(stream, 3), std::string("x\0y", 3));
    // Only one byte is left after the first read, so an exact read of 2 fails.
    EXPECT_EQ(FailureOf([&] { ReadString(stream, 2); }), "EReadError: Stream read error");

    UntouchableStream untouchable(std::string("abc"));
    // A zero or negative count returns "" without reading.
    EXPECT_EQ(ReadString(untouchable, 0), "");
    EXPECT_EQ(ReadString(untouchable, -5), "");
}

TEST(StreamStrings, WriteStringIsExactAndSkipsEmptyText)
{
    UntouchableStream untouchable;
    // Empty text never reaches Write.
    EXPECT_NO_THROW(WriteString("", untouchable));

    test::LimitedStream limited(3);
    WriteString("ab", limited);
    // The limit of 3 lets "c" through before the exact write fails.
    EXPECT_EQ(FailureOf([&] { WriteString("cde", limited); }), "EWriteError: Stream write error");
    EXPECT_EQ(limited.Data(), "abc");  // what went out stays
}

} // namespace
} // namespace parlandor
