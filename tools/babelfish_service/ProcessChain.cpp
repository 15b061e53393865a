/*
 * Runs a chain of programs joined by pipes, without a shell, all in one process group led by the
 * first child. The constructor connects FInput to the first stage's stdin, each stage's stdout to
 * the next one's stdin, and the last stdout to FOutput. Every stage's stderr goes to the one
 * shared pipe FErrors, and the three parent ends are then made non-blocking. Pump moves data
 * through poll until a terminator, error output, the size limit, closed streams or the deadline
 * ends it. Stop kills the group, and Wait reaps each child and closes the pipes.
 */
#include "babelfish_service/ProcessChain.h"

#include "base/Exception.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace parlandor::babelfish {
namespace {

struct Pipe {
    platform::FileHandle Read;
    platform::FileHandle Write;
};

Pipe MakePipe()
{
    int fds[2];
    // Both ends are close-on-exec, so a child gets only what dup2 places on 0, 1 and 2.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw Exception("Cannot create a pipe: " + platform::SysErrorMessage(errno));
    return {platform::FileHandle(fds[0]), platform::FileHandle(fds[1])};
}

void SetNonBlocking(int fd)
{
    int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

class SpawnSettings {
public:
    SpawnSettings(int input, int output, int errors, pid_t group)
    {
        ::posix_spawn_file_actions_init(&FActions);
        ::posix_spawn_file_actions_adddup2(&FActions, input, STDIN_FILENO);
        ::posix_spawn_file_actions_adddup2(&FActions, output, STDOUT_FILENO);
        ::posix_spawn_file_actions_adddup2(&FActions, errors, STDERR_FILENO);
        // Our sockets and the other pipelines' pipes are no business of a child.
        ::posix_spawn_file_actions_addclosefrom_np(&FActions, STDERR_FILENO + 1);

        ::posix_spawnattr_init(&FAttributes);
        // The child starts with no signals blocked and every signal at its default action,
        // whatever this thread had. It joins process group `group`, where 0 makes it the leader of
        // a new group.
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        ::posix_spawnattr_setsigmask(&FAttributes, &none);
        ::posix_spawnattr_setsigdefault(&FAttributes, &all);
        ::posix_spawnattr_setpgroup(&FAttributes, group);
        ::posix_spawnattr_setflags(&FAttributes,
                                   POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    }
    ~SpawnSettings()
    {
        ::posix_spawnattr_destroy(&FAttributes);
        ::posix_spawn_file_actions_destroy(&FActions);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    const posix_spawn_file_actions_t* Actions() const { return &FActions; }
    const posix_spawnattr_t* Attributes() const { return &FAttributes; }

private:
    posix_spawn_file_actions_t FActions;
    posix_spawnattr_t FAttributes;
};

// The pointers stay valid only while the strings live unchanged. The list ends with the nullptr
// that argv and envp need.
std::vector<char*> PointerList(const std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (const std::string& s : strings)
        pointers.push_back(const_cast<char*>(s.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Writes to a pipe whose reader may be gone without the process-wide SIGPIPE:
// the signal is blocked in this thread for the call and a pending one taken.
ssize_t WriteWithoutSigPipe(int fd, const char* data, std::size_t size)
{
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    ssize_t written = ::write(fd, data, size);
    int error = errno;
    // A SIGPIPE can be pending only after EPIPE. sigtimedwait with a zero timeout takes it before
    // the old mask returns, so it is never delivered. errno is saved first because the signal
    // calls may change it.
    if (written < 0 && error == EPIPE) {
        timespec noWait{};
        while (::sigtimedwait(&pipeSignal, nullptr, &noWait) > 0) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

// Reads what is there; false once the end is reached or the read failed.
bool ReadAvailable(int fd, std::string& into)
{
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // EAGAIN means the pipe is empty for now but still open. End of file or any other error
        // returns false.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        return false;
    }
}

int PollTimeout(Clock::time_point deadline)
{
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // The result is clamped to 0..60 s. A 0 means the deadline has passed, and longer waits are
    // split across loop turns.
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

} // namespace

// Copies the current environment, leaving out each variable whose name an override sets, then
// appends the overrides. For example, an override PATH=/x replaces any existing PATH.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& overrides)
{
    std::vector<std::string> environment;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        std::string_view variable(*entry);
        std::string_view name = variable.substr(0, variable.find('='));
        bool overridden = std::any_of(overrides.begin(), overrides.end(), [name](const std::string& o) {
            return std::string_view(o).substr(0, o.find('=')) == name;
        });
        if (!overridden)
            environment.emplace_back(variable);
    }
    environment.insert(environment.end(), overrides.begin(), overrides.end());
    return environment;
}

ProcessChain::ProcessChain(const std::vector<Command>& commands, const std::vector<std::string>& environment)
{
    if (commands.empty())
        throw Exception("No command to start");
    Pipe input = MakePipe();
    Pipe errors = MakePipe();
    std::vector<char*> envp = PointerList(environment);

    // stageInput holds the read end the next stage takes as stdin: the input pipe for the first
    // stage, then the previous stage's output.
    platform::FileHandle stageInput = std::move(input.Read);
    try {
        for (const Command& command : commands) {
            Pipe output = MakePipe();
            SpawnSettings settings(stageInput.Get(), output.Write.Get(), errors.Write.Get(), FGroup);
            std::vector<char*> argv = PointerList(command);
            pid_t pid = 0;
            // argv[0] is used as a path exactly as written, because posix_spawn does not search
            // PATH.
            int error = ::posix_spawn(&pid, argv[0], settings.Actions(), settings.Attributes(),
                                      argv.data(), envp.data());
            if (error != 0)
                throw Exception("Cannot start " + command[0] + ": " + platform::SysErrorMessage(error));
            FChildren.push_back(pid);
            if (FGroup == 0)
                FGroup = pid;  // the first child leads the group the others join
            stageInput = std::move(output.Read);
        }
    } catch (...) {
        // If a pipe or a spawn fails, the stages already started are killed and reaped before the
        // exception leaves.
        Stop();
        throw;
    }
    FInput = std::move(input.Write);
    FOutput = std::move(stageInput);
    FErrors = std::move(errors.Read);
    SetNonBlocking(FInput.Get());
    SetNonBlocking(FOutput.Get());
    SetNonBlocking(FErrors.Get());
}

ProcessChain::~ProcessChain()
{
    Stop();
}

PumpResult ProcessChain::Pump(const PumpRequest& request)
{
    PumpResult result;
    std::size_t written = 0;
    std::size_t scanned = 0;
    bool outputOpen = FOutput.IsValid();
    bool errorsOpen = FErrors.IsValid();
    // Empty input with CloseInputAfterwards closes stdin at once, because the write branch below
    // runs only while bytes remain.
    if (request.Input.empty() && request.CloseInputAfterwards)
        FInput.Close();

    for (;;) {
        // Once the terminator appears, stderr is read one last time so messages about this input
        // come back with it. With StopOnErrorOutput set, those messages turn the end into
        // ErrorOutput.
        if (request.Terminator &&
            result.Output.find(*request.Terminator, scanned) != std::string::npos) {
            if (errorsOpen)  // whatever a stage said while working on this input is there by now
                ReadAvailable(FErrors.Get(), result.Errors);
            result.End = request.StopOnErrorOutput && !result.Errors.empty() ? PumpEnd::ErrorOutput
                                                                             : PumpEnd::Terminated;
            return result;
        }
        scanned = result.Output.size();
        // The checks run in a fixed order each turn: terminator, error output, size, both streams
        // closed, then the deadline. So data already gathered is judged before a timeout is
        // reported.
        if (request.StopOnErrorOutput && !result.Errors.empty()) {
            result.End = PumpEnd::ErrorOutput;
            return result;
        }
        // The size is checked only after each read, so Output can pass MaxOutput by up to one
        // drained burst before TooMuchOutput is reported.
        if (result.Output.size() > request.MaxOutput) {
            result.End = PumpEnd::TooMuchOutput;
            return result;
        }
        if (!outputOpen && !errorsOpen) {
            result.End = PumpEnd::OutputClosed;
            return result;
        }
        int timeout = PollTimeout(request.Deadline);
        if (timeout == 0) {
            result.End = PumpEnd::TimedOut;
            return result;
        }

        pollfd fds[3];
        nfds_t count = 0;
        int inputSlot = -1, outputSlot = -1, errorSlot = -1;
        // stdin is polled only while bytes of this request remain, so a pipe with nothing to send
        // never wakes poll.
        if (FInput.IsValid() && written < request.Input.size()) {
            inputSlot = static_cast<int>(count);
            fds[count++] = {FInput.Get(), POLLOUT, 0};
        }
        if (outputOpen) {
            outputSlot = static_cast<int>(count);
            fds[count++] = {FOutput.Get(), POLLIN, 0};
        }
        if (errorsOpen) {
            errorSlot = static_cast<int>(count);
            fds[count++] = {FErrors.Get(), POLLIN, 0};
        }
        int ready = ::poll(fds, count, timeout);
        if (ready < 0 && errno != EINTR)
            throw Exception("Cannot wait for a child process: " + platform::SysErrorMessage(errno));
        if (ready <= 0)
            continue;

        if (inputSlot >= 0 && fds[inputSlot].revents != 0) {
            std::size_t piece = std::min<std::size_t>(request.Input.size() - written, 65536);
            ssize_t n = WriteWithoutSigPipe(FInput.Get(), request.Input.data() + written, piece);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                FInput.Close();  // the first stage is gone; its end shows on the output
            }
            if (written == request.Input.size() && request.CloseInputAfterwards)
                FInput.Close();
        }
        if (outputSlot >= 0 && fds[outputSlot].revents != 0)
            outputOpen = ReadAvailable(FOutput.Get(), result.Output);
        if (errorSlot >= 0 && fds[errorSlot].revents != 0)
            errorsOpen = ReadAvailable(FErrors.Get(), result.Errors);
        // A finished stream is closed at once, so later turns and later Pump calls skip it through
        // IsValid.
        if (!outputOpen)
            FOutput.Close();
        if (!errorsOpen)
            FErrors.Close();
    }
}

void ProcessChain::Signal(int signal)
{
    // The negative pid sends the signal to the whole group, reaching every stage at once.
    if (!FChildren.empty())
        ::kill(-FGroup, signal);
}

int ProcessChain::Stop()
{
    Signal(SIGKILL);
    return Wait();
}

int ProcessChain::Wait()
{
    for (pid_t child : FChildren) {
        int status = 0;
        // Children are reaped in start order, so FLastStatus ends as the status of the last stage,
        // the one that fed FOutput. With no children, the earlier status is returned.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        FLastStatus = status;
    }
    FChildren.clear();
    FInput.Close();
    FOutput.Close();
    FErrors.Close();
    return FLastStatus;
}

ProcessResult RunProcess(const Command& command, std::string_view input, Clock::time_point deadline,
                         const std::vector<std::string>& environment)
{
    // Runs a single command as a chain of one. All input is written, then stdin is closed, and
    // output is capped at 256 MiB.
    ProcessChain process({command}, environment);
    PumpRequest request;
    request.Input = input;
    request.CloseInputAfterwards = true;
    request.Deadline = deadline;
    request.MaxOutput = 256 * 1024 * 1024;
    PumpResult pumped = process.Pump(request);

    ProcessResult result;
    result.Output = std::move(pumped.Output);
    result.Errors = std::move(pumped.Errors);
    result.TimedOut = pumped.End == PumpEnd::TimedOut;
    // Only a run whose streams both closed is reaped directly. Any other end kills the group
    // before reaping.
    result.ExitStatus = pumped.End == PumpEnd::OutputClosed ? process.Wait() : process.Stop();
    return result;
}

} // namespace parlandor::babelfish
