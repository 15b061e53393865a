#pragma once
// One Apertium mode kept running between requests. Apertium's null-flush
// option makes every stage finish and flush its work when a NUL arrives, so
// each text goes in followed by a NUL and its translation is what comes out
// up to the next NUL. Starting the stages costs far more than a sentence, so
// they are started once and again only after a failure. Not thread-safe: the
// owner serialises its use.
#include "babelfish_service/ProcessChain.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace parlandor::babelfish {

class WarmPipeline {
public:
    WarmPipeline(std::vector<Command> stages, std::vector<std::string> environment);

    // Sends one text in Apertium's stream format (no NUL in it) and returns
    // the stream that comes back for it. Starts the stages when they are not
    // running. Any failure (a message on the error output, a stage that ends,
    // the deadline) stops the stages, so the next call starts afresh, and
    // raises ESoapFault.
    std::string Process(std::string_view stream, Clock::time_point deadline);

    bool IsRunning() const { return FStages.has_value(); }
    void Stop();

private:
    [[noreturn]] void Fail(std::string message);

    std::vector<Command> FCommands;
    std::vector<std::string> FEnvironment;
    std::optional<ProcessChain> FStages;
};

} // namespace parlandor::babelfish
