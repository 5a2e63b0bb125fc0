#include "portalfileopendialog.h"

#include "dialogcontent.h"
#include "dialogfolder.h"
#include "fileuri.h"
#include "logtext.h"
#include "portalfilter.h"
#include "waylandwindowexport.h"
#include "windowinputblock.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QWindow>

namespace {

Q_LOGGING_CATEGORY(lcPortal, "brenvo.pakbon.dialog.portal")

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString fileChooser = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString responseSignal = QStringLiteral("Response");

// The portal's words, which may hold anything, as the log may show them.
QString errorText(const QDBusMessage &error)
{
    return visibleInLog(error.errorName()) + QLatin1String(": ")
        + visibleInLog(error.errorMessage());
}

} // namespace

PortalFileOpenDialog::PortalFileOpenDialog(DialogFolder &folder,
                                           std::shared_ptr<WaylandWindowExport> windowExport,
                                           QObject *parent)
    : QObject(parent)
    , _folder(folder)
    , _export(std::move(windowExport))
    , _portalWatch(portalService, QDBusConnection::sessionBus(),
                   QDBusServiceWatcher::WatchForOwnerChange)
{
    // A portal started for the request takes the name from nobody; any other change means the
    // portal that has the request is gone, and a new owner knows nothing of it.
    connect(&_portalWatch, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &oldOwner, const QString &newOwner) {
                if (oldOwner.isEmpty())
                    return;
                fail(newOwner.isEmpty()
                         ? QStringLiteral("the desktop portal went away while its dialog was open")
                         : QStringLiteral("another program took the desktop portal's name while "
                                          "its dialog was open"));
            });
}

PortalFileOpenDialog::~PortalFileOpenDialog()
{
    // Closing the request closes the portal's dialog with us.
    if (_pending != 0) {
        QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
            portalService, _requestPath, requestInterface, QStringLiteral("Close")));
    }
}

void PortalFileOpenDialog::askAvailable(QObject *context,
                                        std::function<void(bool available)> answer)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        answer(false);
        return;
    }
    QDBusMessage query = QDBusMessage::createMethodCall(
        portalService, portalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    query << fileChooser << QStringLiteral("version");
    // Starts the portal where the bus knows how to; a portal that hangs must not keep the first
    // dialog waiting long.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(query, 3000), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [answer = std::move(answer)](QDBusPendingCallWatcher *w) {
                         w->deleteLater();
                         answer(w->reply().type() == QDBusMessage::ReplyMessage);
                     });
}

QVariantMap PortalFileOpenDialog::openFileOptions(const FileTypeGroup &group,
                                                  const QString &startFolder, const QString &token)
{
    PortalFilter::registerTypes();
    const PortalFilter filter { group.label, globPatterns(group) };
    QByteArray folder = QFile::encodeName(startFolder);
    folder.append('\0'); // the portal takes the folder as a C string
    return {
        { QStringLiteral("handle_token"), token },
        { QStringLiteral("modal"), true },
        { QStringLiteral("multiple"), true },
        { QStringLiteral("filters"), QVariant::fromValue(PortalFilters { filter }) },
        { QStringLiteral("current_filter"), QVariant::fromValue(filter) },
        { QStringLiteral("current_folder"), folder },
    };
}

QString PortalFileOpenDialog::parentHandle(const QString &platformName, quintptr x11Window,
                                           const QString &waylandHandle)
{
    if (platformName == QLatin1String("xcb") && x11Window != 0)
        return QLatin1String("x11:") + QString::number(x11Window, 16);
    if (platformName.startsWith(QLatin1String("wayland")) && !waylandHandle.isEmpty())
        return QLatin1String("wayland:") + waylandHandle;
    return QString();
}

QString PortalFileOpenDialog::requestPath(const QString &uniqueBusName, const QString &token)
{
    QString sender = uniqueBusName.mid(uniqueBusName.startsWith(QLatin1Char(':')) ? 1 : 0);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return portalPath + QLatin1String("/request/") + sender + QLatin1Char('/') + token;
}

void PortalFileOpenDialog::show(QWindow *window, const FileTypeGroup &group, Chosen chosen,
                                Failed failed)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        failed(QStringLiteral("there is no session bus"));
        return;
    }
    if (!_export || _export->window() != window)
        _export = std::make_shared<WaylandWindowExport>(window);
    const QString parent = parentHandle(QGuiApplication::platformName(),
                                        window ? quintptr(window->winId()) : 0, _export->handle());
    const uint request = ++_requests;
    const QString token = QStringLiteral("brenvo%1").arg(request);

    _pending = request;
    _replied = false;
    _chosen = std::move(chosen);
    _failed = std::move(failed);
    _extensions = group.extensions;
    _block = std::make_unique<WindowInputBlock>(window);
    // Queued: the block goes with the request, and Escape comes from inside its filter.
    connect(
        _block.get(), &WindowInputBlock::escapePressed, this,
        [this, request] {
            if (request == _pending)
                onEscape();
        },
        Qt::QueuedConnection);
    // Listen before asking, so that no answer can come before we listen.
    listenAt(requestPath(bus.baseService(), token));

    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, fileChooser,
                                                       QStringLiteral("OpenFile"));
    call << parent << dialogTitle() << openFileOptions(group, _folder.start(), token);
    // A portal that never replies ends the request at Qt D-Bus's reply timeout.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, request](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                onOpenFileReply(request, w->reply());
            });
}

void PortalFileOpenDialog::onOpenFileReply(uint request, const QDBusMessage &reply)
{
    if (request != _pending)
        return; // the request ended before its reply came
    if (reply.type() == QDBusMessage::ErrorMessage) {
        fail(QStringLiteral("the desktop portal refused the dialog: ") + errorText(reply));
        return;
    }
    const QList<QVariant> arguments = reply.arguments();
    if (reply.signature() != QLatin1String("o")) {
        fail(QStringLiteral("the desktop portal replied with the signature ")
             + visibleInLog(reply.signature()));
        return;
    }
    _replied = true;
    _owner = reply.service();
    const QString path = qvariant_cast<QDBusObjectPath>(arguments.constFirst()).path();
    if (path != _requestPath)
        listenAt(path); // a portal older than 0.9 names its own
}

void PortalFileOpenDialog::listenAt(const QString &path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!_requestPath.isEmpty())
        bus.disconnect(portalService, _requestPath, requestInterface, responseSignal, this,
                       SLOT(onResponse(QDBusMessage)));
    _requestPath = path;
    bus.connect(portalService, _requestPath, requestInterface, responseSignal, this,
                SLOT(onResponse(QDBusMessage)));
}

void PortalFileOpenDialog::onResponse(const QDBusMessage &response)
{
    // Signals already queued when the request ended still arrive, and so do repeated ones.
    if (_pending == 0 || response.path() != _requestPath)
        return;
    // Only the portal that took the request answers it.
    if (!_owner.isEmpty() && response.service() != _owner)
        return;
    const QList<QVariant> arguments = response.arguments();
    if (response.signature() != QLatin1String("ua{sv}")) {
        fail(QStringLiteral("the desktop portal answered with the signature ")
             + visibleInLog(response.signature()));
        return;
    }
    // 0: chosen; 1: cancelled; 2: ended otherwise, which is how GTK's dialog reports Escape.
    if (arguments.constFirst().toUInt() != 0) {
        choose({});
        return;
    }
    const QVariantMap results = qdbus_cast<QVariantMap>(arguments.at(1));
    const QVariant uris = results.value(QStringLiteral("uris"), QStringList());
    if (uris.metaType() != QMetaType::fromType<QStringList>()) {
        fail(QStringLiteral("the desktop portal answered with uris that are no list of strings"));
        return;
    }
    choose(uris.toStringList());
}

void PortalFileOpenDialog::onEscape()
{
    // Before the reply the portal may still be opening its dialog, and the reply's timeout
    // ends the wait; after it, a portal that never answers would keep the window for good.
    if (!_replied)
        return;
    QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
        portalService, _requestPath, requestInterface, QStringLiteral("Close")));
    choose({});
}

void PortalFileOpenDialog::choose(const QStringList &uris)
{
    if (_pending == 0)
        return;
    const UriFiles files = filesOfUris(uris, _extensions);
    for (const auto &[index, file] : files.refused) {
        qCWarning(lcPortal).noquote()
            << "The desktop portal's answer" << visibleInLog(uris.at(index))
            << "is left out:" << file.refusal;
    }
    _folder.remember(files.paths);
    const Chosen chosen = std::move(_chosen);
    finish();
    chosen(files.paths);
}

void PortalFileOpenDialog::fail(const QString &reason)
{
    if (_pending == 0)
        return;
    const Failed failed = std::move(_failed);
    finish();
    failed(reason);
}

void PortalFileOpenDialog::finish()
{
    QDBusConnection::sessionBus().disconnect(portalService, _requestPath, requestInterface,
                                             responseSignal, this, SLOT(onResponse(QDBusMessage)));
    _pending = 0;
    _replied = false;
    _owner.clear();
    _requestPath.clear();
    _chosen = nullptr;
    _failed = nullptr;
    _block.reset();
    _export.reset();
}
