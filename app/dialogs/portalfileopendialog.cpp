#include "portalfileopendialog.h"

#include "dialogwords.h"
#include "filepatterns.h"
#include "parentwindow.h"
#include "portalfilter.h"
#include "startfolder.h"
#include "waylandwindowexport.h"
#include "windowinputblock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>
#include <QWindow>

#include <algorithm>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString fileChooser = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

} // namespace

PortalFileOpenDialog::PortalFileOpenDialog(QObject *parent)
    : QObject(parent)
    , _portalWatch(portalService, QDBusConnection::sessionBus(),
                   QDBusServiceWatcher::WatchForUnregistration)
{
    connect(&_portalWatch, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        if (!_failed)
            return;
        const Failed fail = _failed;
        finish();
        fail(QStringLiteral("the desktop portal went away while its dialog was open"));
    });
}

PortalFileOpenDialog::~PortalFileOpenDialog()
{
    // Closing the request closes the portal's dialog with us.
    if (!_requestPath.isEmpty()) {
        QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
            portalService, _requestPath, requestInterface, QStringLiteral("Close")));
    }
}

bool PortalFileOpenDialog::isAvailable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage query = QDBusMessage::createMethodCall(
        portalService, portalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    query << fileChooser << QStringLiteral("version");
    // Starts the portal where the bus knows how to; a portal that hangs must not hang us long.
    const QDBusMessage reply = bus.call(query, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage;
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

QStringList PortalFileOpenDialog::pathsOf(const QVariantMap &results)
{
    QStringList paths;
    const QStringList uris = results.value(QStringLiteral("uris")).toStringList();
    for (const QString &uri : uris) {
        const QUrl url(uri);
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

void PortalFileOpenDialog::open(const FileTypeGroup &group, Chosen chosen, Failed failed)
{
    // The window waits for the open dialog, so a second request chooses nothing; failing it
    // would give up the portal for good.
    if (_chosen) {
        chosen({});
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        failed(QStringLiteral("there is no session bus"));
        return;
    }
    QWindow *window = dialogParentWindow();
    _export = std::make_unique<WaylandWindowExport>(window);
    const QString parent = parentHandle(QGuiApplication::platformName(),
                                        window ? quintptr(window->winId()) : 0, _export->handle());
    const QString token = QStringLiteral("brenvo%1").arg(++_requests);

    _chosen = std::move(chosen);
    _failed = std::move(failed);
    _block = std::make_unique<WindowInputBlock>(window);
    // Listen before asking, so that no answer can come before we listen.
    listenAt(requestPath(bus.baseService(), token));

    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, fileChooser,
                                                       QStringLiteral("OpenFile"));
    call << parent << dialogTitle() << openFileOptions(group, startFolder(_lastFolder), token);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            const Failed fail = _failed;
            finish();
            fail(reply.error().message());
        } else if (reply.value().path() != _requestPath) {
            listenAt(reply.value().path()); // a portal older than 0.9 names its own
        }
    });
}

void PortalFileOpenDialog::listenAt(const QString &path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!_requestPath.isEmpty())
        bus.disconnect(portalService, _requestPath, requestInterface, QStringLiteral("Response"),
                       this, SLOT(onResponse(uint, QVariantMap)));
    _requestPath = path;
    bus.connect(portalService, _requestPath, requestInterface, QStringLiteral("Response"), this,
                SLOT(onResponse(uint, QVariantMap)));
}

void PortalFileOpenDialog::onResponse(uint response, const QVariantMap &results)
{
    const Chosen chosen = _chosen;
    finish();
    // 0: chosen; 1: cancelled; 2: ended otherwise, which is how GTK's dialog reports Escape.
    QStringList paths = response == 0 ? pathsOf(results) : QStringList();
    // A name that is not valid in the file-name encoding comes back changed: not the chosen file.
    paths.erase(std::remove_if(paths.begin(), paths.end(),
                               [](const QString &path) { return !QFileInfo::exists(path); }),
                paths.end());
    if (!paths.isEmpty())
        _lastFolder = QFileInfo(paths.constFirst()).absolutePath();
    chosen(paths);
}

void PortalFileOpenDialog::finish()
{
    QDBusConnection::sessionBus().disconnect(portalService, _requestPath, requestInterface,
                                             QStringLiteral("Response"), this,
                                             SLOT(onResponse(uint, QVariantMap)));
    _requestPath.clear();
    _chosen = nullptr;
    _failed = nullptr;
    _block.reset();
    _export.reset();
}
