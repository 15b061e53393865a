#pragma once
// Real offline translation with Apertium. Each Apertium mode a route needs is
// kept running as a warm pipeline, started on first use; a mode serves one
// text at a time while different modes work in parallel. Pairs without
// direct data go through Spanish, text to text, exactly as two apertium calls
// in a row would.
#include "babelfish_service/ProcessChain.h"
#include "babelfish_service/Translator.h"

#include <memory>
#include <string>
#include <vector>

namespace parlandor::babelfish {

struct ApertiumSetup {
    std::string ProgramDirectory = "/usr/bin";
    std::string DataDirectory = "/usr/share/apertium";
};

class ApertiumTranslator final : public Translator {
public:
    explicit ApertiumTranslator(ApertiumSetup setup = {});
    ~ApertiumTranslator() override;
    ApertiumTranslator(const ApertiumTranslator&) = delete;
    ApertiumTranslator& operator=(const ApertiumTranslator&) = delete;

    std::string Translate(std::string_view mode, std::string_view text,
                          Clock::time_point deadline) override;
    std::string Describe() const override;

    // Debian packages the routes need that are not installed.
    std::vector<std::string> MissingPackages() const;
    // Starts the pipelines of all installed modes now instead of on first
    // use; returns why any of them could not start.
    std::vector<std::string> Preload(Clock::time_point deadline);

private:
    struct ModeSlot;

    std::string RunHop(ModeSlot& slot, std::string_view text, Clock::time_point deadline);
    std::vector<Command> PipelineFor(std::string_view mode, Clock::time_point deadline) const;
    std::string ProgramPath(const std::string& program) const;
    std::string ModeFile(std::string_view mode) const;
    ModeSlot& SlotFor(std::string_view mode);

    ApertiumSetup FSetup;
    std::vector<std::string> FEnvironment;
    std::vector<std::unique_ptr<ModeSlot>> FSlots;
};

} // namespace parlandor::babelfish
