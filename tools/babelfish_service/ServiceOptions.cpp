/*
 * Turns the command-line arguments into ServiceOptions by walking them in order, so a repeated
 * option keeps its last value. It also produces the usage text, reading the defaults from a
 * default-constructed ServiceLimits so that text and behaviour agree. Every numeric value goes
 * through NumberOf, which requires the whole string to be decimal and checks an inclusive range.
 * Timeouts are given in whole seconds. Each problem throws Exception with a message meant for the
 * user.
 */
#include "babelfish_service/ServiceOptions.h"

#include "base/Exception.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace parlandor::babelfish {
namespace {

unsigned long long NumberOf(const std::string& option, const std::string& value, unsigned long long low,
                            unsigned long long high)
{
    unsigned long long number = 0;
    // from_chars takes no sign and no leading spaces ("-1" fails) and reports values beyond
    // unsigned long long as out of range. The end check refuses trailing text such as "80x".
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || number < low ||
        number > high)
        throw Exception("Invalid value for " + option + ": \"" + value + "\" (expected a number from " +
                        std::to_string(low) + " to " + std::to_string(high) + ")");
    return number;
}

std::chrono::milliseconds SecondsOf(const std::string& option, const std::string& value)
{
    // Accepts 1 to 86400 seconds; 0 is refused.
    return std::chrono::seconds(NumberOf(option, value, 1, 86400));
}

} // namespace

ServiceOptions ParseServiceOptions(const std::vector<std::string>& arguments)
{
    ServiceOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::optional<std::string> inlineValue;
        // Only arguments beginning with "--" are split, at the first '='. "--port=80" gives name
        // "--port" and value "80", and "--address=a=b" gives value "a=b". "-h=x" stays whole and
        // ends as an unknown option.
        if (std::size_t equals = name.find('='); name.starts_with("--") && equals != std::string::npos) {
            inlineValue = name.substr(equals + 1);
            name.resize(equals);
        }
        // Without an inline value, this takes the next argument and advances i past it, even when
        // that argument looks like an option: "--address --echo" sets Address to "--echo". As the
        // last argument, it throws.
        auto value = [&]() -> std::string {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= arguments.size())
                throw Exception("Missing value for " + name);
            return arguments[++i];
        };
        // A flag given as "--echo=1" is refused rather than having its value ignored.
        auto flag = [&] {
            if (inlineValue)
                throw Exception(name + " takes no value");
        };

        if (name == "--help" || name == "-h") {
            flag();
            options.Help = true;
        } else if (name == "--echo") {
            flag();
            options.Echo = true;
        } else if (name == "--preload") {
            flag();
            options.Preload = true;
        } else if (name == "--port") {
            // 0 is allowed here; ServiceOptions takes it to mean a free port.
            options.Port = static_cast<int>(NumberOf(name, value(), 0, 65535));
        } else if (name == "--address") {
            options.Address = value();
            // Needed for "--address=", whose inline value is empty; "--port=" is already refused
            // by NumberOf's empty check.
            if (options.Address.empty())
                throw Exception("Missing value for --address");
        } else if (name == "--max-connections") {
            options.Limits.MaxConnections = NumberOf(name, value(), 1, 10000);
        } else if (name == "--max-body") {
            // Accepts 1024 bytes up to 1 GiB.
            options.Limits.MaxBodyBytes = NumberOf(name, value(), 1024, 1ULL << 30);
        } else if (name == "--idle-timeout") {
            options.Limits.IdleTimeout = SecondsOf(name, value());
        } else if (name == "--read-timeout") {
            options.Limits.ReadTimeout = SecondsOf(name, value());
        } else if (name == "--translate-timeout") {
            options.Limits.TranslateTimeout = SecondsOf(name, value());
        } else {
            throw Exception("Unknown option: " + name + " (see --help)");
        }
    }
    return options;
}

std::string ServiceUsage()
{
    ServiceLimits defaults;
    // duration_cast truncates toward zero, which is exact for the whole-second defaults.
    auto secs = [](std::chrono::milliseconds ms) {
        return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(ms).count());
    };
    return "Usage: babelfish-service [options]\n"
           "The local BabelFish translation service: SOAP 1.1 over HTTP, with its WSDL\n"
           "description at /sd/2001/BabelFishService.wsdl. Translates with Apertium.\n"
           "\n"
           "  --port N                 port to listen on (default 8089; 0 takes a free one)\n"
           "  --address A              address to listen on (default 127.0.0.1, this machine only)\n"
           "  --echo                   answer \"[echo mode] text\" instead of translating\n"
           "  --preload                start every Apertium pipeline before serving\n"
           "  --max-connections N      connections served at once (default " +
           std::to_string(defaults.MaxConnections) + ")\n"
           "  --max-body BYTES         largest request body (default " +
           std::to_string(defaults.MaxBodyBytes) + ")\n"
           "  --idle-timeout S         close a connection idle this long (default " +
           secs(defaults.IdleTimeout) + ")\n"
           "  --read-timeout S         time to receive one request (default " + secs(defaults.ReadTimeout) +
           ")\n"
           "  --translate-timeout S    time for one translation (default " + secs(defaults.TranslateTimeout) +
           ")\n"
           "  --help                   show this text\n";
}

} // namespace parlandor::babelfish
