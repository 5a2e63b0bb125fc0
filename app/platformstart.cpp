#include "platformstart.h"

#include <QGuiApplication>
#include <QIcon>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

QtMessageHandler previousHandler = nullptr;

void platformStartHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fputs("brenvo-pakbon: geen scherm om het venster op te tonen (Wayland of X11 niet "
                   "bereikbaar)\n",
                   stderr);
        std::_Exit(EXIT_FAILURE);
    }
    const bool platformNoise = context.category
        && std::strncmp(context.category, "qt.qpa.", std::strlen("qt.qpa.")) == 0;
    if (!platformNoise && previousHandler)
        previousHandler(type, context, message);
}

} // namespace

void prepareDesktopPlatform()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
        && (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
            || qgetenv("XDG_SESSION_TYPE") == "wayland"))
        qputenv("QT_QPA_PLATFORM", "wayland;xcb");
    QGuiApplication::setDesktopSettingsAware(false);
#endif
}

void guardPlatformStart()
{
    previousHandler = qInstallMessageHandler(platformStartHandler);
}

void endPlatformStartGuard()
{
    qInstallMessageHandler(previousHandler);
}

void setProgramIcon()
{
    QIcon ownIcon;
    for (const int size : { 16, 32, 48, 64, 128, 256 })
        ownIcon.addFile(QStringLiteral(":/icons/brenvo-pakbon-%1.png").arg(size),
                        QSize(size, size));
    QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("nl.brenvo.Pakbon"), ownIcon));
}
