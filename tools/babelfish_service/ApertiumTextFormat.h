#pragma once
// Apertium's plain-text format, done in-process. A warm pipeline is fed
// null-separated chunks, but Apertium's own deformatter and reformatter only
// finish a text at end of input, so they cannot run warm; these two functions
// give, byte for byte, what apertium-destxt and apertium-retxt give for a whole
// text (the tests compare them with the real programs).
#include <string>
#include <string_view>

namespace parlandor::babelfish {

// Text to Apertium's stream format: markup characters escaped, blank runs
// wrapped as superblanks, and the sentence-end marks the deformatter adds
// before paragraph breaks and at the end.
std::string DeformatText(std::string_view text);

// Apertium's stream format back to text: escapes resolved, superblanks
// unwrapped and the added sentence-end marks removed. Apertium keeps huge
// blanks in temporary files named in the stream; the deformatter here never
// does, so a "[@file]" block is taken as text and no file is ever read.
std::string ReformatText(std::string_view stream);

} // namespace parlandor::babelfish
