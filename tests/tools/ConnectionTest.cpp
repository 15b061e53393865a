// Serving many clients: keep-alive connections, idle connections closed,
// a bound on connections that an idle client cannot exhaust for the others
// unnoticed, and parallel clients.
#include "ServiceTestSupport.h"

#include "babelfish_service/EchoTranslator.h"
#include "base/Exception.h"

#include <gtest/gtest.h>

#include <thread>

namespace parlandor::babelfish::test {
namespace {

// A one-second idle time-out keeps the idle-connection tests short.
ServiceLimits Limits(std::size_t maxConnections)
{
    ServiceLimits limits;
    limits.MaxConnections = maxConnections;
    limits.IdleTimeout = 1s;
    return limits;
}

// One call on a connection that is already open; an empty answer when no response comes. A
// Connection: close header would mean the service is about to drop the connection, so the check
// below guards keep-alive.
SoapAnswer CallOn(RawClient& client, int port, const std::string& text)
{
    client.Send(CallRequest(port, CallBody("en_fr", text)));
    std::optional<HttpResponse> response = client.ReadResponse();
    if (!response)
        return {};
    EXPECT_NE(response->Header("connection"), "close");
    return ReadAnswer(*response);
}

TEST(Connections, OneConnectionCarriesManyCalls)
{
    RunningService service(std::make_shared<EchoTranslator>(), Limits(4));
    RawClient client(service.Port());
    // 50 calls in a row on one connection; EchoTranslator answers with the mode in brackets before
    // the text.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(CallOn(client, service.Port(), std::to_string(i)).Result, "[echo en_fr] " + std::to_string(i));
}

TEST(Connections, PipelinedCallsAreAnsweredInOrder)
{
    RunningService service(std::make_shared<EchoTranslator>(), Limits(4));
    RawClient client(service.Port());
    // Both requests go out in one send, before any answer is read.
    client.Send(CallRequest(service.Port(), CallBody("en_fr", "first")) +
                CallRequest(service.Port(), CallBody("en_fr", "second")));
    for (const char* text : {"first", "second"}) {
        std::optional<HttpResponse> response = client.ReadResponse();
        ASSERT_TRUE(response);
        EXPECT_EQ(ReadAnswer(*response).Result, std::string("[echo en_fr] ") + text);
    }
}

TEST(Connections, IdleConnectionsAreClosed)
{
    RunningService service(std::make_shared<EchoTranslator>(), Limits(4));
    RawClient silent(service.Port());
    // This client never sent a byte, and with a 1 s idle time-out it must be closed well within 20
    // s.
    EXPECT_TRUE(silent.ClosedByPeer(20s));

    RawClient used(service.Port());
    EXPECT_EQ(CallOn(used, service.Port(), "once").Result, "[echo en_fr] once");
    // Served once and then left idle, it must be closed too.
    EXPECT_TRUE(used.ClosedByPeer(20s));
}

// A connection the service serves, retried while the worker that a client
// which just left held is not free yet.
std::unique_ptr<RawClient> ServedConnection(int port, const std::string& text)
{
    // Up to 100 tries, 50 ms apart, about 5 s in all; a non-200 response, or none, means the slot
    // was still taken.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto client = std::make_unique<RawClient>(port);
        client->Send(CallRequest(port, CallBody("en_fr", text)));
        std::optional<HttpResponse> response = client->ReadResponse();
        if (response && response->Status == 200) {
            EXPECT_EQ(ReadAnswer(*response).Result, "[echo en_fr] " + text);
            // The client comes back with its connection open, so it keeps holding a slot.
            return client;
        }
        std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "never served";
    return nullptr;
}

TEST(Connections, AnIdleKeepAliveClientDoesNotBlockOthersAndTheBoundHolds)
{
    // Room for just two connections.
    RunningService service(std::make_shared<EchoTranslator>(), Limits(2));
    RawClient idle(service.Port());
    EXPECT_EQ(CallOn(idle, service.Port(), "mine").Result, "[echo en_fr] mine");

    // The idle client keeps its connection; other clients are served beside it.
    EXPECT_TRUE(ServedConnection(service.Port(), "other"));
    std::unique_ptr<RawClient> second = ServedConnection(service.Port(), "second");
    ASSERT_TRUE(second);

    // With both connections held, a third is told the service is busy.
    SoapAnswer busy = Call(service.Port(), "en_fr", "third");
    EXPECT_EQ(busy.Status, 503);
    EXPECT_EQ(busy.FaultString, "Server busy: too many connections, try again later");

    // The held connections still work.
    EXPECT_EQ(CallOn(idle, service.Port(), "again").Result, "[echo en_fr] again");
    EXPECT_EQ(CallOn(*second, service.Port(), "again").Result, "[echo en_fr] again");
}

TEST(Connections, EightClientsInParallel)
{
    RunningService service(std::make_shared<EchoTranslator>(), Limits(16));
    std::vector<std::thread> clients;
    std::vector<int> wrong(8, 0);
    // 8 clients each make 25 calls on a connection of their own; with 16 slots none is refused.
    for (int c = 0; c < 8; ++c) {
        clients.emplace_back([&, c] {
            RawClient client(service.Port());
            for (int i = 0; i < 25; ++i) {
                std::string text = "client " + std::to_string(c) + " call " + std::to_string(i);
                // Each thread counts into its own slot, so no counter is shared.
                if (CallOn(client, service.Port(), text).Result != "[echo en_fr] " + text)
                    ++wrong[c];
            }
        });
    }
    for (std::thread& client : clients)
        client.join();
    EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

TEST(Connections, ASecondServiceCannotTakeAPortInUse)
{
    RunningService first(std::make_shared<EchoTranslator>());
    BabelFishServer second(std::make_shared<EchoTranslator>());
    // Bind on a port the first service holds must throw, and the first service must keep serving.
    EXPECT_THROW(second.Bind("127.0.0.1", first.Port()), Exception);
    EXPECT_EQ(Call(first.Port(), "en_fr", "mine").Result, "[echo en_fr] mine");
}

TEST(Connections, StartingWithoutABoundPortReturns)
{
    BabelFishServer server(std::make_shared<EchoTranslator>());
    server.Start();  // nothing to serve: must come back rather than wait for ever
    server.Stop();
}

TEST(Connections, StoppingDoesNotWaitForIdleClients)
{
    ServiceLimits patient;
    patient.IdleTimeout = std::chrono::hours(1);  // waiting it out would hang the test
    // Held by pointer so it can be destroyed while idle is still connected.
    auto service = std::make_unique<RunningService>(std::make_shared<EchoTranslator>(), patient);
    RawClient idle(service->Port());
    EXPECT_EQ(CallOn(idle, service->Port(), "x").Result, "[echo en_fr] x");
    service.reset();
    // Destroying the service must close the idle connection within 1 s rather than wait out the
    // hour.
    EXPECT_TRUE(idle.ClosedByPeer(1s));
}

} // namespace
} // namespace parlandor::babelfish::test
