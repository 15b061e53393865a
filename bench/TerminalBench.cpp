// Feeding a text view from producer threads at a fixed rate while the GUI
// thread runs its event loop: the terminal view (lines or characters) beside
// the plain Qt way, a queued signal per line into appendPlainText.
//
// Reported per variant: the producers' time per call (median, 99th
// percentile, worst), the rate they reached, the lines shown per second
// (all lines produced, divided by the time until the view had shown the last
// line of every producer), the GUI thread's event-loop latency (how late a
// 5 ms timer fires), how stale the view is (age of the newest line shown,
// sampled at each timer tick) and the GUI thread's CPU time.
//
// Usage: terminal_bench [lines-per-second] [seconds] [producers] [variant]
// (defaults 100000, 2, 2, all; a variant is chosen by a part of its name). Runs on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise.
#include "logging/Terminal.h"

#include <QApplication>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Nanoseconds = std::chrono::nanoseconds;

struct Settings {
    double rate = 100000;
    double seconds = 2;
    int producers = 2;
    std::string only;
};

// A queued signal per line, the plain Qt way to feed a widget from a thread.
class LineSource : public QObject {
    Q_OBJECT

signals:
    void line(const QString& text);
};

// How one variant receives a line from a producer, and the widget it shows.
struct Variant {
    const char* name;
    std::function<std::unique_ptr<QPlainTextEdit>()> makeView;
    // Called on a producer thread.
    std::function<void(QPlainTextEdit&, LineSource&, const std::string&)> send;
    // Appended to each line before it is timed.
    const char* ending = "";
};

struct Percentiles {
    double median = 0;
    double p99 = 0;
    double worst = 0;
};

Percentiles Summarise(std::vector<double> values)
{
    Percentiles result;
    if (values.empty())
        return result;
    std::sort(values.begin(), values.end());
    result.median = values[values.size() / 2];
    result.p99 = values[std::min(values.size() - 1, values.size() * 99 / 100)];
    result.worst = values.back();
    return result;
}

double ThreadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Line text: producer, index, production time in ns since the start, payload.
std::string MakeLine(int producer, long index, long long sentNs)
{
    char text[128];
    std::snprintf(text, sizeof text, "p %d n %09ld t %015lld some payload to give the line a usual length",
                  producer, index, sentNs);
    return text;
}

constexpr const char* EndMarker = "end of the stream";

bool ParseLine(const QString& text, int& producer, long& index, long long& sentNs)
{
    const std::string bytes = text.toStdString();
    return std::sscanf(bytes.c_str(), "p %d n %ld t %lld", &producer, &index, &sentNs) == 3;
}

struct Result {
    double producedPerSecond = 0;
    Percentiles sendNs;
    double shownPerSecond = 0;
    double completionSeconds = 0;
    bool complete = false;
    Percentiles latencyMs;
    Percentiles staleMs;
    double guiCpuSeconds = 0;
};

Result Run(const Settings& settings, const Variant& variant)
{
    std::unique_ptr<QPlainTextEdit> view = variant.makeView();
    view->resize(800, 600);
    view->show();
    LineSource source;
    QObject::connect(&source, &LineSource::line, view.get(), &QPlainTextEdit::appendPlainText, Qt::QueuedConnection);

    const long perProducer = long(settings.rate * settings.seconds) / settings.producers;
    const double interval = double(settings.producers) / settings.rate;  // seconds between lines of one producer
    std::vector<std::vector<double>> sendTimes(std::size_t(settings.producers));
    std::vector<Clock::time_point> finished(std::size_t(settings.producers));
    std::atomic<int> running {settings.producers};
    const Clock::time_point start = Clock::now();
    const double cpuStart = ThreadCpuSeconds();

    std::vector<std::thread> producers;
    for (int p = 0; p < settings.producers; ++p) {
        producers.emplace_back([&, p] {
            std::vector<double>& times = sendTimes[std::size_t(p)];
            times.reserve(std::size_t(perProducer));
            for (long i = 0; i < perProducer; ++i) {
                const Clock::time_point due =
                    start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(i * interval));
                if (Clock::now() < due)
                    std::this_thread::sleep_until(due);
                const Clock::time_point before = Clock::now();
                const std::string text = MakeLine(p, i, (before - start).count()) + variant.ending;
                const Clock::time_point sending = Clock::now();
                variant.send(*view, source, text);
                times.push_back(double((Clock::now() - sending).count()));
            }
            finished[std::size_t(p)] = Clock::now();
            // The last producer to finish marks the end of the stream.
            if (running.fetch_sub(1) == 1)
                variant.send(*view, source, std::string(EndMarker) + variant.ending);
        });
    }

    // The GUI thread: a 5 ms timer measures its lateness, samples how stale
    // the view is while lines come, and watches for the end marker, which
    // follows every line. Should the run time out, the last line seen of each
    // producer gives a lower bound for what was shown.
    std::vector<long> lastShown(std::size_t(settings.producers), -1);
    std::vector<double> latencies;
    std::vector<double> staleness;
    Clock::time_point completion {};
    bool complete = false;
    QEventLoop loop;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    constexpr auto tick = std::chrono::milliseconds(5);
    Clock::time_point expected = Clock::now() + tick;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        latencies.push_back(std::chrono::duration<double, std::milli>(now - expected).count());
        expected = now + tick;

        const QTextDocument& doc = *view->document();
        const bool producing = running.load() > 0;
        bool newest = producing;
        int scanned = 0;
        for (QTextBlock block = doc.lastBlock(); block.isValid() && scanned < 200; block = block.previous(), ++scanned) {
            if (block.text() == QLatin1String(EndMarker))
                complete = true;
            int producer = 0;
            long index = 0;
            long long sentNs = 0;
            if (!ParseLine(block.text(), producer, index, sentNs) || producer < 0 || producer >= settings.producers)
                continue;
            if (newest) {
                staleness.push_back(double((now - start).count() - sentNs) / 1e6);
                newest = false;
            }
            lastShown[std::size_t(producer)] = std::max(lastShown[std::size_t(producer)], index);
        }
        const bool timedOut = now - start > std::chrono::duration<double>(settings.seconds + 60);
        if (complete || timedOut) {
            completion = now;
            loop.quit();
        }
    });
    ticker.start(tick);
    loop.exec();
    ticker.stop();
    for (std::thread& producer : producers)
        producer.join();
    const Clock::time_point productionEnd = *std::max_element(finished.begin(), finished.end());

    Result result;
    result.guiCpuSeconds = ThreadCpuSeconds() - cpuStart;
    std::vector<double> allSends;
    for (const auto& times : sendTimes)
        allSends.insert(allSends.end(), times.begin(), times.end());
    const double total = double(allSends.size());
    result.producedPerSecond = total / std::chrono::duration<double>(productionEnd - start).count();
    result.sendNs = Summarise(std::move(allSends));
    result.completionSeconds = std::chrono::duration<double>(completion - start).count();
    result.complete = complete;
    long shown = 0;
    for (long i : lastShown)
        shown += i + 1;
    if (complete)
        shown = long(total);
    result.shownPerSecond = double(shown) / result.completionSeconds;
    result.latencyMs = Summarise(std::move(latencies));
    result.staleMs = Summarise(std::move(staleness));

    // Let posted lines drain before the view goes, so the next variant starts
    // from a quiet event loop.
    QCoreApplication::processEvents();
    return result;
}

std::unique_ptr<QPlainTextEdit> MakeTerminal()
{
    return std::make_unique<parlandor::TTerminal>();
}

std::unique_ptr<QPlainTextEdit> MakeEdit(int maximumBlockCount)
{
    auto edit = std::make_unique<QPlainTextEdit>();
    edit->setReadOnly(true);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setMaximumBlockCount(maximumBlockCount);
    return edit;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Settings settings;
    if (argc > 1)
        settings.rate = std::atof(argv[1]);
    if (argc > 2)
        settings.seconds = std::atof(argv[2]);
    if (argc > 3)
        settings.producers = std::max(1, std::atoi(argv[3]));
    if (argc > 4)
        settings.only = argv[4];

    const std::vector<Variant> variants {
        {"TTerminal AddLine", MakeTerminal,
         [](QPlainTextEdit& view, LineSource&, const std::string& text) {
             static_cast<parlandor::TTerminal&>(view).AddLine(text);
         }},
        {"TTerminal AddText (CR LF)", MakeTerminal,
         [](QPlainTextEdit& view, LineSource&, const std::string& text) {
             static_cast<parlandor::TTerminal&>(view).AddText(text);
         },
         "\r\n"},
        {"Qt signal, 100 blocks", [] { return MakeEdit(100); },
         [](QPlainTextEdit&, LineSource& source, const std::string& text) {
             emit source.line(QString::fromLatin1(text.data(), qsizetype(text.size())));
         }},
        {"Qt signal, unbounded", [] { return MakeEdit(0); },
         [](QPlainTextEdit&, LineSource& source, const std::string& text) {
             emit source.line(QString::fromLatin1(text.data(), qsizetype(text.size())));
         }},
    };

    std::printf("target %.0f lines/s for %.1f s from %d producers\n\n", settings.rate, settings.seconds,
                settings.producers);
    std::printf("%-26s %10s | %21s %8s | %10s %7s | %20s | %20s | %7s\n", "variant", "produced/s",
                "send ns median/p99", "worst", "shown/s", "done s", "GUI late ms med/p99", "stale ms med/p99",
                "GUI cpu");
    bool allShown = true;
    for (const Variant& variant : variants) {
        if (std::string(variant.name).find(settings.only) == std::string::npos)
            continue;
        const Result r = Run(settings, variant);
        allShown = allShown && r.complete;
        std::printf("%-26s %10.0f | %10.0f %10.0f %8.0f | %10.0f %6.2f%s | %9.2f %10.2f | %9.1f %10.1f | %6.2fs\n",
                    variant.name, r.producedPerSecond, r.sendNs.median, r.sendNs.p99, r.sendNs.worst,
                    r.shownPerSecond, r.completionSeconds, r.complete ? " " : "*", r.latencyMs.median,
                    r.latencyMs.p99, r.staleMs.median, r.staleMs.p99, r.guiCpuSeconds);
        std::fflush(stdout);
    }
    if (!allShown)
        std::printf("\n* the view had not shown every line when the run stopped (60 s after production);\n"
                "  shown/s then counts the last line seen of each producer\n");
    return 0;
}

#include "TerminalBench.moc"
