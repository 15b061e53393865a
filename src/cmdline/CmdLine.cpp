/*
 * Keeps the program's argument list and SwitchIndex, a cursor into it shared by FindSwitch and
 * GetSwitch. FindSwitch scans from argument 1, or with sfNext from just past the last position,
 * for a switch whose text after '-' or '/' begins with the name. GetSwitch runs FindSwitch, then
 * cuts the marker and name off the argument at SwitchIndex.
 */
#include "CmdLine.h"

#include "base/Strings.h"

namespace parlandor {

std::int32_t SwitchIndex = 0;

namespace {

std::vector<std::string>& Arguments()
{
    static std::vector<std::string> arguments;
    return arguments;
}

bool IsSwitch(const std::string& argument)
{
    return !argument.empty() && (argument[0] == '-' || argument[0] == '/');
}

} // namespace

void SetProgramArguments(int argc, const char* const* argv)
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.emplace_back(argv[i] ? argv[i] : "");
    SetProgramArguments(std::move(arguments));
}

void SetProgramArguments(std::vector<std::string> arguments)
{
    Arguments() = std::move(arguments);
}

int ParamCount()
{
    return Arguments().empty() ? 0 : static_cast<int>(Arguments().size()) - 1;
}

std::string ParamStr(int index)
{
    if (index < 0 || index >= static_cast<int>(Arguments().size()))
        return {};
    return Arguments()[static_cast<std::size_t>(index)];
}

bool FindSwitch(const std::string& name, TSwitchFlags flags)
{
    const bool caseSensitive = flags & sfCaseSensitive;
    // After a failed search SwitchIndex is ParamCount() + 1, so a following sfNext call finds
    // nothing.
    SwitchIndex = (flags & sfNext) ? SwitchIndex + 1 : 1;
    const std::string wanted = caseSensitive ? name : AsciiUpperCase(name);
    while (SwitchIndex <= ParamCount()) {
        const std::string argument = ParamStr(SwitchIndex);
        if (IsSwitch(argument)) {
            if (!wanted.empty()) {
                // This is a prefix match: name "out" matches "-output" and, without
                // sfCaseSensitive, "/OUT=x". A shorter argument yields a shorter text and never
                // matches.
                std::string text = argument.substr(1, wanted.size());
                if (!caseSensitive)
                    text = AsciiUpperCase(text);
                if (text == wanted)
                    return true;
            }
        } else if (wanted.empty()) {
            // An empty name skips every switch and matches the first plain argument; an empty
            // argument counts as plain.
            return true;
        }
        ++SwitchIndex;
    }
    return false;
}

bool GetSwitch(const std::string& name, TSwitchFlags flags, std::string& value)
{
    if (!FindSwitch(name, flags))
        return false;
    std::string found = ParamStr(SwitchIndex);
    // Example: "-out=x" with name "out" leaves "=x", while an empty name keeps the whole argument.
    if (!name.empty())
        found.erase(0, name.size() + 1);
    // sfKeepCase wins over the other two, and sfUpperCase over sfLowerCase.
    if (flags & sfKeepCase) {
        // the value keeps its case
    } else if (flags & sfUpperCase) {
        found = AsciiUpperCase(found);
    } else if (flags & sfLowerCase) {
        found = AsciiLowerCase(found);
    }
    value = std::move(found);
    return true;
}

std::vector<std::string> SplitCommandLine(const std::string& commandLine)
{
    std::vector<std::string> arguments;
    std::size_t pos = 0;
    const std::size_t size = commandLine.size();
    // Every byte up to the space is blank, control bytes included; the unsigned cast keeps bytes
    // 0x80 and above non-blank.
    auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (true) {
        while (pos < size) {
            if (isBlank(commandLine[pos])) {
                ++pos;
            } else if (commandLine.compare(pos, 2, "\"\"") == 0) {
                pos += 2;  // an empty pair where an argument would begin
            } else {
                break;
            }
        }
        if (pos >= size)
            break;
        std::string argument;
        bool quoted = false;
        // Quotes toggle and are dropped, so blanks inside them stay: "a b"c gives the single
        // argument a bc.
        while (pos < size && (quoted || !isBlank(commandLine[pos]))) {
            if (commandLine[pos] == '"')
                quoted = !quoted;
            else
                argument += commandLine[pos];
            ++pos;
        }
        // An argument made only of quotes comes out empty and is dropped. For """, the leading
        // pair is skipped, then the third quote adds nothing.
        if (!argument.empty())
            arguments.push_back(std::move(argument));
    }
    return arguments;
}

} // namespace parlandor
