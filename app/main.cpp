#include "myapp.h"
#include "myhomepagestate.h"
#include "platformstart.h"
#include "standardstreams.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    setUpStandardStreams();
    // The program takes no arguments, and Qt's own (-style, -reverse, ...) must not reach Qt.
    static char programName[] = "brenvo-pakbon";
    int qtArgc = 1;
    char *qtArgv[] = { argc > 0 && argv[0] ? argv[0] : programName, nullptr };

    prepareDesktopPlatform();
    guardPlatformStart();
    QApplication app(qtArgc, qtArgv);
    endPlatformStartGuard();
    setDesktopStyle();
    // Lets Linux desktops match the window to its desktop entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("nl.brenvo.Pakbon"));

    MyHomePageState homeState;
    const MyApp myApp(homeState);
    return QApplication::exec();
}
