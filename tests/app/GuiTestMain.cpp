// main() for the window tests: a real application object on the offscreen
// platform unless a display platform was chosen.
#include "app/Application.h"
#include "app/WindowFonts.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qEnvironmentVariableIsEmpty("QT_ENABLE_HIGHDPI_SCALING")) {
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    }
    ::testing::InitGoogleTest(&argc, argv);
    parlandor::TApplication application(argc, argv);
    parlandor::RegisterWindowFonts();
    return RUN_ALL_TESTS();
}
