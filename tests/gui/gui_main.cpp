#include "tests/gui/x_display.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace varnel::test {

namespace {
std::unique_ptr<XDisplay> gDisplay;
QString gProblem;
} // namespace

XDisplay* display() {
    return gDisplay.get();
}

QString displayProblem() {
    return gProblem;
}

} // namespace varnel::test

// Each test process has its own X server: the tests run in parallel without sharing a screen,
// keyboard focus or window manager. Listing the tests needs none.
int main(int argc, char** argv) {
    using namespace varnel::test;
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    ::testing::InitGoogleTest(&argc, argv);
    if (listing)
        return RUN_ALL_TESTS();

    // Qt's programs on the display want a private runtime folder.
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    auto x = std::make_unique<XDisplay>();
    if (x->start(&gProblem))
        gDisplay = std::move(x);
    // The suite reads the screen of that server for its pictures.
    qputenv("QT_QPA_PLATFORM", gDisplay ? "xcb" : "offscreen");
    if (gDisplay)
        qputenv("DISPLAY", gDisplay->name().toLocal8Bit());
    int result;
    {
        QGuiApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    gDisplay.reset();
    return result;
}
