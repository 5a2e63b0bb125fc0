#include "platformstart.h"

#include <QGuiApplication>
#include <QIcon>
#include <QList>
#include <QMutex>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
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

namespace {

void setProgramIcon()
{
    // The sizes taskbars and window switchers show; X11 carries every size an icon has.
    constexpr int sizes[] = { 16, 32, 48, 64, 128 };
    QIcon ownIcon;
    for (const int size : sizes)
        ownIcon.addFile(QStringLiteral(":/brenvo/icons/brenvo-pakbon-%1.png").arg(size),
                        QSize(size, size));
    const QIcon themed = QIcon::fromTheme(QStringLiteral("nl.brenvo.Pakbon"), ownIcon);
    QIcon icon;
    for (const int size : sizes)
        icon.addPixmap(themed.pixmap(size));
    QGuiApplication::setWindowIcon(icon);
}

} // namespace

void setProgramIconAfterFirstFrame(const QQmlApplicationEngine &engine)
{
    const QList<QObject *> roots = engine.rootObjects();
    auto *window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.constFirst());
    if (!window) {
        setProgramIcon();
        return;
    }
    QObject::connect(window, &QQuickWindow::frameSwapped, window, setProgramIcon,
                     Qt::SingleShotConnection);
}
