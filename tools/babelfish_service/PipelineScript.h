#pragma once
// Apertium describes a mode as a shell pipeline ("lt-proc -z 'file.bin' |
// apertium-tagger -z -g $2 'file.prob' | ..."). It is read here into argument
// lists so the stages run without a shell. Only what such pipelines hold is
// accepted: bare words, single-quoted words, "|" and the two option slots $1
// and $2; anything else (other quoting, redirection, substitution, command
// separators) is refused rather than guessed at.
#include "babelfish_service/ProcessChain.h"

#include <string_view>
#include <vector>

namespace parlandor::babelfish {

// The stages, program names as written. $1 and $2 become the given options;
// an empty option disappears, as it does unquoted in the shell. Throws
// Exception with the reason when the text is not such a pipeline.
std::vector<Command> ParsePipelineScript(std::string_view script, std::string_view option1,
                                         std::string_view option2);

} // namespace parlandor::babelfish
