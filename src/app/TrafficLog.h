#pragma once
// What the window writes to its traffic log: the request on channel 1, the
// raw response on channel 2 and a failed call on channel 3, all with an empty
// log name.
#include "base/Exception.h"
#include "base/Strings.h"

#include <cstdint>
#include <string_view>

namespace parlandor::traffic_log {

inline constexpr std::uint8_t RequestChannel = 1;
inline constexpr std::uint8_t ResponseChannel = 2;
inline constexpr std::uint8_t FailureChannel = 3;

// The log file named by the "L:" switch, or "NUL" (nothing stored).
AnsiString LogFileFromCommandLine();

// Every line break of the response, CR LF, LF or CR, made CR LF.
AnsiString UniformLineBreaks(std::string_view response);

// "ClassName: Message".
AnsiString FailureText(const Exception& failure);

} // namespace parlandor::traffic_log
