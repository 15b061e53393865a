// parlandor-drive: runs the Parlandor window as a user would, for pictures
// and measurements. Needs a display platform (Xvfb) or the offscreen one.
//
//   parlandor-drive screenshot OUT.png TEXT [SOURCE TARGET]
//       types TEXT, presses Alt+T, waits for the translation and saves a
//       picture of the window.
//   parlandor-drive measure [CLICKS] [TEXT]
//       prints when the window was shown and idle (shown_unix_ns), the peak
//       resident memory then (peak_rss_kib), and how long each of CLICKS
//       Translate clicks took (click_ms; the first one loads the service
//       description).
#include "app/Application.h"
#include "app/Form1.h"
#include "app/WindowFonts.h"
#include "app/drive/UserInput.h"
#include "app/service/BabelFishService.h"
#include "cmdline/CmdLine.h"

#include <QScreen>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace {

using namespace parlandor;

long PeakRssKib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

bool ShowAndWait(TForm1& form)
{
    if (!user_input::ShowActive(form) || !QTest::qWaitForWindowExposed(&form)) {
        return false;
    }
    QCoreApplication::processEvents();
    return true;
}

int Screenshot(TForm1& form, const QString& out, const QString& text, const QString& source,
               const QString& target)
{
    const bool chosen = source.isEmpty() || (user_input::ChooseItem(*form.SrcLang, source) &&
                                             user_input::ChooseItem(*form.TgtLang, target));
    if (!chosen) {
        std::cerr << "parlandor-drive: no such language pair\n";
        return 2;
    }
    form.SrcText->setFocus();
    user_input::Type(form.SrcText, text);
    QTest::keyClick(form.SrcText, Qt::Key_T, Qt::AltModifier);
    if (!QTest::qWaitFor([&] { return !form.TgtText->Text().empty(); }, 20000)) {
        std::cerr << "parlandor-drive: no translation arrived (see the traffic log)\n";
    }
    QTest::qWait(200);  // let the last paint land before the picture
    const QPixmap picture = form.screen()->grabWindow(form.winId());
    if (!picture.save(out, "PNG")) {
        std::cerr << "parlandor-drive: cannot write " << out.toStdString() << "\n";
        return 1;
    }
    return 0;
}

int Measure(TForm1& form, int clicks, const QString& text)
{
    const auto shown = std::chrono::system_clock::now().time_since_epoch();
    std::printf("shown_unix_ns=%lld\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(shown).count()));
    std::printf("peak_rss_kib=%ld\n", PeakRssKib());
    form.SrcText->SetText(text.toStdU16String());
    for (int i = 0; i < clicks; ++i) {
        const auto start = std::chrono::steady_clock::now();
        form.Button1->click();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        std::printf("click_ms=%.3f\n", took.count());
    }
    std::printf("translation=%s\n", QString::fromStdU16String(form.TgtText->Text()).toUtf8().constData());
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    RegisterBabelFishService();
    if (qEnvironmentVariableIsEmpty("QT_ENABLE_HIGHDPI_SCALING")) {
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    }
    TApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString mode = arguments.value(1);
    // The window reads the log switch from the program's own arguments.
    SetProgramArguments(1, argv);
    RegisterWindowFonts();
    TForm1 form;
    if (!ShowAndWait(form)) {
        std::cerr << "parlandor-drive: the window was not shown\n";
        return 1;
    }
    if (mode == "screenshot" && arguments.size() >= 4) {
        return Screenshot(form, arguments[2], arguments[3], arguments.value(4), arguments.value(5));
    }
    if (mode == "measure") {
        return Measure(form, arguments.value(2, "2").toInt(), arguments.value(3, "Hello world"));
    }
    std::cerr << "usage: parlandor-drive screenshot OUT.png TEXT [SOURCE TARGET] | measure [CLICKS] [TEXT]\n";
    return 2;
}
