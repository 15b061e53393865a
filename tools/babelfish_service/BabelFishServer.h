#pragma once
// The local BabelFish service over HTTP: the WSDL description at its usual
// path and the SOAP endpoint it names. Each connection has a worker thread of
// its own, up to a limit, so a client holding a keep-alive connection never
// blocks another; translations run in parallel as far as the backend allows.
#include "babelfish_service/ServiceLimits.h"
#include "babelfish_service/Translator.h"
#include "base/PlatformFile.h"

#include <httplib.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace parlandor::babelfish {

class BabelFishServer final : private httplib::Server {
public:
    BabelFishServer(std::shared_ptr<Translator> translator, ServiceLimits limits = {});
    ~BabelFishServer() override;
    BabelFishServer(const BabelFishServer&) = delete;
    BabelFishServer& operator=(const BabelFishServer&) = delete;

    // Binds the listening socket; port 0 takes a free one. Returns the port.
    // Throws Exception when the address cannot be bound.
    int Bind(const std::string& address, int port);
    // Serves until Stop is called.
    void Run();
    // Serves on a thread of its own; returns once connections are accepted.
    void Start();
    // Stops accepting, closes idle connections and waits for the others.
    void Stop();

    int Port() const { return FPort; }
    // "http://address:port/sd/2001/BabelFishService.wsdl"
    std::string DescriptionUrl() const;

private:
    bool process_and_close_socket(socket_t socket) override;
    bool WaitForRequest(int socket) const;
    void AnswerBusy(int socket) const;
    void DrainBeforeClose(int socket) const;

    void ServeDescription(const httplib::Request& request, httplib::Response& response) const;
    void ServeCall(const httplib::Request& request, httplib::Response& response,
                   const httplib::ContentReader& reader);
    std::string ReadCallBody(const httplib::Request& request, const httplib::ContentReader& reader,
                             httplib::Response& response) const;

    std::shared_ptr<Translator> FTranslator;
    ServiceLimits FLimits;
    std::string FAddress;
    int FPort = 0;
    platform::FileHandle FStopEvent;
    std::atomic<bool> FStopping{false};
    std::atomic<bool> FRunEnded{false};
    std::thread FThread;
};

} // namespace parlandor::babelfish
