#pragma once
// Finds switches ("-name..." or "/name...") among the program's arguments.
#include <cstdint>
#include <string>
#include <vector>

namespace parlandor {

using TSwitchFlags = std::uint16_t;
inline constexpr TSwitchFlags sfCaseSensitive = 0x01;
inline constexpr TSwitchFlags sfUpperCase = 0x02;
inline constexpr TSwitchFlags sfLowerCase = 0x04;
inline constexpr TSwitchFlags sfNext = 0x08;
inline constexpr TSwitchFlags sfKeepCase = 0x10;

// Position of the argument last found (1-based), or past the last examined.
extern std::int32_t SwitchIndex;

bool FindSwitch(const std::string& name, TSwitchFlags flags);
// On success value becomes the switch's value; on failure it is left untouched.
bool GetSwitch(const std::string& name, TSwitchFlags flags, std::string& value);

// The argument list the two operations read: argv[0] is the program and is
// never examined. main() calls SetProgramArguments; tests supply their own.
void SetProgramArguments(int argc, const char* const* argv);
void SetProgramArguments(std::vector<std::string> arguments);
int ParamCount();
std::string ParamStr(int index);

// Splits a command line as the original platform does: white space (every
// character up to the space) separates, double quotes group and are removed,
// an empty pair of quotes where an argument would begin is skipped.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

} // namespace parlandor
