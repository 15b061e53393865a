// The file logger that mirrors its text into a terminal view, with real files
// in a temporary folder and a real view.
#include "LoggingTestSupport.h"
#include "TerminalTestSupport.h"
#include "base/PlatformFile.h"
#include "logging/LogTerm.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace parlandor {
namespace {

using test::TempDir;
using test::Trace;
using test::WaitUntil;

// One routing case: whether a view is attached, whether text goes to it as characters, the format
// flags, the texts logged in order, and the expected view lines and file content.
struct RouteRow {
    const char* name;
    bool withTerminal;
    bool termChar;
    TLogFormatFlags flags;
    std::vector<std::string> texts;
    TTerminalLines shown;
    std::string file;
};

class FileTermLoggerRoute : public testing::TestWithParam<RouteRow> {};

// Without lfAutoCR the file gets the texts back to back, and the view shows each call on its own
// line split at line breaks, unless TermChar sends characters so that consecutive calls join;
// lfAutoCR ends each entry with CR LF in both, leaving an empty last view line.
TEST_P(FileTermLoggerRoute, SendsEachTextToTheViewAndTheFile)
{
    const RouteRow& row = GetParam();
    TempDir dir;
    TTerminal terminal;
    TFileTermLogger logger;
    logger.SetTerminal(row.withTerminal ? &terminal : nullptr);
    logger.SetTermChar(row.termChar);
    logger.SetLogFlags(row.flags);
    logger.SetLogFile(dir.File("trace.log"));
    logger.SetAutoOpen(true);

    for (const std::string& text : row.texts)
        logger.Log("", 0, text);

    EXPECT_EQ(test::ReadFile(dir.File("trace.log")), row.file);
    // The view is polled because its lines may appear after Log returns; with no terminal attached
    // it stays empty.
    EXPECT_TRUE(WaitUntil([&] { return terminal.Lines() == row.shown; }))
        << testing::PrintToString(terminal.Lines());
}

INSTANTIATE_TEST_SUITE_P(
    FileTermLogger, FileTermLoggerRoute,
    testing::Values(
        RouteRow {"WithoutViewOnlyTheFile", false, false, {}, {"one", "two"}, {}, "onetwo"},
        RouteRow {"EachCallOneLine", true, false, {}, {"one", "two"}, {"one", "two"}, "onetwo"},
        RouteRow {"OneLineEvenWithLineBreaks", true, false, {}, {"a\r\nb", "c"}, {"a", "b", "c"}, "a\r\nbc"},
        RouteRow {"TermCharSendsCharacters", true, true, {}, {"one", "two"}, {"onetwo"}, "onetwo"},
        RouteRow {"AutoCrSendsCharactersEndingEachLine", true, false, lfAutoCR, {"one", "two"},
                  {"one", "two", ""}, "one\r\ntwo\r\n"},
        RouteRow {"TermCharWithAutoCr", true, true, lfAutoCR, {"one", "two"}, {"one", "two", ""},
                  "one\r\ntwo\r\n"}),
    test::RowName());

// A logger whose file lies in a folder that does not exist yet.
class FileTermLoggerWithoutFolder : public testing::Test {
protected:
    // Events and exception reports go into the same trace, so their relative order is checked, and
    // the handler also checks that the sender is this logger.
    FileTermLoggerWithoutFolder()
    {
        logger.SetTerminal(&terminal);
        logger.SetLogFlags(lfAutoCR);
        logger.SetLogFile(fileName);
        test::TraceEvents(logger, trace);
        logger.OnException = [this](TComponent& sender, const Exception& e) {
            EXPECT_EQ(&sender, &logger);
            trace.push_back("OnException " + test::Describe(e));
        };
    }

    // Expected trace entry for the create failure: the path expanded to absolute form and the
    // missing-file error text.
    std::string CreateFailure() const
    {
        return "OnException EFCreateError: Cannot create file \"" + platform::ExpandFileName(fileName) + "\". " +
               platform::SysErrorMessage(ENOENT);
    }

    // No file anywhere in the temporary folder (folders do not count).
    void ExpectNoFile() const
    {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path()))
            if (!entry.is_directory())
                files.push_back(entry.path().string());
        EXPECT_TRUE(files.empty()) << testing::PrintToString(files);
    }

    // Polls until the view shows exactly these lines or WaitUntil gives up.
    bool Shows(const TTerminalLines& lines)
    {
        return WaitUntil([&] { return terminal.Lines() == lines; });
    }

    TempDir dir;
    // Never created by the fixture, so every open fails until a test creates it.
    const std::string folder = dir.File("missing");
    const std::string fileName = folder + "/trace.log";
    TTerminal terminal;
    TFileTermLogger logger;
    Trace trace;
};

// Opened per call, each Log runs the full open-close event sequence with the failure reported
// between BeforeOpen and AfterOpen, lets no exception escape and still reaches the view; once the
// folder exists, the next call writes only its own entry.
TEST_F(FileTermLoggerWithoutFolder, EveryCallReportsTheFailureAndReachesTheViewOnly)
{
    logger.SetAutoOpen(true);
    const Trace perCall {"BeforeOpen", CreateFailure(), "AfterOpen", "BeforeClose", "AfterClose"};

    for (const char* text : {"first", "second"}) {
        trace.clear();
        EXPECT_NO_THROW(logger.Log("", 1, text));
        EXPECT_EQ(trace, perCall) << text;
        EXPECT_FALSE(logger.Active());
    }
    ExpectNoFile();
    EXPECT_TRUE(Shows({"first", "second", ""}));

    std::filesystem::create_directory(folder);
    trace.clear();
    logger.Log("", 1, "third");
    EXPECT_EQ(trace, (Trace {"BeforeOpen", "AfterOpen", "BeforeClose", "AfterClose"}));
    EXPECT_EQ(test::ReadFile(fileName), "third\r\n");
    EXPECT_TRUE(Shows({"first", "second", "third", ""}));
}

// Ways a logger becomes active while its file cannot be opened.
struct ActivationRow {
    const char* name;
    std::function<void(TFileTermLogger&)> activate;
};

class FileTermLoggerActiveWithoutFile : public FileTermLoggerWithoutFolder,
                                        public testing::WithParamInterface<ActivationRow> {};

// However it is activated, a logger whose open fails still reports itself active and runs without
// a file; Log then neither retries the open nor raises events, until Close and Open create the
// file.
TEST_P(FileTermLoggerActiveWithoutFile, StaysOpenWithoutAFileUntilReopened)
{
    EXPECT_NO_THROW(GetParam().activate(logger));
    EXPECT_TRUE(logger.Active());
    EXPECT_EQ(trace, (Trace {"BeforeOpen", CreateFailure(), "AfterOpen"}));

    // Logging neither tries the file again nor fails.
    std::filesystem::create_directory(folder);
    trace.clear();
    logger.Log("", 1, "lost for the file");
    EXPECT_TRUE(trace.empty()) << testing::PrintToString(trace);
    ExpectNoFile();
    EXPECT_TRUE(Shows({"lost for the file", ""}));

    logger.Close();
    logger.Open();
    logger.Log("", 1, "kept");
    EXPECT_EQ(test::ReadFile(fileName), "kept\r\n");
}

INSTANTIATE_TEST_SUITE_P(FileTermLogger, FileTermLoggerActiveWithoutFile,
                         testing::Values(ActivationRow {"Open", [](TFileTermLogger& logger) { logger.Open(); }},
                                         ActivationRow {"StoredActive",
                                                        [](TFileTermLogger& logger) {
                                                            // During loading SetActive is only recorded and the
                                                            // open happens in EndLoading, with the same failure
                                                            // report.
                                                            logger.BeginLoading();
                                                            logger.SetActive(true);
                                                            logger.EndLoading();
                                                        }}),
                         test::RowName());

} // namespace
} // namespace parlandor
