// The local BabelFish service, timed whole: a one-sentence translation through
// the service with its pipelines warm, beside apertium started afresh for the
// same text in the same run, and the throughput of eight clients at once.
// Loopback only. Prints a small report; exits 1 when a request failed under load.
//
//   babelfish_service_bench [--seconds S] [--samples N] [--cold-samples N]
#include "babelfish_service/ApertiumTranslator.h"
#include "babelfish_service/BabelFishServer.h"
#include "babelfish_service/EchoTranslator.h"
#include "babelfish_service/ProcessChain.h"
#include "babelfish_service/TranslationModes.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace parlandor::babelfish;
using Millis = std::chrono::duration<double, std::milli>;

namespace {

// The one sentence carried by every warm, cold and load request, so all three measurements
// translate the same text.
const char* Sentence = "The house is red and the cat sleeps.";

// The mode and text are spliced between the tags as they stand, with no escaping; the fixed
// sentence has no character that would need it.
std::string Envelope(const std::string& mode, const std::string& text)
{
    return "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body "
           "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><NS1:BabelFish "
           "xmlns:NS1=\"urn:xmethodsBabelFish\"><translationmode xsi:type=\"xsd:string\">" + mode +
           "</translationmode><sourcedata xsi:type=\"xsd:string\">" + text +
           "</sourcedata></NS1:BabelFish></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// One keep-alive client, as the application's transport is.
class Client {
public:
    // The handle keeps pointing at FHeaders, so the list is freed only in the destructor, after
    // curl_easy_cleanup. The empty "Accept:" and "Expect:" lines remove those headers from
    // libcurl's defaults, so no 100-continue wait precedes the body.
    explicit Client(int port) : FHandle(curl_easy_init())
    {
        FUrl = "http://127.0.0.1:" + std::to_string(port) + "/soap/BabelFish";
        FHeaders = curl_slist_append(FHeaders, "SOAPAction: \"urn:xmethodsBabelFish#BabelFish\"");
        FHeaders = curl_slist_append(FHeaders, "Content-Type: text/xml");
        FHeaders = curl_slist_append(FHeaders, "Accept:");
        FHeaders = curl_slist_append(FHeaders, "Expect:");
        curl_easy_setopt(FHandle, CURLOPT_URL, FUrl.c_str());
        curl_easy_setopt(FHandle, CURLOPT_HTTPHEADER, FHeaders);
        curl_easy_setopt(FHandle, CURLOPT_USERAGENT, "Borland SOAP 1.2");
        // Signals are switched off because Load drives one handle per thread. The 120 s timeout
        // bounds each perform, so a stuck request ends as a failure.
        curl_easy_setopt(FHandle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(FHandle, CURLOPT_TIMEOUT, 120L);
        curl_easy_setopt(FHandle, CURLOPT_WRITEFUNCTION, &Client::Collect);
        curl_easy_setopt(FHandle, CURLOPT_WRITEDATA, &FResponse);
    }
    ~Client()
    {
        curl_easy_cleanup(FHandle);
        curl_slist_free_all(FHeaders);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // True for a 200 answer with a return element.
    bool Call(const std::string& body)
    {
        // Collect appends, so the previous answer is cleared first. POSTFIELDS does not copy the
        // body, so body must outlive the perform. status stays 0 when no response arrived.
        FResponse.clear();
        curl_easy_setopt(FHandle, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(FHandle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        long status = 0;
        bool ok = curl_easy_perform(FHandle) == CURLE_OK;
        curl_easy_getinfo(FHandle, CURLINFO_RESPONSE_CODE, &status);
        return ok && status == 200 && FResponse.find("<return") != std::string::npos;
    }

    // The text of the last answer's return element.
    std::string Result() const
    {
        // Takes the text after the first '>' following "<return", up to "</return". For "<return
        // xsi:type=\"xsd:string\">Hola</return>" this yields "Hola". A missing "<return" makes
        // both finds npos and gives "".
        std::size_t open = FResponse.find('>', FResponse.find("<return"));
        std::size_t close = FResponse.find("</return");
        return open == std::string::npos || close == std::string::npos ? "" : FResponse.substr(open + 1, close - open - 1);
    }

private:
    // Returning size * count tells libcurl the whole chunk was taken; any other count would abort
    // the transfer.
    static size_t Collect(char* data, size_t size, size_t count, void* target)
    {
        static_cast<std::string*>(target)->append(data, size * count);
        return size * count;
    }

    CURL* FHandle;
    curl_slist* FHeaders = nullptr;
    std::string FUrl;
    std::string FResponse;
};

struct Summary {
    double Median = 0;
    double P99 = 0;
};

// Sorts a copy and picks index floor(q * n), clamped to n - 1. With 200 samples the median is
// element 100 and p99 is element 198; with 20 samples p99 is element 19, the worst. An empty
// vector gives zeros.
Summary Summarise(std::vector<double> millis)
{
    if (millis.empty())
        return {};
    std::sort(millis.begin(), millis.end());
    auto at = [&](double q) { return millis[std::min(millis.size() - 1, static_cast<std::size_t>(q * millis.size()))]; };
    return {at(0.5), at(0.99)};
}

// Five untimed calls start the pipelines, and the printed answer comes from the last of them.
// Failed timed calls are reported but still counted in the summary.
Summary TimeWarm(int port, const std::string& mode, int samples)
{
    Client client(port);
    std::string body = Envelope(mode, Sentence);
    for (int i = 0; i < 5; ++i)
        client.Call(body);  // pipelines started and warm
    std::printf("%s answers \"%s\"\n", mode.c_str(), client.Result().c_str());
    std::vector<double> millis;
    for (int i = 0; i < samples; ++i) {
        auto start = Clock::now();
        if (!client.Call(body))
            std::fprintf(stderr, "warm call %d of %s failed\n", i, mode.c_str());
        millis.push_back(Millis(Clock::now() - start).count());
    }
    return Summarise(millis);
}

// Each sample runs apertium once per hop of the route, feeding each hop's output to the next, with
// a one-minute deadline per hop. The environment is built once, outside the timing.
Summary TimeCold(const std::string& mode, int samples)
{
    std::vector<double> millis;
    std::vector<std::string> environment = ChildEnvironment({});
    for (int i = 0; i < samples; ++i) {
        std::string text = Sentence;
        auto start = Clock::now();
        for (std::string_view hop : ApertiumRoute(mode))
            text = RunProcess({"/usr/bin/apertium", std::string(hop)}, text, Clock::now() + std::chrono::minutes(1),
                              environment).Output;
        millis.push_back(Millis(Clock::now() - start).count());
    }
    return Summarise(millis);
}

struct LoadResult {
    long Requests = 0;
    long Failures = 0;
    double Seconds = 0;
    Summary Latency;
};

// One thread per entry of modes, each with its own Client and latency vector, so only the two
// counters are shared and they are atomic. No request starts after end, but one in flight still
// finishes, so Seconds can exceed the requested time.
LoadResult Load(int port, const std::vector<std::string>& modes, int seconds)
{
    std::atomic<long> requests{0};
    std::atomic<long> failures{0};
    std::vector<std::vector<double>> latencies(modes.size());
    auto start = Clock::now();
    auto end = start + std::chrono::seconds(seconds);
    std::vector<std::thread> clients;
    for (std::size_t c = 0; c < modes.size(); ++c) {
        clients.emplace_back([&, c] {
            Client client(port);
            std::string body = Envelope(modes[c], Sentence);
            while (Clock::now() < end) {
                auto sent = Clock::now();
                bool ok = client.Call(body);
                latencies[c].push_back(Millis(Clock::now() - sent).count());
                ++requests;
                if (!ok)
                    ++failures;
            }
        });
    }
    // The threads must be joined before their latency vectors are read.
    for (std::thread& client : clients)
        client.join();
    LoadResult result;
    result.Requests = requests;
    result.Failures = failures;
    result.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (const auto& l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    result.Latency = Summarise(all);
    return result;
}

void PrintLoad(const char* what, const LoadResult& load)
{
    std::printf("%-44s %7.1f req/s  (%ld requests, %ld failed; latency median %.1f ms, p99 %.1f ms)\n", what,
                load.Requests / load.Seconds, load.Requests, load.Failures, load.Latency.Median, load.Latency.P99);
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = 30;
    int samples = 200;
    int coldSamples = 20;
    // Options are read in pairs, so a trailing option without a value is ignored. atoi gives 0 for
    // non-numbers, which the clamps raise to 1.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        int value = std::atoi(argv[i + 1]);
        if (option == "--seconds")
            seconds = std::clamp(value, 1, 600);
        else if (option == "--samples")
            samples = std::clamp(value, 1, 100000);
        else if (option == "--cold-samples")
            coldSamples = std::clamp(value, 1, 1000);
    }
    // libcurl is initialised before any Client or server thread exists.
    curl_global_init(CURL_GLOBAL_DEFAULT);

    // When packages are missing, the main server falls back to the echo translator. Port 0 lets
    // the system pick a free port, and Bind returns it.
    auto apertium = std::make_shared<ApertiumTranslator>();
    bool haveApertium = apertium->MissingPackages().empty();
    BabelFishServer server(haveApertium ? std::shared_ptr<Translator>(apertium) : std::make_shared<EchoTranslator>());
    int port = server.Bind("127.0.0.1", 0);
    server.Start();
    // A second server, always echo, measures the cost of HTTP and SOAP without translation.
    BabelFishServer echo(std::make_shared<EchoTranslator>());
    int echoPort = echo.Bind("127.0.0.1", 0);
    echo.Start();

    std::printf("One sentence: \"%s\"\n", Sentence);
    const std::vector<std::string> eight = {"en_es", "es_en", "fr_es", "es_fr", "en_fr", "fr_en", "it_en", "pt_en"};
    // Zero-initialised, so without Apertium only the echo run's failures decide the exit code.
    LoadResult load{};
    if (haveApertium) {
        for (const char* mode : {"en_es", "en_fr"}) {
            Summary warm = TimeWarm(port, mode, samples);
            Summary cold = TimeCold(mode, coldSamples);
            std::printf("%s warm through the service: median %6.1f ms, p99 %6.1f ms (%d calls)\n", mode, warm.Median,
                        warm.P99, samples);
            std::printf("%s cold apertium call(s):    median %6.1f ms, p99 %6.1f ms (%d runs)\n", mode, cold.Median,
                        cold.P99, coldSamples);
        }
        load = Load(port, eight, seconds);
        PrintLoad("8 clients, 8 modes, Apertium:", load);
        // This one-mode run is only printed; its failures do not affect the exit code.
        PrintLoad("8 clients, one mode (en_es), Apertium:", Load(port, std::vector<std::string>(8, "en_es"), seconds));
    } else {
        std::printf("Apertium is not installed: only the echo backend is measured\n");
    }
    LoadResult echoLoad = Load(echoPort, eight, seconds);
    PrintLoad("8 clients, echo backend (HTTP and SOAP only):", echoLoad);

    echo.Stop();
    server.Stop();
    curl_global_cleanup();
    // Exits 1 if the eight-mode Apertium load or the echo load had any failed request.
    return load.Failures + echoLoad.Failures == 0 ? 0 : 1;
}
