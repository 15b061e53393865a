#include "app/TrafficLog.h"

#include "cmdline/CmdLine.h"

namespace parlandor::traffic_log {

AnsiString LogFileFromCommandLine()
{
#ifdef _WIN32
    constexpr TSwitchFlags caseFlags = sfUpperCase;
#else
    // File names are case-sensitive here: an upper-cased path names another,
    // usually missing, folder and every entry of the log would be lost.
    constexpr TSwitchFlags caseFlags = sfKeepCase;
#endif
    AnsiString value;
    GetSwitch("L:", caseFlags, value);
    return value.empty() ? AnsiString("NUL") : value;
}

AnsiString UniformLineBreaks(std::string_view response)
{
    // CR LF to CR, then LF to CR, then CR to CR LF, in one pass.
    AnsiString text;
    text.reserve(response.size() + response.size() / 16);
    for (std::size_t i = 0; i < response.size(); ++i) {
        const char c = response[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < response.size() && response[i + 1] == '\n') {
                ++i;
            }
            text += "\r\n";
        } else {
            text += c;
        }
    }
    return text;
}

AnsiString FailureText(const Exception& failure)
{
    return AnsiString(failure.ClassName()) + ": " + failure.Message();
}

} // namespace parlandor::traffic_log
