// Log throughput of the file logger against spdlog's file sink flushing every
// message: both write each entry through to the file before the call returns.
// Entries are ~40-byte texts with the traffic log's flags; spdlog's pattern
// is set so that both files receive the same bytes.
#include "logging/Connect.h"

#include <benchmark/benchmark.h>
#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace parlandor;

const std::string EntryText = "POST /soap/BabelFish 200 OK en_fr 517 ms";  // 40 bytes
const TLogFormatFlags TrafficFlags = TLogFormatFlags {lfInsertChannel, lfDivideNames, lfDivideChannels, lfAutoCR};

// A folder of its own for one benchmark run, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "parlandor-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        FPath = pattern;
    }
    ~ScratchFolder() { std::filesystem::remove_all(FPath); }
    std::string File(const char* name) const { return FPath + "/" + name; }

private:
    std::string FPath;
};

void ReportRate(benchmark::State& state)
{
    state.counters["entries/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

void FileLogger(benchmark::State& state, bool heldOpen)
{
    ScratchFolder folder;
    TFileLogger logger;
    logger.SetLogFlags(TrafficFlags);
    logger.SetMaxLineLength(0);
    logger.SetLogFile(folder.File("trace.log"));
    bool failed = false;
    logger.OnException = [&failed](TComponent&, const Exception&) { failed = true; };
    if (heldOpen)
        logger.Open();
    else
        logger.SetAutoOpen(true);
    for (auto _ : state)
        logger.Log("", 1, EntryText);
    if (failed)
        state.SkipWithError("the logger reported a failure");
    ReportRate(state);
}

std::unique_ptr<spdlog::formatter> SameBytesAsTheFileLogger()
{
    return std::make_unique<spdlog::pattern_formatter>("01) %v", spdlog::pattern_time_type::local, "\r\n");
}

void BM_FileLogger_Open(benchmark::State& state)
{
    FileLogger(state, true);
}

void BM_FileLogger_AutoOpen(benchmark::State& state)
{
    FileLogger(state, false);
}

// spdlog's logger kept open, flushing after every message.
void BM_Spdlog_FlushEach(benchmark::State& state)
{
    ScratchFolder folder;
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_st>(folder.File("trace.log"));
    spdlog::logger logger("bench", sink);
    logger.set_formatter(SameBytesAsTheFileLogger());
    logger.flush_on(spdlog::level::trace);
    for (auto _ : state)
        logger.info(EntryText);
    ReportRate(state);
}

// The peer of a logger opened per call: a sink opened, written, flushed and
// closed for every message.
void BM_Spdlog_OpenPerEntry(benchmark::State& state)
{
    ScratchFolder folder;
    const std::string path = folder.File("trace.log");
    for (auto _ : state) {
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_st>(path);
        spdlog::logger logger("bench", sink);
        logger.set_formatter(SameBytesAsTheFileLogger());
        logger.flush_on(spdlog::level::trace);
        logger.info(EntryText);
    }
    ReportRate(state);
}

BENCHMARK(BM_FileLogger_Open);
BENCHMARK(BM_Spdlog_FlushEach);
BENCHMARK(BM_FileLogger_AutoOpen);
BENCHMARK(BM_Spdlog_OpenPerEntry);

} // namespace

BENCHMARK_MAIN();
