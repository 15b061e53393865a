#pragma once
#include <string_view>

namespace parlandor::babelfish {

// Raises the client fault "Unsupported translation mode: <mode>", with a long
// mode cut short so a hostile request cannot make the answer grow.
[[noreturn]] void ThrowUnsupportedMode(std::string_view mode);

} // namespace parlandor::babelfish
