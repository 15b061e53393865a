// Reading Apertium's pipeline descriptions, and the warm pipeline's life:
// answers per chunk, failures turned into faults, a fresh start afterwards.
// Plain system programs stand in for Apertium's stages here.
#include "babelfish_service/PipelineScript.h"
#include "babelfish_service/SoapFault.h"
#include "babelfish_service/WarmPipeline.h"
#include "base/Exception.h"

#include <gtest/gtest.h>

namespace parlandor::babelfish {
namespace {

using namespace std::chrono_literals;

TEST(PipelineScript, ReadsStagesQuotesAndOptionSlots)
{
    std::vector<Command> stages = ParsePipelineScript(
        "lt-proc -z '/data/x y.bin' | apertium-tagger -z -g $2 '/data/p.prob' |lt-proc -z $1 '/data/gen.bin'\n",
        "-g", "");
    ASSERT_EQ(stages.size(), 3u);
    EXPECT_EQ(stages[0], (Command{"lt-proc", "-z", "/data/x y.bin"}));
    EXPECT_EQ(stages[1], (Command{"apertium-tagger", "-z", "-g", "/data/p.prob"}));  // empty $2 disappears
    EXPECT_EQ(stages[2], (Command{"lt-proc", "-z", "-g", "/data/gen.bin"}));
}

TEST(PipelineScript, RefusesWhatOnlyAShellWouldDo)
{
    const char* scripts[] = {
        "lt-proc a; rm -rf /",  "lt-proc a > /tmp/out", "lt-proc $(whoami)", "lt-proc `id`",
        "lt-proc \"a\"",        "lt-proc 'unclosed",     "lt-proc a || b",    "| lt-proc",
        "lt-proc $HOME",        "lt-proc a &",           "",                  "lt-proc $1x",
    };
    for (const char* script : scripts)
        EXPECT_THROW(ParsePipelineScript(script, "-g", ""), Exception) << script;
}

std::vector<std::string> Environment()
{
    return ChildEnvironment({});
}

TEST(WarmPipeline, AnswersEachChunkUpToItsFlushAndStaysRunning)
{
    WarmPipeline pipeline({{"/bin/cat"}, {"/bin/cat"}}, Environment());
    EXPECT_EQ(pipeline.Process("first chunk", Clock::now() + 10s), "first chunk");
    EXPECT_TRUE(pipeline.IsRunning());
    std::string large(300000, 'x');  // larger than any pipe buffer: writing and reading must interleave
    EXPECT_EQ(pipeline.Process(large, Clock::now() + 30s), large);
    EXPECT_EQ(pipeline.Process("", Clock::now() + 10s), "");
}

struct FailureCase {
    const char* Name;
    std::vector<Command> Stages;
    std::string Fault;
};

TEST(WarmPipeline, FailuresBecomeServerFaultsAndStopTheStages)
{
    const FailureCase cases[] = {
        {"message on the error output", {{"/bin/ls", "/nonexistent-directory"}}, "Translator failed: /bin/ls"},
        {"a stage that ends", {{"/bin/true"}}, "Translator stopped unexpectedly"},
        {"no answer in time", {{"/bin/sleep", "30"}}, "Translation timed out"},
        {"a program that does not exist", {{"/nonexistent/program"}}, "Translator could not start"},
    };
    for (const FailureCase& c : cases) {
        WarmPipeline pipeline(c.Stages, Environment());
        try {
            pipeline.Process("chunk", Clock::now() + 1s);
            ADD_FAILURE() << c.Name << ": no fault";
        } catch (const ESoapFault& fault) {
            EXPECT_EQ(fault.Code(), FaultCode::Server) << c.Name;
            EXPECT_EQ(fault.Message().substr(0, c.Fault.size()), c.Fault) << c.Name;
        }
        EXPECT_FALSE(pipeline.IsRunning()) << c.Name;
    }
}

TEST(WarmPipeline, StartsAfreshAfterAFailure)
{
    // head passes three bytes and ends: a longer text kills the stage, the
    // next text meets a new one, and the one after finds it gone again.
    WarmPipeline pipeline({{"/usr/bin/head", "-c", "3"}}, Environment());
    EXPECT_THROW(pipeline.Process("longer than three bytes", Clock::now() + 5s), ESoapFault);
    EXPECT_FALSE(pipeline.IsRunning());
    EXPECT_EQ(pipeline.Process("ab", Clock::now() + 5s), "ab");
    EXPECT_THROW(pipeline.Process("x", Clock::now() + 5s), ESoapFault);
}

TEST(WarmPipeline, RefusesChunksWithTheFlushCharacter)
{
    WarmPipeline pipeline({{"/bin/cat"}}, Environment());
    EXPECT_THROW(pipeline.Process(std::string("a\0b", 3), Clock::now() + 5s), ESoapFault);
}

TEST(RunProcess, GivesOutputErrorsAndStatusAndStopsAtTheDeadline)
{
    ProcessResult echoed = RunProcess({"/bin/cat"}, "input text", Clock::now() + 10s, Environment());
    EXPECT_EQ(echoed.Output, "input text");
    EXPECT_EQ(echoed.ExitStatus, 0);
    EXPECT_FALSE(echoed.TimedOut);

    ProcessResult failed = RunProcess({"/bin/ls", "/nonexistent-directory"}, "", Clock::now() + 10s, Environment());
    EXPECT_NE(failed.Errors, "");
    EXPECT_NE(failed.ExitStatus, 0);

    ProcessResult slow = RunProcess({"/bin/sleep", "30"}, "", Clock::now() + 300ms, Environment());
    EXPECT_TRUE(slow.TimedOut);
}

} // namespace
} // namespace parlandor::babelfish
