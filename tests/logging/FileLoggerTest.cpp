/*
 * Exercises the file logger against real files in a per-test temporary folder: creating and
 * appending, naming numbered copies from the log file pattern, reporting open, create and write
 * failures, refusing a second writer, moving to a new file, opening after loading, rotating by
 * size, and logging from many threads. The fixture's Prepare puts a logger into open-per-call mode
 * and turns every exception the logger raises into a text in reported, so each test checks both
 * the folder's contents, read back by Files, and the failure list. Traces record either the
 * logger's events or, through TracedFileLogger, its virtual open and close steps, showing which of
 * them a rotation or reopen goes through.
 */
#include "LoggingTestSupport.h"

#include "base/PlatformFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace parlandor {
namespace {

using test::Trace;

// Format used by most tests: each entry is written as its channel in two hex digits and ") "
// before the text, then CR LF, and a CR LF blank line goes before an entry whose channel differs
// from the previous one, a logger's first entry included; e.g. channel 1 with text "one" gives
// "\r\n01) one\r\n".
const TLogFormatFlags TrafficFlags {lfInsertChannel, lfDivideNames, lfDivideChannels, lfAutoCR};

// A file logger whose open and close steps are traced, to see rotations.
class TracedFileLogger : public TFileLogger {
public:
    // Keeps a reference to the caller's trace, so the trace must outlive the logger.
    explicit TracedFileLogger(Trace& trace) : FTrace(trace) {}

protected:
    // Records the step before delegating, so the entry appears even when the base open then fails.
    void DoOpen() override
    {
        FTrace.push_back("DoOpen");
        TFileLogger::DoOpen();
    }
    void DoClose() override
    {
        FTrace.push_back("DoClose");
        TFileLogger::DoClose();
    }

private:
    Trace& FTrace;
};

class FileLoggerTest : public testing::Test {
protected:
    // A logger on a file in the temporary folder, opened per call.
    void Prepare(TFileLogger& logger, const std::string& logFile, TLogFormatFlags flags = TrafficFlags)
    {
        logger.SetLogFlags(flags);
        // A limit of zero lets the 400- and 150-byte entries below reach the file unbroken.
        logger.SetMaxLineLength(0);
        logger.SetAutoOpen(true);
        logger.SetLogFile(logFile);
        // Exceptions are collected as text instead of escaping, so a failed open or write leaves
        // Log returning normally and the test compares reported afterwards.
        logger.OnException = [this](TComponent&, const Exception& e) { reported.push_back(test::Describe(e)); };
    }

    // Maps each name test::FileNames lists to its whole content; comparing it with an expected map
    // also proves that no extra file, such as a stray rotation copy, exists.
    std::map<std::string, std::string> Files() const
    {
        std::map<std::string, std::string> files;
        for (const std::string& name : test::FileNames(dir.Path()))
            files[name] = test::ReadFile(dir.File(name));
        return files;
    }

    test::TempDir dir;
    std::vector<std::string> reported;
};

// Two loggers in turn on one path: the second run appends after the first rather than truncating,
// and an open-per-call logger is inactive once Log returns.
TEST_F(FileLoggerTest, CreatesTheFileThenAppendsAcrossRuns)
{
    const std::string path = dir.File("trace.log");
    for (const char* text : {"one", "two"}) {
        TFileLogger logger;  // each run starts with a new logger
        Prepare(logger, path);
        logger.Log("", 1, text);
        EXPECT_FALSE(logger.Active());
    }
    // Each run's entry starts with a blank-line divider because it is that logger's first entry on
    // channel 1.
    EXPECT_EQ(test::ReadFile(path), "\r\n01) one\r\n\r\n01) two\r\n");

    // Between calls the file is free: it may go away and comes back.
    TFileLogger logger;
    Prepare(logger, path);
    logger.Log("", 1, "a");
    ASSERT_TRUE(platform::DeleteFile(path));
    // Same channel as "a", so no divider; a file holding only this entry shows the logger created
    // the file afresh rather than writing to the deleted one.
    logger.Log("", 1, "b");
    EXPECT_EQ(test::ReadFile(path), "01) b\r\n");
    EXPECT_TRUE(reported.empty());
}

// In design mode neither auto-open logging nor an explicit Open touches the disk, although Open
// still reports the logger as active.
TEST_F(FileLoggerTest, DesignModeTouchesNoFile)
{
    TFileLogger logger;
    logger.SetDesigning(true);
    Prepare(logger, dir.File("trace.log"));
    logger.Log("", 1, "nowhere");
    logger.SetAutoOpen(false);
    logger.Open();
    EXPECT_TRUE(logger.Active());
    logger.Log("", 1, "nowhere");
    logger.Close();
    EXPECT_TRUE(Files().empty());
    EXPECT_TRUE(reported.empty());
}

// Index 0 names the current file; a name without a conversion gets a nonzero index appended as a
// dot suffix, a printf-style integer conversion takes the index in every case (upper-case and hex
// included), and %% yields a literal percent that ignores the index.
TEST(FileLoggerNames, FormatsTheIndexIntoLogFile)
{
    struct Row {
        const char* logFile;
        std::int32_t index;
        const char* expected;
    };
    const Row rows[] = {
        {"trace.log", 0, "trace.log"},       {"trace.log", 1, "trace.log.1"},
        {"trace.log", 12, "trace.log.12"},   {"trace%d.log", 0, "trace0.log"},
        {"trace%d.log", 2, "trace2.log"},    {"trace%.3d.log", 0, "trace000.log"},
        {"trace%.3d.log", 7, "trace007.log"}, {"trace%.3D.log", 1234, "trace1234.log"},
        {"t%x.log", 255, "tFF.log"},         {"a%%b", 0, "a%b"},
        {"a%%b", 3, "a%b"},
    };
    for (const Row& row : rows) {
        TFileLogger logger;
        logger.SetLogFile(row.logFile);
        EXPECT_EQ(logger.GetLogFileName(row.index), row.expected) << row.logFile << " " << row.index;
    }
}

// A %s pattern cannot format the integer index, so the open fails with EConvertError quoting the
// whole pattern and the entry is lost; a valid name afterwards works, and no file from the bad
// name remains.
TEST_F(FileLoggerTest, PatternThatFitsNoIntegerFailsEachOpenUntilFixed)
{
    TFileLogger logger;
    const std::string pattern = dir.File("%s.log");
    Prepare(logger, pattern);
    logger.Log("", 1, "lost");
    EXPECT_FALSE(logger.Active());
    EXPECT_EQ(reported,
              (std::vector<std::string> {"EConvertError: Format '" + pattern +
                                         "' invalid or incompatible with argument"}));

    reported.clear();
    logger.SetLogFile(dir.File("trace.log"));
    logger.Log("", 1, "a");
    logger.Log("", 2, "b");
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(Files(), (std::map<std::string, std::string> {{"trace.log", "\r\n01) a\r\n\r\n02) b\r\n"}}));
}

// Each row builds its log file path inside the test's folder and computes the expected report from
// that path.
struct OpenFailureRow {
    const char* name;
    std::function<std::string(const test::TempDir&)> logFile;
    std::function<std::string(const std::string& logFile)> expected;  // empty: skip this row here
};

class FileLoggerOpenFailure : public FileLoggerTest, public testing::WithParamInterface<OpenFailureRow> {};

// The failure arrives through OnException and only BeforeOpen fires: the failed open raises no
// AfterOpen and leaves the logger inactive.
TEST_P(FileLoggerOpenFailure, ReportsTheFileAndTheSystemsReason)
{
    const OpenFailureRow& row = GetParam();
    const std::string logFile = row.logFile(dir);
    const std::string expected = row.expected(logFile);
    // The permission-based rows may find the file writable, e.g. when the process may write
    // regardless of mode bits, and then have nothing to check.
    if (expected.empty())
        GTEST_SKIP() << "this system lets the test write there";
    Trace trace;
    TFileLogger logger;
    Prepare(logger, logFile);
    test::TraceEvents(logger, trace);
    logger.Log("", 1, "lost");
    EXPECT_EQ(reported, (std::vector<std::string> {expected}));
    EXPECT_EQ(trace, (Trace {"BeforeOpen"}));
    EXPECT_FALSE(logger.Active());
}

std::string Quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

// A file that does not exist yet yields EFCreateError; OpenFailure builds the form for an existing
// file.
std::string CreateFailure(const std::string& path, const char* reason)
{
    return "EFCreateError: Cannot create file " + Quoted(path) + ". " + reason;
}

// The open failure of a file this process cannot write, whoever it runs as;
// empty when the file can be written after all.
std::string OpenFailure(const std::string& path)
{
    // Tries the same write open itself, so the expected message carries the exact errno text this
    // system gives.
    int fd = ::open(path.c_str(), O_WRONLY);
    if (fd >= 0) {
        ::close(fd);
        return "";
    }
    return "EFOpenError: Cannot open file " + Quoted(path) + ". " + platform::SysErrorMessage(errno);
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileLoggerOpenFailure,
    testing::Values(
        OpenFailureRow {"MissingFolder", [](const test::TempDir& dir) { return dir.File("missing/trace.log"); },
                        [](const std::string& path) { return CreateFailure(path, "No such file or directory"); }},
        OpenFailureRow {"RelativeNameInAMissingFolder",
                        [](const test::TempDir&) { return std::string("parlandor-no-such-folder/trace.log"); },
                        [](const std::string& path) {
                            // The report names the file by its absolute path, so the relative name
                            // is expanded against the working folder.
                            return CreateFailure(std::filesystem::current_path().string() + "/" + path,
                                                 "No such file or directory");
                        }},
        OpenFailureRow {"FolderAsFile",
                        [](const test::TempDir& dir) {
                            std::filesystem::create_directory(dir.File("folder"));
                            return dir.File("folder");
                        },
                        [](const std::string& path) { return CreateFailure(path, "Is a directory"); }},
        OpenFailureRow {"EmptyName", [](const test::TempDir&) { return std::string(); },
                        [](const std::string&) { return CreateFailure("", "No such file or directory"); }},
        OpenFailureRow {"ReadOnlyFile",
                        [](const test::TempDir& dir) {
                            // An existing read-only file goes down the open-existing path, so the
                            // report is EFOpenError rather than a create failure.
                            test::WriteFile(dir.File("locked.log"), "");
                            ::chmod(dir.File("locked.log").c_str(), 0444);
                            return dir.File("locked.log");
                        },
                        OpenFailure},
        OpenFailureRow {"KernelSettingNoOneWrites", [](const test::TempDir&) { return std::string("/proc/sys/kernel/ostype"); },
                        OpenFailure}),
    [](const testing::TestParamInfo<OpenFailureRow>& row) { return row.param.name; });

// A held-open logger locks the file against other writers, which fail with the busy error, while a
// plain reader can still read what was written.
TEST_F(FileLoggerTest, SecondWriterIsRefusedWhileReadersAreWelcome)
{
    const std::string path = dir.File("trace.log");
    auto first = std::make_unique<TFileLogger>();
    Prepare(*first, path);
    first->SetAutoOpen(false);
    first->Open();
    first->Log("", 1, "first");

    TFileLogger second;
    Prepare(second, path);
    second.Log("", 2, "second");
    // The second logger's failure is reported and its entry lost, but the logger stays usable.
    EXPECT_EQ(reported, (std::vector<std::string> {"EFOpenError: Cannot open file " + Quoted(path) + ". " +
                                                   platform::SysErrorMessage(EBUSY)}));
    TFileStream reader(path, TFileStream::Mode::OpenRead);
    EXPECT_EQ(StreamToString(reader), "\r\n01) first\r\n");

    // Destroying the first logger closes its file.
    first.reset();
    reported.clear();
    // The retried entry is appended after the first logger's text, with its own divider as the
    // second logger's first written entry.
    second.Log("", 2, "second");
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(test::ReadFile(path), "\r\n01) first\r\n\r\n02) second\r\n");
}

// An open logger reacts to a changed name: the same name does nothing, a new name closes and
// reopens with the full events, and an empty name only closes.
TEST_F(FileLoggerTest, ChangingLogFileMovesAnOpenLoggerToTheNewFile)
{
    Trace trace;
    TFileLogger logger;
    Prepare(logger, dir.File("a.log"));
    logger.SetAutoOpen(false);
    logger.Open();
    test::TraceEvents(logger, trace);

    logger.SetLogFile(dir.File("a.log"));
    EXPECT_TRUE(trace.empty());

    logger.SetLogFile(dir.File("b.log"));
    EXPECT_EQ(trace, (Trace {"BeforeClose", "AfterClose", "BeforeOpen", "AfterOpen"}));
    EXPECT_TRUE(logger.Active());
    logger.Log("", 1, "b");

    trace.clear();
    logger.SetLogFile("");
    EXPECT_EQ(trace, (Trace {"BeforeClose", "AfterClose"}));
    EXPECT_FALSE(logger.Active());

    // A closed logger only stores the name.
    logger.SetLogFile(dir.File("c.log"));
    // a.log stays as Open created it, empty, and no c.log appears.
    EXPECT_EQ(Files(), (std::map<std::string, std::string> {{"a.log", ""}, {"b.log", "\r\n01) b\r\n"}}));
}

// While loading, SetActive(true) is only recorded; EndLoading performs the open and creates the
// empty file.
TEST_F(FileLoggerTest, StoredSettingsOpenTheFileAtTheEndOfLoading)
{
    TFileLogger logger;
    logger.BeginLoading();
    logger.SetLogFile(dir.File("trace.log"));
    logger.SetActive(true);
    EXPECT_TRUE(Files().empty());
    logger.EndLoading();
    EXPECT_TRUE(logger.Active());
    EXPECT_EQ(Files(), (std::map<std::string, std::string> {{"trace.log", ""}}));
}

// Ten 400-byte entries A..J under a 1000-byte limit: the file reaches the
// limit with every third entry.
struct RotationRow {
    const char* name;
    const char* logFile;
    // Number of numbered copies kept; zero discards the old content at each rotation.
    std::uint16_t rotateCount;
    std::map<std::string, std::string> expected;  // the whole folder afterwards
};

class FileLoggerRotation : public FileLoggerTest, public testing::WithParamInterface<RotationRow> {};

// Expands each letter into one 400-byte entry, so "GHI" stands for 1200 bytes.
std::string Entries(const std::string& letters)
{
    std::string text;
    for (char letter : letters)
        text += std::string(400, letter);
    return text;
}

// Entries are written bare: A and B reach 800 bytes and C takes the file to 1200, past the limit,
// so it rotates after C; the same happens after F and I, leaving J alone in the current file and
// three full copies that shift into .1, .2 and .3 as far as rotateCount allows.
TEST_P(FileLoggerRotation, KeepsTheNumberedCopies)
{
    const RotationRow& row = GetParam();
    TFileLogger logger;
    // Empty flags mean no channel prefix, divider or line end, so file sizes are exact multiples
    // of 400.
    Prepare(logger, dir.File(row.logFile), {});
    logger.SetMaxFileSize(1000);
    logger.SetRotateCount(row.rotateCount);
    for (char letter = 'A'; letter <= 'J'; ++letter)
        logger.Log("", 0, std::string(400, letter));
    std::map<std::string, std::string> expected;
    for (const auto& [name, letters] : row.expected)
        expected[name] = Entries(letters);
    EXPECT_EQ(Files(), expected);
    EXPECT_TRUE(reported.empty());
}

// MoreCopiesThanNeeded has only three rotations to keep; SameNameForEveryIndex maps every copy
// index to the current name, so only the last entry survives.
INSTANTIATE_TEST_SUITE_P(
    Limits, FileLoggerRotation,
    testing::Values(
        RotationRow {"Delete", "trace.log", 0, {{"trace.log", "J"}}},
        RotationRow {"TwoCopies", "trace.log", 2, {{"trace.log", "J"}, {"trace.log.1", "GHI"}, {"trace.log.2", "DEF"}}},
        RotationRow {"MoreCopiesThanNeeded", "trace.log", 5,
                     {{"trace.log", "J"}, {"trace.log.1", "GHI"}, {"trace.log.2", "DEF"}, {"trace.log.3", "ABC"}}},
        RotationRow {"NumberedCurrentFile", "trace%d.log", 2,
                     {{"trace0.log", "J"}, {"trace1.log", "GHI"}, {"trace2.log", "DEF"}}},
        RotationRow {"ZeroPaddedNumbers", "trace%.3d.log", 1, {{"trace000.log", "J"}, {"trace001.log", "GHI"}}},
        RotationRow {"SameNameForEveryIndex", "log%%", 2, {{"log%", "J"}}}),
    [](const testing::TestParamInfo<RotationRow>& row) { return row.param.name; });

// Rotation closes and reopens through DoClose and DoOpen but raises none of the Before and After
// events; content left by an earlier run counts toward the limit, so 995 + 5 bytes reaches 1000
// and rotates right after that write.
TEST_F(FileLoggerTest, RotationUsesTheVirtualStepsWithoutEvents)
{
    Trace trace;
    TracedFileLogger logger(trace);
    Prepare(logger, dir.File("trace.log"), {});
    logger.SetMaxFileSize(1000);
    logger.SetRotateCount(1);
    test::WriteFile(dir.File("trace.log"), std::string(995, '.'));  // an earlier run's content counts
    logger.SetAutoOpen(false);
    logger.Open();
    test::TraceEvents(logger, trace);
    // Drops anything recorded while hooking up the events, so only the Log call's steps remain.
    trace.clear();

    logger.Log("", 0, "12345");
    EXPECT_EQ(trace, (Trace {"DoClose", "DoOpen"}));
    EXPECT_TRUE(logger.Active());
    logger.Log("", 0, "next");
    EXPECT_EQ(Files(), (std::map<std::string, std::string> {{"trace.log", "next"},
                                                             {"trace.log.1", std::string(995, '.') + "12345"}}));
}

// Takes the log file's folder away while a rotation has the file closed, so
// that reopening it fails for real.
class VanishingFolderLogger : public TFileLogger {
public:
    // Folder to delete on the next close only; it is cleared after use so that later closes leave
    // the folder alone.
    std::string FolderToRemove;

protected:
    void DoClose() override
    {
        TFileLogger::DoClose();
        // Removal comes after the base close, so the reopen that follows in the rotation finds no
        // folder.
        if (!FolderToRemove.empty()) {
            std::filesystem::remove_all(FolderToRemove);
            FolderToRemove.clear();
        }
    }
};

class FileLoggerFailedReopen : public FileLoggerTest, public testing::WithParamInterface<bool> {};

// A 10-byte entry reaches the 10-byte limit and rotates; the reopen fails with a create error
// reported once, a held-open logger stays active without a file, and a per-call one ends inactive.
TEST_P(FileLoggerFailedReopen, LeavesTheOpenStateAsTheCallFoundIt)
{
    const bool heldOpen = GetParam();
    const std::string folder = dir.File("sub");
    const std::string path = folder + "/trace.log";
    std::filesystem::create_directory(folder);
    VanishingFolderLogger logger;
    Prepare(logger, path, {});
    logger.SetMaxFileSize(10);
    if (heldOpen) {
        logger.SetAutoOpen(false);
        logger.Open();
    }

    logger.FolderToRemove = folder;
    logger.Log("", 0, "0123456789");
    EXPECT_EQ(reported, (std::vector<std::string> {CreateFailure(path, "No such file or directory")}));
    EXPECT_EQ(logger.Active(), heldOpen);

    // With the folder back, a logger opened per call opens afresh; one held
    // open stays without a file until it is opened again.
    std::filesystem::create_directory(folder);
    reported.clear();
    logger.Log("", 0, "a");
    // The held-open logger does not retry the open on Log, so nothing is written until Close and
    // Open.
    EXPECT_EQ(test::ReadFile(path), heldOpen ? "" : "a");
    if (heldOpen) {
        logger.Close();
        logger.Open();
        logger.Log("", 0, "b");
        EXPECT_EQ(test::ReadFile(path), "b");
    }
    EXPECT_TRUE(reported.empty());
}

INSTANTIATE_TEST_SUITE_P(Rotation, FileLoggerFailedReopen, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& row) {
                             return row.param ? "HeldOpen" : "OpenedPerCall";
                         });

// Restores the working folder at the end of the scope.
class WorkingFolder {
public:
    // Changes the working folder for the whole process until destruction, so relative names
    // resolve inside the given folder.
    explicit WorkingFolder(const std::string& path) : FSaved(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    ~WorkingFolder() { std::filesystem::current_path(FSaved); }

private:
    std::filesystem::path FSaved;
};

// NUL in any letter case is taken as the null device: a 1-byte limit would rotate after every
// entry, yet only the explicit Open and Close steps occur, no file named NUL appears in the
// working folder, and /dev/null stays a character device.
TEST_F(FileLoggerTest, NullDeviceTakesEverythingAndNeverRotates)
{
    WorkingFolder inside(dir.Path());
    for (const char* name : {"NUL", "nul", "Nul"}) {
        Trace trace;
        TracedFileLogger logger(trace);
        Prepare(logger, name);
        logger.SetMaxFileSize(1);
        logger.SetRotateCount(2);
        logger.SetAutoOpen(false);
        logger.Open();
        for (int i = 0; i < 3; ++i)
            logger.Log("", 1, "discarded");
        logger.Close();
        EXPECT_EQ(trace, (Trace {"DoOpen", "DoClose"})) << name;
    }
    EXPECT_TRUE(reported.empty());
    EXPECT_TRUE(Files().empty());
    struct stat info {};
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

// A full disk, played by a file size limit in a child process: the write
// that does not fit is reported, and what was written before stays whole.
TEST_F(FileLoggerTest, FullDiskReportsTheWriteAndKeepsEarlierEntries)
{
    const std::string path = dir.File("trace.log");
    int reports[2];
    // The pipe carries the child's reports to the parent, whose reported list the child cannot
    // reach.
    ASSERT_EQ(::pipe(reports), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(reports[0]);
        // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        // 1000-byte file size limit for the child only; the 5000-byte MaxFileSize keeps rotation
        // out of the way.
        rlimit limit {1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        {
            // The block destroys the logger before _exit, which skips destructors and the test
            // framework's exit handling in the child.
            TFileLogger logger;
            logger.SetLogFlags({});
            logger.SetMaxLineLength(0);
            logger.SetAutoOpen(true);
            logger.SetLogFile(path);
            logger.SetMaxFileSize(5000);
            // Runs in the child and writes each report as one line to the pipe.
            logger.OnException = [&](TComponent&, const Exception& e) {
                std::string line = test::Describe(e) + "\n";
                (void)!::write(reports[1], line.data(), line.size());
            };
            // Six 150-byte entries fill 900 bytes; the seventh fits only 100 bytes before the
            // limit and is reported, and the eighth writes nothing and is reported too.
            for (char letter = 'a'; letter < 'a' + 8; ++letter)
                logger.Log("", 0, std::string(150, letter));
        }
        ::_exit(0);
    }
    ::close(reports[1]);
    // Reads until end of file, which comes once the child exits because the parent closed its own
    // write end.
    std::string received;
    char buffer[256];
    for (ssize_t n; (n = ::read(reports[0], buffer, sizeof buffer)) > 0;)
        received.append(buffer, static_cast<std::size_t>(n));
    ::close(reports[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A crash or signal in the child fails here instead of showing up only as missing reports.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_EQ(received, "EWriteError: Stream write error\nEWriteError: Stream write error\n");
    std::string expected;
    for (char letter = 'a'; letter < 'a' + 6; ++letter)
        expected += std::string(150, letter);
    expected += std::string(100, 'g');  // the part of the seventh that fitted
    EXPECT_EQ(test::ReadFile(path), expected);
}

// Many threads log into one rotating file logger at once.
class FileLoggerThreads : public FileLoggerTest, public testing::WithParamInterface<bool> {};

TEST_P(FileLoggerThreads, EveryEntryLandsWholeAndNoneIsLost)
{
    // 8 threads × 2000 entries of 34 characters plus CR LF come to about 576,000 bytes, far above
    // 64 KiB, so the file rotates many times, and 100 copies keep every entry.
    constexpr int threads = 8;
    constexpr int entries = 2000;
    const std::string padding(20, 'x');
    TFileLogger logger;
    Prepare(logger, dir.File("trace.log"));
    logger.SetMaxFileSize(64 * 1024);
    logger.SetRotateCount(100);
    // true keeps Prepare's open-per-call mode; false holds the file open throughout.
    if (!GetParam()) {
        logger.SetAutoOpen(false);
        logger.Open();
    }

    std::vector<std::thread> workers;
    for (int t = 1; t <= threads; ++t)
        workers.emplace_back([&, t] {
            char text[64];
            for (int i = 0; i < entries; ++i) {
                // Text "T<t> #<5-digit index> " plus 20 x's; with the "0t) " channel prefix each
                // line is 34 characters.
                std::snprintf(text, sizeof text, "T%d #%05d %s", t, i, padding.c_str());
                // The channel equals the thread number, so the prefix ties each line to its
                // thread.
                logger.Log("", static_cast<std::uint8_t>(t), text);
            }
        });
    for (std::thread& worker : workers)
        worker.join();
    logger.Close();
    EXPECT_TRUE(reported.empty());

    std::vector<std::vector<bool>> seen(threads + 1, std::vector<bool>(entries, false));
    std::vector<std::string> malformed;
    const auto files = Files();
    // More than two files means at least two rotations happened.
    EXPECT_GT(files.size(), 2u);  // it did rotate
    for (const auto& [name, content] : files) {
        std::size_t start = 0;
        while (start < content.size()) {
            std::size_t end = content.find("\r\n", start);
            std::string line = content.substr(start, end == std::string::npos ? std::string::npos : end - start);
            start = end == std::string::npos ? content.size() : end + 2;
            // Blank lines are the dividers written when the channel changes.
            if (line.empty())
                continue;
            unsigned channel = 0;
            int t = 0, i = 0, length = 0;
            // %n stores how many characters matched, so equality with the line length means
            // nothing trailed, and the return counts only three conversions; a line is whole when
            // its channel matches its thread, its numbers are in range, it is 34 characters and
            // not seen before, which catches torn, merged and duplicated entries.
            bool whole = std::sscanf(line.c_str(), "%2x) T%d #%5d %*20[x]%n", &channel, &t, &i, &length) == 3 &&
                         static_cast<std::size_t>(length) == line.size() && static_cast<int>(channel) == t && t >= 1 &&
                         t <= threads && i >= 0 && i < entries && line.size() == 34 && !seen[t][i];
            if (!whole) {
                malformed.push_back(name + ": " + line);
                continue;
            }
            seen[t][i] = true;
        }
    }
    EXPECT_TRUE(malformed.empty()) << malformed.front();
    // Every entry of every thread must have appeared exactly once across all files.
    for (int t = 1; t <= threads; ++t)
        for (int i = 0; i < entries; ++i)
            ASSERT_TRUE(seen[t][i]) << "entry " << i << " of thread " << t << " is missing";
}

INSTANTIATE_TEST_SUITE_P(Log, FileLoggerThreads, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& row) {
                             return row.param ? "OpenedPerCall" : "HeldOpen";
                         });

} // namespace
} // namespace parlandor
