// Building the BabelFish request envelope and reading the response envelope
// for texts of growing size. "per_byte" is the time per byte of text: it
// stays flat when the cost grows linearly with the text.
#include "base/Strings.h"
#include "soap/OPToSoapDomConvert.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using parlandor::TMemoryStream;
using parlandor::soap::TOPToSoapDomConvert;

// Sentences with a few characters outside ASCII and one that must be escaped.
std::string Utf8Text(std::size_t size)
{
    // Repeats the sentence, cuts the text to size, then drops trailing continuation bytes
    // (10xxxxxx) and a lead byte (>= 0xC0). The text therefore ends on an ASCII byte or is empty,
    // so it may fall a few bytes short of size.
    static const std::string sentence = "The quick brown fox & the caf\xc3\xa9 dog jump over na\xc3\xafve lazy words. ";
    std::string text;
    text.reserve(size + sentence.size());
    while (text.size() < size)
        text += sentence;
    text.resize(size);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
        text.pop_back();
    if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0)
        text.pop_back();
    return text;
}

// Only '&' is escaped, the only markup character in the sentence. The reserve leaves one sixteenth
// extra room for the "&amp;" expansions.
std::string Escaped(const std::string& text)
{
    std::string result;
    result.reserve(text.size() + text.size() / 16);
    for (char c : text)
        result += c == '&' ? std::string("&amp;") : std::string(1, c);
    return result;
}

// per_byte inverts the byte rate, reporting seconds per byte of text rather than bytes per second.
void PerByte(benchmark::State& state, std::size_t bytes)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["per_byte"] = benchmark::Counter(static_cast<double>(state.iterations() * bytes),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The text is built and converted to wide characters once, outside the loop, so only envelope
// building is timed.
void BM_BuildRequest(benchmark::State& state)
{
    const std::string utf8 = Utf8Text(static_cast<std::size_t>(state.range(0)));
    const parlandor::WideString text = parlandor::Utf8ToWide(utf8);
    const TOPToSoapDomConvert converter;
    for (auto _ : state) {
        TMemoryStream request = converter.BuildRequest(
            "BabelFish", "urn:xmethodsBabelFish", {{"translationmode", u"en_fr"}, {"sourcedata", text}});
        benchmark::DoNotOptimize(request.Data().data());
    }
    PerByte(state, utf8.size());
}

// Each iteration wraps the same body in a new stream, so every parse starts from the beginning.
void BM_ReadResponse(benchmark::State& state)
{
    const std::string utf8 = Utf8Text(static_cast<std::size_t>(state.range(0)));
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope "
        "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
        "<soap:Body><n:BabelFishResponse xmlns:n=\"urn:xmethodsBabelFish\"><return xsi:type=\"xsd:string\">" +
        Escaped(utf8) + "</return></n:BabelFishResponse></soap:Body></soap:Envelope>";
    const TOPToSoapDomConvert converter;
    for (auto _ : state) {
        TMemoryStream response(body);
        parlandor::WideString result = converter.ProcessResponse(response);
        benchmark::DoNotOptimize(result.data());
    }
    PerByte(state, utf8.size());
}

// Text sizes of 5 KiB, 64 KiB and 1 MiB, so a rise in per_byte shows cost growing faster than
// linearly.
BENCHMARK(BM_BuildRequest)->Arg(5 * 1024)->Arg(64 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadResponse)->Arg(5 * 1024)->Arg(64 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
