#include "myapploader.h"
#include "myhomepagestate.h"
#include "platformstart.h"
#include "standardstreams.h"

#include <QApplication>
#include <QLocale>
#include <QProcessEnvironment>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>

#include <cstdlib>

Q_IMPORT_QML_PLUGIN(Brenvo_PakbonPlugin)

namespace {

// The look is fixed in the program: no style, theme or configuration file from the environment.
void dropStyleOverrides()
{
    const QStringList names = QProcessEnvironment::systemEnvironment().keys();
    for (const QString &name : names) {
        if (name.startsWith(QLatin1String("QT_QUICK_CONTROLS_")))
            qunsetenv(name.toLocal8Bit().constData());
    }
}

} // namespace

int main(int argc, char *argv[])
{
    setUpStandardStreams();
    // The program takes no arguments, and Qt's own (-style, -reverse, ...) must not reach Qt.
    static char programName[] = "brenvo-pakbon";
    int qtArgc = 1;
    char *qtArgv[] = { argc > 0 && argv[0] ? argv[0] : programName, nullptr };

    dropStyleOverrides();
    prepareDesktopPlatform();
    guardPlatformStart();
    QApplication app(qtArgc, qtArgv);
    endPlatformStartGuard();
    // Lets Linux desktops match the window to its desktop entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("nl.brenvo.Pakbon"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    MyHomePageState homeState;
    QQmlApplicationEngine engine;
    if (!loadMyApp(engine, homeState))
        return EXIT_FAILURE;
    setProgramIconAfterFirstFrame(engine);

    return QApplication::exec();
}
