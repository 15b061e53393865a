// babelfish-service: the local BabelFish translation service.
#include "babelfish_service/ApertiumTranslator.h"
#include "babelfish_service/BabelFishServer.h"
#include "babelfish_service/EchoTranslator.h"
#include "babelfish_service/ServiceOptions.h"
#include "base/Exception.h"

#include <csignal>
#include <iostream>
#include <pthread.h>

using namespace parlandor;
using namespace parlandor::babelfish;

namespace {

// A purely textual check, without name resolution: "localhost", "::1" or any address starting with
// "127.".
bool IsLoopback(const std::string& address)
{
    return address == "localhost" || address == "::1" || address.starts_with("127.");
}

// Gives the echo backend when asked for it; otherwise Apertium, which only warns when packages are
// missing and prints its preload failures without stopping the start.
std::shared_ptr<Translator> MakeTranslator(const ServiceOptions& options)
{
    if (options.Echo)
        return std::make_shared<EchoTranslator>();
    auto apertium = std::make_shared<ApertiumTranslator>();
    if (!apertium->MissingPackages().empty())
        std::cerr << "babelfish-service: " << apertium->Describe()
                  << " (their modes answer with a fault; --echo serves without Apertium)\n";
    if (options.Preload) {
        for (const std::string& failure : apertium->Preload(Clock::now() + std::chrono::minutes(2)))
            std::cerr << "babelfish-service: " << failure << "\n";
    }
    return apertium;
}

} // namespace

int main(int argc, char** argv)
{
    ServiceOptions options;
    try {
        options = ParseServiceOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const Exception& e) {
        std::cerr << "babelfish-service: " << e.Message() << "\n";
        // Exit status is 2 for bad options, 1 for a failure while starting below, and 0 after a
        // normal stop.
        return 2;
    }
    if (options.Help) {
        std::cout << ServiceUsage();
        return 0;
    }

    // The signals that end the service are taken by sigwait below, so every
    // thread started from here on has them blocked.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGTERM);
    sigaddset(&endSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);
    // Ignoring SIGPIPE makes a write to a closed connection fail with an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);

    try {
        std::shared_ptr<Translator> translator = MakeTranslator(options);
        BabelFishServer server(translator, options.Limits);
        server.Bind(options.Address, options.Port);
        // Any other address only draws a warning and is still used.
        if (!IsLoopback(options.Address))
            std::cerr << "babelfish-service: listening on " << options.Address
                      << ", which other machines may reach\n";
        server.Start();
        std::cout << "BabelFish service at " << server.DescriptionUrl() << " (" << translator->Describe() << ")"
                  << std::endl;
        int signal = 0;
        // The main thread waits here until SIGINT, SIGTERM or SIGHUP arrives, then stops the
        // server and returns 0.
        sigwait(&endSignals, &signal);
        server.Stop();
    } catch (const Exception& e) {
        std::cerr << "babelfish-service: " << e.Message() << "\n";
        return 1;
    }
    return 0;
}
