// The babelfish-service program: its command line, and a run of the real
// executable that serves on a free loopback port and ends on SIGTERM.
#include "ServiceTestSupport.h"

#include "babelfish_service/ProcessChain.h"
#include "babelfish_service/ServiceOptions.h"
#include "babelfish_service/SoapNames.h"
#include "base/Exception.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

namespace parlandor::babelfish::test {
namespace {

TEST(ServiceOptions, DefaultsListenOnLoopbackPort8089WithApertium)
{
    ServiceOptions options = ParseServiceOptions({});
    EXPECT_EQ(options.Address, "127.0.0.1");
    EXPECT_EQ(options.Port, 8089);
    EXPECT_FALSE(options.Echo);
    EXPECT_FALSE(options.Help);
}

TEST(ServiceOptions, ReadsEveryOptionInBothForms)
{
    ServiceOptions options = ParseServiceOptions({"--port", "0", "--address=::1", "--echo", "--preload",
                                                  "--max-connections=3", "--max-body", "4096", "--idle-timeout=7",
                                                  "--read-timeout", "8", "--translate-timeout=9"});
    EXPECT_EQ(options.Port, 0);
    EXPECT_EQ(options.Address, "::1");
    EXPECT_TRUE(options.Echo);
    EXPECT_TRUE(options.Preload);
    EXPECT_EQ(options.Limits.MaxConnections, 3u);
    EXPECT_EQ(options.Limits.MaxBodyBytes, 4096u);
    EXPECT_EQ(options.Limits.IdleTimeout, 7s);
    EXPECT_EQ(options.Limits.ReadTimeout, 8s);
    EXPECT_EQ(options.Limits.TranslateTimeout, 9s);
    EXPECT_TRUE(ParseServiceOptions({"--help"}).Help);
}

TEST(ServiceOptions, RefusesWhatItCannotUse)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--port", "65536"}, {"--port", "-1"},           {"--port", "80x"},       {"--port"},
        {"--max-connections", "0"}, {"--idle-timeout", "0"}, {"--max-body", "10"}, {"--address="},
        {"--echo=yes"},     {"--frobnicate"},            {"8089"},
    };
    for (const auto& arguments : cases)
        EXPECT_THROW(ParseServiceOptions(arguments), Exception) << arguments[0];
}

TEST(ServiceProgram, ServesOnAFreePortAndEndsOnSigterm)
{
    ProcessChain program({{BABELFISH_SERVICE_PROGRAM, "--port", "0", "--echo"}}, ChildEnvironment({}));
    PumpRequest firstLine;
    firstLine.Terminator = '\n';
    firstLine.Deadline = Clock::now() + 30s;
    firstLine.MaxOutput = 4096;
    PumpResult banner = program.Pump(firstLine);
    ASSERT_EQ(banner.End, PumpEnd::Terminated) << banner.Errors;

    // "BabelFish service at http://127.0.0.1:<port>/sd/2001/BabelFishService.wsdl (...)"
    std::string prefix = "BabelFish service at http://127.0.0.1:";
    ASSERT_EQ(banner.Output.substr(0, prefix.size()), prefix) << banner.Output;
    int port = std::stoi(banner.Output.substr(prefix.size()));
    EXPECT_NE(banner.Output.find(std::string(WsdlPath)), std::string::npos);

    RawClient client(port);
    client.Send(GetRequest(WsdlPath, "127.0.0.1:" + std::to_string(port)));
    std::optional<HttpResponse> wsdl = client.ReadResponse();
    ASSERT_TRUE(wsdl);
    EXPECT_NE(wsdl->Body.find("http://127.0.0.1:" + std::to_string(port) + "/soap/BabelFish"), std::string::npos);
    EXPECT_EQ(Call(port, "en_fr", "Hello").Result, "[echo en_fr] Hello");

    program.Signal(SIGTERM);
    int status = program.Wait();
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ServiceProgram, HelpAndUsageErrors)
{
    ProcessResult help = RunProcess({BABELFISH_SERVICE_PROGRAM, "--help"}, "", Clock::now() + 30s, ChildEnvironment({}));
    EXPECT_EQ(WEXITSTATUS(help.ExitStatus), 0);
    EXPECT_NE(help.Output.find("--port N"), std::string::npos);

    ProcessResult wrong = RunProcess({BABELFISH_SERVICE_PROGRAM, "--frobnicate"}, "", Clock::now() + 30s,
                                     ChildEnvironment({}));
    EXPECT_EQ(WEXITSTATUS(wrong.ExitStatus), 2);
    EXPECT_NE(wrong.Errors.find("Unknown option: --frobnicate"), std::string::npos);
}

} // namespace
} // namespace parlandor::babelfish::test
