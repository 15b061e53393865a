// The traffic log's file name from the command line, and the texts of its
// response and failure entries.
#include "app/ServiceLocation.h"
#include "app/TrafficLog.h"

#include "cmdline/CmdLine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <vector>

namespace parlandor {
namespace {

using namespace traffic_log;

// A switch counts only when it is "-" or "/", then L in either case, then a colon and a non-empty
// value. The first such switch wins and its value keeps its case. "-L", "-Lx:y", "--L:x" and
// "-LOG:x" all leave "NUL".
TEST(TrafficLogTest, LogFileComesFromTheLSwitch)
{
    struct Case {
        std::vector<std::string> arguments;
        AnsiString logFile;
    };
    const std::vector<Case> cases{
        {{}, "NUL"},
        {{"-L:"}, "NUL"},
        {{"-x", "other"}, "NUL"},
        {{"-L:/tmp/Logs/Soap.log"}, "/tmp/Logs/Soap.log"},  // case kept: these file names are case-sensitive
        {{"/l:x.log"}, "x.log"},
        {{"-L:first.log", "-L:second.log"}, "first.log"},
        {{"-L", "-Lx:y", "--L:x", "-LOG:x"}, "NUL"},
        {{"-L:C:\\My Logs\\a.log"}, "C:\\My Logs\\a.log"},
    };
    for (const Case& c : cases) {
        // The program name comes first, so the switches start at the second argument, as on a real
        // command line.
        std::vector<std::string> arguments{"parlandor"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        SetProgramArguments(arguments);
        EXPECT_EQ(LogFileFromCommandLine(), c.logFile) << ::testing::PrintToString(c.arguments);
    }
    // Clears the arguments so later tests do not see the last case's switches.
    SetProgramArguments(std::vector<std::string>{});
}

// Each CR LF, lone CR and lone LF becomes one CR LF, and other bytes pass unchanged. "a\n\rb" is
// an LF and then a CR, two breaks, so it gives two CR LF pairs. In "a\r\r\nb" the lone CR and the
// CR LF are also two breaks.
TEST(TrafficLogTest, EveryLineBreakOfAResponseBecomesCrLf)
{
    struct Case {
        std::string response;
        std::string logged;
    };
    const std::vector<Case> cases{
        {"a\r\nb", "a\r\nb"},
        {"a\nb\n", "a\r\nb\r\n"},
        {"a\rb", "a\r\nb"},
        {"a\n\rb", "a\r\n\r\nb"},
        {"a\r\r\nb", "a\r\n\r\nb"},
        {"\r\n\r\n", "\r\n\r\n"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UniformLineBreaks(c.response), c.logged) << ::testing::PrintToString(c.response);
    }
}

// The class name, a colon and a space come first, even when the message is empty.
TEST(TrafficLogTest, FailureIsClassNameAndMessage)
{
    EXPECT_EQ(FailureText(EConvertError("bad value")), "EConvertError: bad value");
    EXPECT_EQ(FailureText(Exception("")), "Exception: ");
}

// An empty value counts as unset. The default host is only matched by pattern, so any host fits.
TEST(ServiceLocationTest, HostFromTheEnvironmentWhenSet)
{
    const std::regex defaultLocation("http://[^/]+/sd/2001/BabelFishService\\.wsdl");
    struct Case {
        const char* host;  // null: unset
        bool isDefault;
    };
    for (const Case& c : std::vector<Case>{{nullptr, true}, {"", true}, {"127.0.0.1:4321", false}}) {
        if (c.host) {
            setenv("PARLANDOR_WSDL_HOST", c.host, 1);
        } else {
            unsetenv("PARLANDOR_WSDL_HOST");
        }
        const std::string location = ServiceWSDLLocation();
        if (c.isDefault) {
            EXPECT_TRUE(std::regex_match(location, defaultLocation)) << location;
        } else {
            EXPECT_EQ(location, std::string("http://") + c.host + "/sd/2001/BabelFishService.wsdl");
        }
    }
    // Removed so later tests start without the variable.
    unsetenv("PARLANDOR_WSDL_HOST");
}

} // namespace
} // namespace parlandor
