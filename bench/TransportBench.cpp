// What the SOAP transport adds to a bare libcurl exchange: one POST of a
// ~600-byte SOAP request and its ~550-byte response on a kept-alive loopback
// connection, through THTTPReqResp and through a plain libcurl easy handle,
// against the same in-process server in the same run. With the BabelFish
// binding built, a whole call (build, POST, receive, read) is measured too.
// The Paired row alternates the clients and reports medians and ratios.
#include "TestHttpServer.h"
#include "soap/HTTPReqResp.h"

#ifdef PARLANDOR_BENCH_BABELFISH
#include "app/service/BabelFishService.h"
#include "soap/HTTPRIO.h"
#endif

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>
#include <memory>
#include <stdexcept>
#include <string>

using namespace parlandor;
using namespace parlandor::soap;
using namespace parlandor::test;

namespace {

const std::string kAction = "urn:xmethodsBabelFish#BabelFish";
const std::string kEndpointPath = "/perl/soaplite.cgi";
const std::string kWsdlPath = "/sd/2001/BabelFishService.wsdl";

const std::string kRequest =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body "
    "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><NS1:BabelFish "
    "xmlns:NS1=\"urn:xmethodsBabelFish\"><translationmode xsi:type=\"xsd:string\">en_fr</translationmode>"
    "<sourcedata xsi:type=\"xsd:string\">The quick brown fox jumps over the lazy dog. "
    "Please translate this sentence.</sourcedata></NS1:BabelFish></SOAP-ENV:Body></SOAP-ENV:Envelope>";

const std::string kResponse =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope "
    "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "soap:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><soap:Body><namesp1:BabelFishResponse "
    "xmlns:namesp1=\"urn:xmethodsBabelFish\"><return xsi:type=\"xsd:string\">Le renard brun rapide saute "
    "par-dessus le chien paresseux. Veuillez traduire cette phrase.</return></namesp1:BabelFishResponse>"
    "</soap:Body></soap:Envelope>";

TTestHttpServer& Server()
{
    static TTestHttpServer server;
    return server;
}

// One client of each kind, kept between exchanges like the application keeps
// its transport. Exchange stays out of line so that callgrind can count it
// (bench/transport_instructions.sh).
class TTransportClient {
public:
    TTransportClient()
    {
        FTransport.URL = Server().Url(kEndpointPath);
        FTransport.SoapAction = kAction;
    }
    [[gnu::noinline]] void Exchange()
    {
        TMemoryStream request(kRequest);
        TMemoryStream response;
        FTransport.Execute(request, response);
        benchmark::DoNotOptimize(response.Data().data());
    }

private:
    THTTPReqResp FTransport;
};

// The same bytes with nothing around them: options set once, the body from
// memory, the response appended to a string.
class TBareCurlClient {
public:
    TBareCurlClient()
    {
        for (const char* line :
             {"SOAPAction: \"urn:xmethodsBabelFish#BabelFish\"", "Content-Type: text/xml", "Accept:", "Expect:"})
            FHeaders.reset(curl_slist_append(FHeaders.release(), line));
        CURL* h = FHandle.get();
        curl_easy_setopt(h, CURLOPT_URL, FUrl.c_str());
        curl_easy_setopt(h, CURLOPT_USERAGENT, "Borland SOAP 1.2");
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, FHeaders.get());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(kRequest.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, kRequest.data());
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &AppendBody);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &FBody);
    }
    [[gnu::noinline]] void Exchange()
    {
        FBody.clear();
        if (curl_easy_perform(FHandle.get()) != CURLE_OK)
            throw std::runtime_error("bare exchange failed");
        benchmark::DoNotOptimize(FBody.data());
    }

private:
    static std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* body)
    {
        static_cast<std::string*>(body)->append(data, size * count);
        return size * count;
    }

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> FHandle{curl_easy_init(), &curl_easy_cleanup};
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> FHeaders{nullptr, &curl_slist_free_all};
    std::string FUrl = Server().Url(kEndpointPath);
    std::string FBody;
};

#ifdef PARLANDOR_BENCH_BABELFISH
std::string Wsdl(const std::string& endpoint)
{
    return "<?xml version=\"1.0\"?>\n<definitions name=\"BabelFishService\" "
           "targetNamespace=\"http://www.xmethods.net/sd/BabelFishService.wsdl\" "
           "xmlns:tns=\"http://www.xmethods.net/sd/BabelFishService.wsdl\" "
           "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns=\"http://schemas.xmlsoap.org/wsdl/\">"
           "<message name=\"BabelFishRequest\"><part name=\"translationmode\" type=\"xsd:string\"/>"
           "<part name=\"sourcedata\" type=\"xsd:string\"/></message>"
           "<message name=\"BabelFishResponse\"><part name=\"return\" type=\"xsd:string\"/></message>"
           "<portType name=\"BabelFishPortType\"><operation name=\"BabelFish\">"
           "<input message=\"tns:BabelFishRequest\"/><output message=\"tns:BabelFishResponse\"/></operation>"
           "</portType><binding name=\"BabelFishBinding\" type=\"tns:BabelFishPortType\">"
           "<soap:binding style=\"rpc\" transport=\"http://schemas.xmlsoap.org/soap/http\"/>"
           "<operation name=\"BabelFish\"><soap:operation soapAction=\"urn:xmethodsBabelFish#BabelFish\"/>"
           "<input><soap:body use=\"encoded\" namespace=\"urn:xmethodsBabelFish\" "
           "encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"/></input>"
           "<output><soap:body use=\"encoded\" namespace=\"urn:xmethodsBabelFish\" "
           "encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"/></output></operation></binding>"
           "<service name=\"BabelFishService\"><port name=\"BabelFishPort\" binding=\"tns:BabelFishBinding\">"
           "<soap:address location=\"" +
           endpoint + "\"/></port></service></definitions>";
}

// A whole call as the window makes it (build, POST, receive, read); the
// description is fetched once before the timing starts and kept, as in the
// application.
class TBabelFishClient {
public:
    TBabelFishClient()
    {
        Server().Script(kWsdlPath, TScriptedResponse::Xml(Wsdl(Server().Url(kEndpointPath))));
        FRio.SetWSDLLocation(Server().Url(kWsdlPath));
        FService = FRio.As<BabelFishPortType>();
        if (FService->BabelFish(u"en_fr", FText).empty())
            throw std::runtime_error("no translation");
    }
    [[gnu::noinline]] void Exchange() { benchmark::DoNotOptimize(FService->BabelFish(u"en_fr", FText)); }

private:
    THTTPRIO FRio;
    std::shared_ptr<BabelFishPortType> FService;
    const WideString FText = u"The quick brown fox jumps over the lazy dog. Please translate this sentence.";
};
#endif

template <typename Client>
void BM_Exchange(benchmark::State& state)
{
    Client client;
    for (auto _ : state)
        client.Exchange();
}

BENCHMARK_TEMPLATE(BM_Exchange, TBareCurlClient)->Name("BareCurlPost")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Exchange, TTransportClient)->Name("TransportPost")->Unit(benchmark::kMicrosecond);
#ifdef PARLANDOR_BENCH_BABELFISH
BENCHMARK_TEMPLATE(BM_Exchange, TBabelFishClient)->Name("BabelFishCall")->Unit(benchmark::kMicrosecond);
#endif

using TClock = std::chrono::steady_clock;

double ThreadCpuMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// Wall time and the calling thread's CPU time of each exchange. The CPU time
// leaves out the server's threads and the waiting, and so what a busy
// machine does to the wall time; it is what the client itself spends.
struct TSamples {
    std::vector<double> Wall;
    std::vector<double> Cpu;
};

template <typename Client>
void TimeOne(Client& client, TSamples& samples)
{
    const auto start = TClock::now();
    const double cpuStart = ThreadCpuMicroseconds();
    client.Exchange();
    samples.Cpu.push_back(ThreadCpuMicroseconds() - cpuStart);
    samples.Wall.push_back(std::chrono::duration<double, std::micro>(TClock::now() - start).count());
}

double Median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[samples.size() / 2];
}

void Report(benchmark::State& state, const std::string& name, const TSamples& samples, const TSamples& bare)
{
    state.counters[name + "_us"] = Median(samples.Wall);
    state.counters[name + "_cpu_us"] = Median(samples.Cpu);
    if (&samples != &bare) {
        state.counters[name + "_ratio"] = Median(samples.Wall) / Median(bare.Wall);
        state.counters[name + "_cpu_ratio"] = Median(samples.Cpu) / Median(bare.Cpu);
    }
}

// The ratio: the clients take turns within each iteration, so the load of a
// shared machine falls on all of them alike, and the turn order rotates, so
// none is always the one that wakes the server; medians drop the stray
// scheduling delays.
void BM_Paired(benchmark::State& state)
{
    TBareCurlClient bare;
    TTransportClient transport;
    TSamples bareSamples, transportSamples;
    std::vector<std::function<void()>> turns = {[&] { TimeOne(bare, bareSamples); },
                                                [&] { TimeOne(transport, transportSamples); }};
#ifdef PARLANDOR_BENCH_BABELFISH
    TBabelFishClient babelFish;
    TSamples callSamples;
    turns.push_back([&] { TimeOne(babelFish, callSamples); });
#endif
    for (auto _ : state) {
        for (const auto& turn : turns)
            turn();
        std::rotate(turns.begin(), turns.begin() + 1, turns.end());
    }
    Report(state, "bare", bareSamples, bareSamples);
    Report(state, "transport", transportSamples, bareSamples);
#ifdef PARLANDOR_BENCH_BABELFISH
    Report(state, "call", callSamples, bareSamples);
#endif
}

BENCHMARK(BM_Paired)->Name("Paired")->Unit(benchmark::kMicrosecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    Server().Script(kEndpointPath, TScriptedResponse::Xml(kResponse));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("Request %zu bytes, response %zu bytes. Paired: medians of wall time (_us) and of the\n"
                "client thread's CPU time (_cpu_us) per exchange, and their ratios to the bare exchange.\n",
                kRequest.size(), kResponse.size());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
