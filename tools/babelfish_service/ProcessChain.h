#pragma once
// Child processes run without a shell: each command is a fixed argument list,
// the commands are joined stdout to stdin, all their error output goes to one
// pipe, and they share a process group so they can be stopped together.
#include "babelfish_service/Translator.h"
#include "base/PlatformFile.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace parlandor::babelfish {

using Command = std::vector<std::string>;  // absolute program path, then arguments

// The environment the children get: ours, with the named variables set.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& overrides);

enum class PumpEnd {
    Terminated,    // the terminator byte arrived on the output
    OutputClosed,  // output and error output both reached their end
    ErrorOutput,   // something arrived on the error output (when asked to stop on it)
    TimedOut,
    TooMuchOutput,
};

struct PumpResult {
    PumpEnd End = PumpEnd::OutputClosed;
    std::string Output;  // everything read from the output, the terminator included
    std::string Errors;
};

struct PumpRequest {
    std::string_view Input;
    bool CloseInputAfterwards = false;
    std::optional<char> Terminator;   // stop once this byte arrives on the output
    bool StopOnErrorOutput = false;
    Clock::time_point Deadline;
    std::size_t MaxOutput = 0;
};

class ProcessChain {
public:
    // Starts the commands; throws Exception when one cannot be started (the
    // ones already started are stopped again).
    ProcessChain(const std::vector<Command>& commands, const std::vector<std::string>& environment);
    ProcessChain(const ProcessChain&) = delete;
    ProcessChain& operator=(const ProcessChain&) = delete;
    ~ProcessChain();

    // Writes the input and reads output and error output at the same time,
    // so neither side can block the other, until the request is met.
    PumpResult Pump(const PumpRequest& request);

    // Sends a signal to every child.
    void Signal(int signal);
    // Kills the whole group and collects the children; returns the exit
    // status of the last command (as waitpid gives it), or -1 if unknown.
    int Stop();
    // Waits for the children to end by themselves (after their input closed).
    int Wait();

private:
    std::vector<pid_t> FChildren;
    pid_t FGroup = 0;
    platform::FileHandle FInput;
    platform::FileHandle FOutput;
    platform::FileHandle FErrors;
    int FLastStatus = -1;
};

struct ProcessResult {
    std::string Output;
    std::string Errors;
    int ExitStatus = -1;  // as waitpid gives it
    bool TimedOut = false;
};

// Runs one command to its end with the input on its standard input.
ProcessResult RunProcess(const Command& command, std::string_view input, Clock::time_point deadline,
                         const std::vector<std::string>& environment);

} // namespace parlandor::babelfish
