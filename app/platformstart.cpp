#include "platformstart.h"

#include <QApplication>
#include <QList>
#include <QMutex>
#include <QStyle>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// A message held back while the platform starts; the context's strings are static.
struct HeldMessage
{
    QtMsgType type;
    const char *file;
    int line;
    const char *function;
    const char *category;
    QString text;
};

QtMessageHandler previousHandler = nullptr;
// A platform plugin may log from a thread of its own while it starts.
QBasicMutex heldMessagesLock;
QList<HeldMessage> heldMessages;

void platformStartHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fputs("brenvo-pakbon: geen scherm om het venster op te tonen (Wayland of X11 niet "
                   "bereikbaar)\n",
                   stderr);
        std::_Exit(EXIT_FAILURE);
    }
    const QMutexLocker locker(&heldMessagesLock);
    heldMessages.append(
        { type, context.file, context.line, context.function, context.category, message });
}

} // namespace

void prepareDesktopPlatform()
{
    qunsetenv("QT_STYLE_OVERRIDE");
#ifdef BRENVO_FREEDESKTOP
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
    const QMutexLocker locker(&heldMessagesLock);
    // The complaints of a platform given up for the next one in the list are no news.
    const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
    const bool fellBack
        = !asked.isEmpty() && !asked.startsWith(QGuiApplication::platformName().toUtf8());
    if (!fellBack) {
        for (const HeldMessage &held : std::as_const(heldMessages)) {
            const QMessageLogContext context(held.file, held.line, held.function, held.category);
            qt_message_output(held.type, context, held.text);
        }
    }
    heldMessages.clear();
}

void setDesktopStyle()
{
#ifdef BRENVO_FREEDESKTOP
    // Fusion is what Qt picks without a platform theme: made once, not twice.
    if (QApplication::style()->name() != QLatin1String("fusion"))
        QApplication::setStyle(QStringLiteral("Fusion"));
#endif
}
