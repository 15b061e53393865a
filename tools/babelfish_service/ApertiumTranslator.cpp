/*
 * Translates by sending the text through one long-lived Apertium pipeline per hop of the mode's
 * route, each hop's output feeding the next. RunHop claims the mode's slot through SlotUse, which
 * serialises requests for that mode. On the slot's first use it builds the WarmPipeline from the
 * stages that PipelineFor reads out of apertium-wblank-mode. The pipeline call is wrapped in
 * DeformatText and ReformatText. MissingPackages and Preload check or start the installed modes
 * without translating any request.
 */
#include "babelfish_service/ApertiumTranslator.h"

#include "babelfish_service/ApertiumTextFormat.h"
#include "babelfish_service/PipelineScript.h"
#include "babelfish_service/SoapFault.h"
#include "babelfish_service/TranslationModes.h"
#include "babelfish_service/UnsupportedMode.h"
#include "babelfish_service/WarmPipeline.h"
#include "base/PlatformFile.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace parlandor::babelfish {
namespace {

// What the apertium command passes for the plain-text format: "-g" to the
// generator (unknown words marked), nothing extra to the tagger.
constexpr std::string_view GeneratorOption = "-g";
constexpr std::string_view TaggerOption = "";

// Caps the wblank script at this time even when the request deadline is later; PipelineFor uses
// whichever comes first.
constexpr auto ScriptTimeLimit = std::chrono::seconds(10);

// The Debian package that brings a pipeline program.
std::string_view PackageOfProgram(std::string_view program)
{
    // Example: "cg-proc" maps to "cg3". Any program not listed here is credited to the apertium
    // package.
    if (program == "lt-proc")
        return "lttoolbox";
    if (program == "cg-proc")
        return "cg3";
    if (program == "lrx-proc")
        return "apertium-lex-tools";
    return "apertium";
}

[[noreturn]] void ThrowNotInstalled(std::string_view package)
{
    ThrowServerFault("Translator not installed: install " + std::string(package));
}

bool IsExecutable(const std::string& path)
{
    // Both the execute-permission check and FileExists must agree before a path counts as
    // runnable.
    return ::access(path.c_str(), X_OK) == 0 && platform::FileExists(path);
}

} // namespace

// One mode's pipeline, used by one request at a time. Requests queue for it
// until their deadline (a busy flag under a mutex and a condition rather than
// a timed mutex, whose clock-based wait thread checkers cannot follow).
struct ApertiumTranslator::ModeSlot {
    explicit ModeSlot(std::string_view name) : Name(name) {}

    std::string_view Name;
    std::mutex Guard;
    std::condition_variable Freed;
    bool Busy = false;                     // guarded by Guard
    // Empty until RunHop builds it on first use, then kept for later requests of the same mode.
    std::optional<WarmPipeline> Pipeline;  // used only by the request that set Busy
};

namespace {

class SlotUse {
public:
    // Waits on Freed until Busy is false or the deadline passes, then marks the slot busy. On
    // timeout it throws a "Translation timed out" server fault. Busy is left untouched then, and
    // the destructor does not run because construction failed.
    SlotUse(bool& busy, std::mutex& guard, std::condition_variable& freed, Clock::time_point deadline)
        : FBusy(busy), FGuard(guard), FFreed(freed)
    {
        std::unique_lock<std::mutex> lock(FGuard);
        if (!FFreed.wait_until(lock, deadline, [this] { return !FBusy; }))
            ThrowServerFault("Translation timed out");
        FBusy = true;
    }
    // Runs on every exit from RunHop, including throws, so a failing hop still frees the slot and
    // wakes one queued request.
    ~SlotUse()
    {
        {
            std::lock_guard<std::mutex> lock(FGuard);
            FBusy = false;
        }
        FFreed.notify_one();
    }
    SlotUse(const SlotUse&) = delete;
    SlotUse& operator=(const SlotUse&) = delete;

private:
    bool& FBusy;
    std::mutex& FGuard;
    std::condition_variable& FFreed;
};

} // namespace

ApertiumTranslator::ApertiumTranslator(ApertiumSetup setup)
    : FSetup(std::move(setup)),
      // The apertium command runs its pipelines under a UTF-8 character type.
      FEnvironment(ChildEnvironment({"LC_CTYPE=C.UTF-8"}))
{
    // One slot per mode. FSlots is only filled here, so SlotFor's linear search needs no lock.
    for (const ApertiumMode& mode : ApertiumModes())
        FSlots.push_back(std::make_unique<ModeSlot>(mode.Name));
}

ApertiumTranslator::~ApertiumTranslator() = default;

std::string ApertiumTranslator::Translate(std::string_view mode, std::string_view text,
                                          Clock::time_point deadline)
{
    // An empty route becomes an unsupported-mode fault before the text itself is checked.
    auto route = ApertiumRoute(mode);
    if (route.empty())
        ThrowUnsupportedMode(mode);
    CheckTranslatableText(text);
    std::string result(text);
    // For a two-hop route the first hop's reformatted plain text is deformatted afresh for the
    // second hop.
    for (std::string_view hop : route)
        result = RunHop(SlotFor(hop), result, deadline);
    return result;
}

std::string ApertiumTranslator::Describe() const
{
    std::vector<std::string> missing = MissingPackages();
    if (missing.empty())
        return "Apertium (warm pipelines for all routes)";
    std::string text = "Apertium, some routes missing: install";
    for (const std::string& package : missing)
        text += " " + package;
    return text;
}

std::vector<std::string> ApertiumTranslator::MissingPackages() const
{
    std::vector<std::string> missing;
    // The rewriter is needed by every mode, so its absence names the apertium package. The find
    // keeps each package listed once even when several modes share it.
    if (!IsExecutable(ProgramPath("apertium-wblank-mode")))
        missing.emplace_back("apertium");
    for (const ApertiumMode& mode : ApertiumModes()) {
        if (!platform::FileExists(ModeFile(mode.Name)) &&
            std::find(missing.begin(), missing.end(), mode.Package) == missing.end())
            missing.emplace_back(mode.Package);
    }
    return missing;
}

// Running an empty text through an installed mode forces its pipeline to be built. Modes without a
// mode file are skipped. A fault is recorded as "name: message" and the other modes still start;
// only ESoapFault is caught.
std::vector<std::string> ApertiumTranslator::Preload(Clock::time_point deadline)
{
    std::vector<std::string> failures;
    for (auto& slot : FSlots) {
        if (!platform::FileExists(ModeFile(slot->Name)))
            continue;
        try {
            RunHop(*slot, "", deadline);
        } catch (const ESoapFault& fault) {
            failures.push_back(std::string(slot->Name) + ": " + fault.Message());
        }
    }
    return failures;
}

std::string ApertiumTranslator::RunHop(ModeSlot& slot, std::string_view text, Clock::time_point deadline)
{
    SlotUse use(slot.Busy, slot.Guard, slot.Freed, deadline);
    // Built while the slot is held, so two requests for one mode never start two pipelines. If
    // PipelineFor throws, Pipeline stays empty and the next request tries again.
    if (!slot.Pipeline)
        slot.Pipeline.emplace(PipelineFor(slot.Name, deadline), FEnvironment);
    return ReformatText(slot.Pipeline->Process(DeformatText(text), deadline));
}

std::vector<Command> ApertiumTranslator::PipelineFor(std::string_view mode, Clock::time_point deadline) const
{
    std::string modeFile = ModeFile(mode);
    if (!platform::FileExists(modeFile))
        ThrowNotInstalled(PackageOf(mode));
    std::string rewriter = ProgramPath("apertium-wblank-mode");
    if (!IsExecutable(rewriter))
        ThrowNotInstalled("apertium");

    // Apertium's own tool writes the mode's pipeline with null-flush on every stage.
    ProcessResult script = RunProcess({rewriter, "-z", modeFile}, "",
                                      std::min(deadline, Clock::now() + ScriptTimeLimit), FEnvironment);
    // The timeout is checked before the exit status, so a script stopped by the deadline is
    // reported as a timeout and not as a failure.
    if (script.TimedOut)
        ThrowServerFault("Translation timed out");
    // A non-zero exit, any stderr output or an empty script each count as a failure.
    if (script.ExitStatus != 0 || !script.Errors.empty() || script.Output.empty())
        ThrowServerFault("Translator not usable: apertium-wblank-mode failed for " + std::string(mode));

    std::vector<Command> stages;
    try {
        stages = ParsePipelineScript(script.Output, GeneratorOption, TaggerOption);
    } catch (const Exception& e) {
        ThrowServerFault("Translator not usable: " + e.Message());
    }
    for (Command& stage : stages) {
        // The bare name is copied before the path replaces it, so a missing program is reported
        // under its own package.
        std::string program = stage.front();
        stage.front() = ProgramPath(program);
        if (!IsExecutable(stage.front()))
            ThrowNotInstalled(PackageOfProgram(program));
    }
    return stages;
}

std::string ApertiumTranslator::ProgramPath(const std::string& program) const
{
    if (program.find('/') != std::string::npos)
        return program;
    // Example with the default setup: "lt-proc" becomes "/usr/bin/lt-proc", while "/opt/x/lt-proc"
    // is kept as given.
    return FSetup.ProgramDirectory + "/" + program;
}

std::string ApertiumTranslator::ModeFile(std::string_view mode) const
{
    // Example with the default setup: a mode named m gives "/usr/share/apertium/modes/m.mode".
    return FSetup.DataDirectory + "/modes/" + std::string(mode) + ".mode";
}

ApertiumTranslator::ModeSlot& ApertiumTranslator::SlotFor(std::string_view mode)
{
    auto it = std::find_if(FSlots.begin(), FSlots.end(),
                           [mode](const auto& slot) { return slot->Name == mode; });
    return **it;  // every route names one of the modes the slots were made for
}

} // namespace parlandor::babelfish
