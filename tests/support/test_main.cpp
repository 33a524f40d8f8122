#include <gtest/gtest.h>

#ifdef ORVEL_APP_TESTS
#include <QApplication>
#include <QCursor>
#include <QScreen>
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
#ifdef ORVEL_APP_TESTS
    // Widgets need an application object; tests never need a real screen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // On a real display the pointer stays where the last test left it; parked in the corner,
    // it cannot send moves and enters into windows a test has just opened.
    if (QGuiApplication::platformName() == "xcb" && app.primaryScreen())
        QCursor::setPos(app.primaryScreen()->geometry().bottomRight());
#endif
    return RUN_ALL_TESTS();
}
