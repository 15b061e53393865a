/*
 * Checks the Log entry point of TStreamLogger through MemoryLogger. MemoryLogger notes each
 * DoOpen, FormatText, WriteText, DoClose and DoException step in a shared Trace, and TraceEvents
 * adds the four open and close events to the same Trace. A table of AutoOpen rows makes one step
 * fail at a time. Each row pins the exact step order, whether the logger is left open, what
 * reached the stream, and that each DoException matches one OnException report. Further tests
 * cover open loggers, refused channels, handlers that log into the same logger, failures that
 * reach the caller and a missing OnException handler.
 */
#include "LoggingTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>

namespace parlandor {
namespace {

using test::MemoryLogger;
using test::Trace;

// Event handler that makes the step it replaces fail with EAbort; since it takes the place of the
// TraceEvents handler, that event leaves no trace entry of its own.
void Abort(TConnection&)
{
    throw EAbort(SOperationAborted);
}

// Full trace of a successful open or close: the event handlers from TraceEvents around the DoOpen
// or DoClose noted by MemoryLogger.
const Trace OpenSteps {"BeforeOpen", "DoOpen", "AfterOpen"};
const Trace CloseSteps {"BeforeClose", "DoClose", "AfterClose"};

// Concatenates traces in the given order, so a row can spell its expected steps as open steps,
// middle steps, then close steps.
Trace Join(std::initializer_list<Trace> parts)
{
    Trace all;
    for (const Trace& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// One Log call on a closed logger with AutoOpen, with one step made to fail.
struct CallRow {
    const char* name;
    // Prepares the failure before the call; it may point the logger at the limited stream instead
    // of its own memory stream.
    std::function<void(MemoryLogger&, test::LimitedStream&)> arm;
    const char* text;
    // Every step noted in the trace, including the DoException entries.
    Trace expected;
    // Whether Active() still holds after the call; a failure after a successful DoOpen that skips
    // closing leaves it true.
    bool activeAfter;
    const char* output;
};

class AutoOpenCall : public testing::TestWithParam<CallRow> {};

TEST_P(AutoOpenCall, RunsTheStepsInOrderAndReportsEachFailureOnce)
{
    const CallRow& row = GetParam();
    Trace trace;
    // Rows that write here expect only "hel" to land, followed by a write error.
    test::LimitedStream limited(3);
    MemoryLogger logger(trace);
    // Installed before arm, so a row can still replace one event with Abort.
    test::TraceEvents(logger, trace);
    // lfAutoCR alone: text is written as it is and ended with \r\n, with no prefixes or divides.
    logger.SetLogFlags(lfAutoCR);
    logger.SetAutoOpen(true);
    std::vector<std::string> reported;
    logger.OnException = [&](TComponent& sender, const Exception& e) {
        EXPECT_EQ(&sender, &logger);
        reported.push_back(test::Describe(e));
    };
    row.arm(logger, limited);

    // Log must swallow every failure in these rows; each one reaches OnException instead.
    EXPECT_NO_THROW(logger.Log("", 1, row.text));

    EXPECT_EQ(trace, row.expected);
    EXPECT_EQ(logger.Active(), row.activeAfter);
    // When a row redirects Target, Output stays empty, so the check reads the limited stream.
    const std::string& written = logger.Target == &limited ? limited.Data() : logger.Text();
    EXPECT_EQ(written, row.output);
    // DoException fires OnException with the failure as raised.
    Trace exceptionSteps;
    // Dropping the 12 characters of "DoException " leaves the same ClassName: Message text
    // Describe builds, so each DoException step must match exactly one report, in order.
    for (const std::string& step : trace)
        if (step.rfind("DoException ", 0) == 0)
            exceptionSteps.push_back(step.substr(12));
    EXPECT_EQ(reported, exceptionSteps);
}

// Redirects writing to the limited stream; used alone and together with a failing close.
void FailingWrite(MemoryLogger& logger, test::LimitedStream& limited)
{
    logger.Target = &limited;
}

// A failing DoOpen still runs DoClose but not the close events; a failure in AfterOpen skips
// closing; formatting or writing failures close fully before DoException; a failing DoClose stops
// before AfterClose and leaves the logger active; when write and close both fail, only the close
// failure is reported.
INSTANTIATE_TEST_SUITE_P(
    Log, AutoOpenCall,
    testing::Values(
        CallRow {"Accepted", [](MemoryLogger&, test::LimitedStream&) {}, "hello",
                 Join({OpenSteps, {"FormatText", "WriteText"}, CloseSteps}), false, "hello\r\n"},
        CallRow {"EmptyTextIsStillWritten",
                 [](MemoryLogger& logger, test::LimitedStream&) { logger.SetLogFlags({}); }, "",
                 Join({OpenSteps, {"FormatText", "WriteText"}, CloseSteps}), false, ""},
        CallRow {"FailingBeforeOpen", [](MemoryLogger& logger, test::LimitedStream&) { logger.BeforeOpen = Abort; },
                 "hello", {"DoException EAbort: Operation aborted"}, false, ""},
        CallRow {"FailingOpen", [](MemoryLogger& logger, test::LimitedStream&) { logger.FailOpen = true; }, "hello",
                 {"BeforeOpen", "DoOpen", "DoClose", "DoException EFOpenError: open refused"}, false, ""},
        CallRow {"FailingAfterOpenLeavesItOpen",
                 [](MemoryLogger& logger, test::LimitedStream&) { logger.AfterOpen = Abort; }, "hello",
                 {"BeforeOpen", "DoOpen", "DoException EAbort: Operation aborted"}, true, ""},
        CallRow {"FailingFormat",
                 [](MemoryLogger& logger, test::LimitedStream&) {
                     // Only lfDivideStream is set, so the handler is asked about the first byte
                     // and its throw fails FormatText.
                     logger.SetLogFlags(lfDivideStream);
                     logger.OnDivideStream = [](TComponent&, const AnsiString&, std::uint8_t, AnsiString&,
                                                std::int32_t&, bool&) { throw EConvertError("no divide"); };
                 },
                 "hello",
                 Join({OpenSteps, {"FormatText"}, CloseSteps, {"DoException EConvertError: no divide"}}), false,
                 ""},
        CallRow {"FailingWriteClosesFirst", FailingWrite, "hello",
                 Join({OpenSteps, {"FormatText", "WriteText"}, CloseSteps,
                       {"DoException EWriteError: Stream write error"}}),
                 false, "hel"},
        CallRow {"FailingClose", [](MemoryLogger& logger, test::LimitedStream&) { logger.FailClose = true; },
                 "hello",
                 Join({OpenSteps,
                       {"FormatText", "WriteText", "BeforeClose", "DoClose",
                        "DoException EFileStreamError: close refused"}}),
                 true, "hello\r\n"},
        CallRow {"FailingWriteAndCloseReportsTheClose",
                 [](MemoryLogger& logger, test::LimitedStream& limited) {
                     // The write fails first, yet the trace holds a single DoException, for the
                     // close.
                     FailingWrite(logger, limited);
                     logger.FailClose = true;
                 },
                 "hello",
                 Join({OpenSteps,
                       {"FormatText", "WriteText", "BeforeClose", "DoClose",
                        "DoException EFileStreamError: close refused"}}),
                 true, "hel"}),
    [](const testing::TestParamInfo<CallRow>& row) { return row.param.name; });

TEST(LoggerLog, OpenLoggerStaysOpenWithoutEvents)
{
    Trace trace;
    MemoryLogger logger(trace);
    logger.SetLogFlags(lfAutoCR);
    // Opened before TraceEvents is installed, and the trace is cleared after, so only the steps of
    // the two calls remain.
    logger.Open();
    test::TraceEvents(logger, trace);
    trace.clear();
    logger.Log("", 1, "a");
    logger.Log("", 1, "b");
    EXPECT_EQ(trace, (Trace {"FormatText", "WriteText", "FormatText", "WriteText"}));
    EXPECT_TRUE(logger.Active());
    EXPECT_EQ(logger.Text(), "a\r\nb\r\n");
}

// Without AutoOpen a closed logger returns before asking AcceptChannel, formatting or writing.
TEST(LoggerLog, ClosedLoggerWithoutAutoOpenDropsEveryCall)
{
    Trace trace;
    MemoryLogger logger(trace);
    test::TraceEvents(logger, trace);
    logger.AcceptChannel = [&](TComponent&, const AnsiString&, std::uint8_t, bool&) { trace.push_back("Accept"); };
    logger.Log("net", 1, "dropped");
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(logger.Text(), "");
}

TEST(LoggerLog, ThroughAReferenceThatHoldsNoLoggerDoesNothing)
{
    // The free Log function accepts a null logger and does nothing.
    EXPECT_NO_THROW(Log(nullptr, "net", 1, "nobody listens"));
    MemoryLogger logger;
    logger.SetLogFlags({});
    logger.Open();
    Log(&logger, "net", 1, "heard");
    EXPECT_EQ(logger.Text(), "heard");
}

TEST(LoggerLog, AutoOpenCannotChangeWhileOpen)
{
    MemoryLogger logger;
    logger.Open();
    try {
        // SetAutoOpen on an active logger raises EConnectError and keeps the old value; after
        // Close the value may change.
        logger.SetAutoOpen(true);
        FAIL() << "no failure";
    } catch (const EConnectError& e) {
        EXPECT_EQ(e.Message(), "Connection is active");
    }
    EXPECT_FALSE(logger.AutoOpen());
    logger.Close();
    logger.SetAutoOpen(true);
    EXPECT_TRUE(logger.AutoOpen());
}

TEST(LoggerAcceptChannel, RefusedCallLeavesNoTrace)
{
    Trace trace;
    MemoryLogger logger(trace);
    test::TraceEvents(logger, trace);
    logger.SetAutoOpen(true);
    // Default flags apply: name and channel prefix with hexadecimal bytes, so "a" and "b" appear
    // as 61 and 62.
    logger.AcceptChannel = [&](TComponent& sender, const AnsiString& aLogName, std::uint8_t aChannel,
                               bool& aAccept) {
        EXPECT_EQ(&sender, &logger);
        EXPECT_TRUE(aAccept);
        trace.push_back("Accept " + aLogName + " " + std::to_string(aChannel));
        // aAccept arrives true; only channel 7 is refused.
        aAccept = aChannel != 7;
    };

    logger.Log("net", 5, "a");
    // Drops the steps of the first call, so the check below sees just the refused call: one Accept
    // entry, with no open, format or write.
    trace.clear();
    logger.Log("other", 7, "refused");
    EXPECT_EQ(trace, (Trace {"Accept other 7"}));
    // Under the default flags a new name and channel would divide the line; the refused call left
    // them at net and 5, so "b" gets no divide and no prefix.
    logger.Log("net", 5, "b");

    // The refused call changed no formatter state: "b" continues the line of "a".
    EXPECT_EQ(logger.Text(), "\r\nnet-05)61 62 ");
}

TEST(LoggerAcceptChannel, HandlerFailureReachesTheCallerWithNothingOpened)
{
    Trace trace;
    MemoryLogger logger(trace);
    logger.SetAutoOpen(true);
    logger.AcceptChannel = [](TComponent&, const AnsiString&, std::uint8_t, bool&) {
        throw EAbort(SOperationAborted);
    };
    // A throw from AcceptChannel is not routed to DoException: it reaches the caller before any
    // DoOpen, so the trace stays empty.
    EXPECT_THROW(logger.Log("", 1, "x"), EAbort);
    EXPECT_TRUE(trace.empty());
    EXPECT_FALSE(logger.Active());
}

TEST(LoggerRecursion, HandlersMayLogIntoTheSameLogger)
{
    Trace trace;
    MemoryLogger logger(trace);
    logger.SetLogFlags(lfAutoCR);
    logger.SetAutoOpen(true);
    // The handler clears itself before logging, so the inner call finds the logger already open
    // and neither reopens nor closes it; "inner" is written first, and one DoClose follows the
    // outer call.
    logger.AfterOpen = [&](TConnection&) {
        trace.push_back("AfterOpen");
        logger.AfterOpen = nullptr;
        logger.Log("", 1, "inner");
    };
    logger.Log("", 1, "outer");
    EXPECT_EQ(logger.Text(), "inner\r\nouter\r\n");
    EXPECT_EQ(trace, (Trace {"DoOpen", "AfterOpen", "FormatText", "WriteText", "FormatText", "WriteText",
                             "DoClose"}));
    EXPECT_FALSE(logger.Active());

    // From OnException: the failing call has closed the logger again, so the
    // report opens it afresh.
    logger.SetLogFlags(lfAutoCR | lfDivideStream);
    // Throws only for "bad", so the report text formats normally while "bad" never reaches the
    // stream.
    logger.OnDivideStream = [](TComponent&, const AnsiString&, std::uint8_t, AnsiString& aText, std::int32_t&,
                               bool&) {
        if (aText == "bad")
            throw EConvertError("cannot divide");
    };
    // Channel 3 changes nothing in the text, since no channel flag is set.
    logger.OnException = [&](TComponent&, const Exception& e) { logger.Log("", 3, "E: " + e.Message()); };
    logger.Log("", 1, "bad");
    EXPECT_EQ(logger.Text(), "inner\r\nouter\r\nE: cannot divide\r\n");
    EXPECT_FALSE(logger.Active());
}

// A stream whose write fails with something outside the platform's family.
class ForeignFailureStream : public TMemoryStream {
public:
    // std::runtime_error does not derive from Exception, the type DoException takes.
    std::size_t Write(const void*, std::size_t) override { throw std::runtime_error("foreign"); }
};

struct EscapeRow {
    const char* name;
    std::function<void(MemoryLogger&, ForeignFailureStream&)> arm;
    // Expected what() of the exception that reaches the caller.
    const char* failure;
};

class LoggerEscape : public testing::TestWithParam<EscapeRow> {};

TEST_P(LoggerEscape, PassesToTheCallerAfterRestoringAndUnlocking)
{
    Trace trace;
    ForeignFailureStream foreign;
    MemoryLogger logger(trace);
    logger.SetLogFlags({});
    logger.SetAutoOpen(true);
    GetParam().arm(logger, foreign);

    try {
        logger.Log("", 1, "x");
        ADD_FAILURE() << "nothing reached the caller";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), GetParam().failure);
    }
    // Even an escaping failure leaves the logger closed.
    EXPECT_FALSE(logger.Active());

    // Another thread gets the lock: nothing is left holding it.
    logger.Target = &logger.Output;
    logger.OnException = nullptr;
    auto other = std::async(std::launch::async, [&] { logger.Log("", 1, "after"); });
    // A 30 second bound makes a lock left held fail the test instead of hanging it.
    ASSERT_EQ(other.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    other.get();
    EXPECT_EQ(logger.Text(), "after");
}

INSTANTIATE_TEST_SUITE_P(
    Log, LoggerEscape,
    testing::Values(EscapeRow {"ForeignFailure",
                               [](MemoryLogger& logger, ForeignFailureStream& foreign) { logger.Target = &foreign; },
                               "foreign"},
                    EscapeRow {"FailingOnExceptionHandler",
                               [](MemoryLogger& logger, ForeignFailureStream&) {
                                   // Open fails, so this handler runs from DoException; it lets
                                   // later opens succeed, then its own EAbort escapes to the
                                   // caller.
                                   logger.FailOpen = true;
                                   logger.OnException = [&logger](TComponent&, const Exception&) {
                                       logger.FailOpen = false;
                                       throw EAbort(SOperationAborted);
                                   };
                               },
                               "Operation aborted"}),
    [](const testing::TestParamInfo<EscapeRow>& row) { return row.param.name; });

TEST(LoggerException, WithoutHandlerTheFailureIsDropped)
{
    MemoryLogger logger;
    logger.SetAutoOpen(true);
    // With no OnException handler the failed open is dropped: nothing is written and the logger
    // stays closed.
    logger.FailOpen = true;
    EXPECT_NO_THROW(logger.Log("", 1, "lost"));
    // The next call tries to open again.
    logger.FailOpen = false;
    // Flags cleared, so "kept" is written with no line break or prefix.
    logger.SetLogFlags({});
    logger.Log("", 1, "kept");
    EXPECT_EQ(logger.Text(), "kept");
}

} // namespace
} // namespace parlandor
