// Parlandor: the translator window.
#include "app/Application.h"
#include "app/Form1.h"
#include "app/WindowFonts.h"
#include "app/service/BabelFishService.h"
#include "cmdline/CmdLine.h"

#include <memory>

namespace parlandor {
// The one window of the program.
TForm1* Form1 = nullptr;
} // namespace parlandor

int main(int argc, char** argv)
{
    using namespace parlandor;
    RegisterBabelFishService();
    SetProgramArguments(argc, argv);
    // The layout is in pixels whatever the screen's density.
    if (qEnvironmentVariableIsEmpty("QT_ENABLE_HIGHDPI_SCALING")) {
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    }
    TApplication application(argc, argv);
    RegisterWindowFonts();
    auto window = std::make_unique<TForm1>();
    Form1 = window.get();
    window->show();
    const int result = application.exec();
    Form1 = nullptr;
    return result;
}
