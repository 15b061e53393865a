// Several threads logging through one file-and-terminal logger while the GUI
// thread runs its event loop. Run under TSan as well.
#include "LoggingTestSupport.h"
#include "TerminalTestSupport.h"
#include "logging/LogTerm.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace parlandor {
namespace {

constexpr int Producers = 4;
constexpr int EntriesEach = 2000;

std::string Entry(int producer, int index)
{
    char text[96];
    std::snprintf(text, sizeof text, "producer %d entry %06d with a payload long enough to matter", producer,
                  index);
    return text;
}

std::vector<std::string> SplitCrLf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

TEST(FileTermLoggerStress, ConcurrentEntriesReachTheFileWholeAndTheViewInTheSameOrder)
{
    test::TempDir dir;
    TTerminal terminal;
    TFileTermLogger logger;
    logger.SetTerminal(&terminal);
    logger.SetLogFlags(lfAutoCR);
    logger.SetLogFile(dir.File("stress.log"));
    logger.Open();

    std::atomic<int> running {Producers};
    std::vector<std::thread> producers;
    for (int p = 0; p < Producers; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < EntriesEach; ++i)
                logger.Log("producer", 0, Entry(p, i));
            running.fetch_sub(1);
        });
    }
    const bool finished = test::WaitUntil([&] { return running.load() == 0; });
    for (std::thread& producer : producers)
        producer.join();
    ASSERT_TRUE(finished);
    logger.Close();

    // Every entry whole, on a line of its own, each producer's in its order.
    const std::vector<std::string> lines = SplitCrLf(test::ReadFile(dir.File("stress.log")));
    ASSERT_EQ(lines.size(), std::size_t(Producers * EntriesEach + 1));
    EXPECT_EQ(lines.back(), "");
    std::array<int, Producers> next {};
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        int producer = -1;
        int index = -1;
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "producer %d entry %d", &producer, &index), 2) << lines[i];
        ASSERT_TRUE(producer >= 0 && producer < Producers) << lines[i];
        ASSERT_EQ(lines[i], Entry(producer, next[producer])) << "line " << i;
        ++next[producer];
    }

    // The view ends with the file's last lines. Each check raises the signal,
    // so the update that trims the last burst to MaxLines comes too.
    const TTerminalLines lastLines(lines.end() - terminal.MaxLines(), lines.end());
    EXPECT_TRUE(test::WaitUntil([&] {
        terminal.AddText("");
        return terminal.Lines() == lastLines;
    }));
}

} // namespace
} // namespace parlandor
