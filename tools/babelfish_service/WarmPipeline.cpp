/*
 * Feeds texts through a ProcessChain that is started on first use and kept between calls. Process
 * appends a NUL, pumps the text through the stages until a NUL comes back, and returns what came
 * before it. Every abnormal end goes through Fail, which drops the chain before raising a Server
 * fault, so the next Process starts fresh stages.
 */
#include "babelfish_service/WarmPipeline.h"

#include "babelfish_service/SoapFault.h"

#include <algorithm>

namespace parlandor::babelfish {
namespace {

constexpr char Flush = '\0';

// Gives the first non-blank line of a stage's error output, at most 200 bytes, for use in fault
// messages; "\n  bad input\nmore" gives "bad input".
std::string FirstLine(std::string_view text)
{
    std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos)
        return {};
    text.remove_prefix(start);
    text = text.substr(0, std::min(text.find_first_of("\r\n"), std::size_t{200}));
    return std::string(text);
}

} // namespace

WarmPipeline::WarmPipeline(std::vector<Command> stages, std::vector<std::string> environment)
    : FCommands(std::move(stages)), FEnvironment(std::move(environment))
{
}

std::string WarmPipeline::Process(std::string_view stream, Clock::time_point deadline)
{
    // A NUL inside the text would act as an extra flush and split the answer, so it is refused
    // before anything is sent.
    if (stream.find(Flush) != std::string_view::npos)
        ThrowServerFault("Text contains a NUL character");
    if (!FStages) {
        try {
            // If starting fails, FStages stays empty, so the next call tries again.
            FStages.emplace(FCommands, FEnvironment);
        } catch (const Exception& e) {
            ThrowServerFault("Translator could not start: " + e.Message());
        }
    }

    std::string input(stream);
    input += Flush;
    PumpRequest request;
    request.Input = input;
    request.Terminator = Flush;
    request.StopOnErrorOutput = true;
    request.Deadline = deadline;
    // The output cap is at least 1 MiB, otherwise 16 times the input: 100,000 bytes plus the NUL
    // allow 1,600,016 bytes.
    request.MaxOutput = std::max<std::size_t>(1 << 20, input.size() * 16);
    PumpResult result = FStages->Pump(request);

    switch (result.End) {
    case PumpEnd::Terminated:
        // A single NUL, as the last byte, means the output answers this text alone; that NUL is
        // then removed.
        if (result.Output.find(Flush) != result.Output.size() - 1)
            Fail("Translator answered out of step");
        result.Output.pop_back();
        return std::move(result.Output);
    case PumpEnd::ErrorOutput:
        Fail("Translator failed: " + FirstLine(result.Errors));
    case PumpEnd::TimedOut:
        Fail("Translation timed out");
    case PumpEnd::TooMuchOutput:
        Fail("Translation too large");
    case PumpEnd::OutputClosed:
        break;
    }
    // A closed output ends up here, and the fault reports the first error line when there is one.
    std::string reason = FirstLine(result.Errors);
    Fail(reason.empty() ? "Translator stopped unexpectedly" : "Translator stopped unexpectedly: " + reason);
}

void WarmPipeline::Stop()
{
    FStages.reset();
}

void WarmPipeline::Fail(std::string message)
{
    Stop();
    ThrowServerFault(std::move(message));
}

} // namespace parlandor::babelfish
