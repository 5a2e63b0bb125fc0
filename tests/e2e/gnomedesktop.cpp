#include "gnomedesktop.h"

#include "keysyms.h"
#include "privatebus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

const QString busName = QStringLiteral("brenvo-e2e-gnome");
const QString waylandName = QStringLiteral("wayland-brenvo");
constexpr int leftButton = 0x110; // BTN_LEFT
const QSize screenSize(1280, 800);

QDBusConnection bus()
{
    return QDBusConnection(busName);
}

QDBusMessage call(const QString &service, const QString &path, const QString &interface,
                  const QString &method, const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return bus().call(message, QDBus::Block, 10000);
}

} // namespace

GnomeDesktop::GnomeDesktop() = default;

GnomeDesktop::~GnomeDesktop()
{
    quit();
    QDBusConnection::disconnectFromBus(busName);
    stopProcess(_shell);
    stopProcess(_sessionBus);
    stopProcess(_systemBus);
}

QString GnomeDesktop::filesFolder() const
{
    return _root.filePath("files");
}

QStringList GnomeDesktop::asUser(const QStringList &command) const
{
    return _user.command(QStringList { "env", "-i" } + environment() + command);
}

QStringList GnomeDesktop::environment() const
{
    return { "PATH=" + qEnvironmentVariable("PATH"), "HOME=" + _root.filePath("home"),
             "XDG_RUNTIME_DIR=" + _root.filePath("runtime"),
             "DBUS_SESSION_BUS_ADDRESS=unix:path=" + _root.filePath("runtime/bus"),
             "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + _root.filePath("runtime/system"),
             "WAYLAND_DISPLAY=" + waylandName, "XDG_CURRENT_DESKTOP=GNOME",
             "XDG_SESSION_TYPE=wayland", "XDG_DESKTOP_PORTAL_DIR=" + _root.filePath("portals"),
             // Settings from a file of the test's own: a keyboard layout with AltGr letters,
             // so that an accented name can be typed.
             "GSETTINGS_BACKEND=keyfile", "LANG=C.UTF-8", "NO_AT_BRIDGE=1" };
}

QString GnomeDesktop::startBus(QProcess &bus, const QString &type)
{
    const QString config = _root.filePath(type + ".conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("No bus configuration could be written.");
    file.write(privateBusConfig(
        type, _root.filePath("runtime/" + QString(type == "session" ? "bus" : "system"))));
    file.close();
    QStringList command = asUser({ "dbus-daemon", "--nofork", "--config-file=" + config });
    keepOutputForTheRecord(bus, "gnome");
    startCommand(bus, command);
    if (!bus.waitForStarted(waitMs))
        return QStringLiteral("The %1 bus did not start.").arg(type);
    return QString();
}

QString GnomeDesktop::start()
{
    if (!_user.failure().isEmpty())
        return _user.failure();
    if (!_root.isValid())
        return QStringLiteral("No folders could be made for the desktop.");
    QFile::setPermissions(_root.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::ReadOther | QFileDevice::ExeOther
                              | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    for (const char *folder : { "runtime", "home", "files", "pictures", "portals" }) {
        QDir(_root.path()).mkdir(folder);
        if (!_user.hand(_root.filePath(folder)))
            return QStringLiteral("The desktop's folders cannot be handed to its user.");
    }
    QFile::setPermissions(_root.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir(_root.path()).mkpath("home/.config/glib-2.0/settings");
    QFile settings(_root.filePath("home/.config/glib-2.0/settings/keyfile"));
    if (!settings.open(QIODevice::WriteOnly))
        return QStringLiteral("No settings could be written.");
    settings.write("[org/gnome/desktop/input-sources]\nsources=[('xkb', 'us+altgr-intl')]\n");
    settings.close();
    for (const char *folder :
         { "home/.config", "home/.config/glib-2.0", "home/.config/glib-2.0/settings" })
        _user.hand(_root.filePath(folder));
    _user.hand(settings.fileName());
    // GNOME's back end alone, so that GTK's, which also names GNOME, cannot take its place.
    const QString gnomePortal
        = QStringLiteral("/usr/share/xdg-desktop-portal/portals/gnome.portal");
    if (!QFile::copy(gnomePortal, _root.filePath("portals/gnome.portal")))
        return QStringLiteral("GNOME's portal back end is not installed (%1).").arg(gnomePortal);

    for (const QString &failure :
         { startBus(_systemBus, "system"), startBus(_sessionBus, "session") }) {
        if (!failure.isEmpty())
            return failure;
    }
    const QString address = "unix:path=" + _root.filePath("runtime/bus");
    if (!waitUntil([&] {
            return QDBusConnection::connectToBus(address, busName).isConnected()
                || (QDBusConnection::disconnectFromBus(busName), false);
        }))
        return QStringLiteral("The session bus did not listen.");
    // Unsafe mode lets the test ask the shell for pictures and evaluate its window list,
    // which it answers otherwise only to names it trusts.
    QStringList command
        = asUser({ "gnome-shell", "--unsafe-mode", "--headless", "--wayland", "--no-x11",
                   "--wayland-display", waylandName, "--virtual-monitor",
                   QStringLiteral("%1x%2").arg(screenSize.width()).arg(screenSize.height()) });
    keepOutputForTheRecord(_shell, "gnome");
    startCommand(_shell, command);
    if (!_shell.waitForStarted(waitMs))
        return QStringLiteral("gnome-shell did not start.");
    QDBusConnectionInterface *names = bus().interface();
    const auto up = [&] {
        return names->isServiceRegistered("org.gnome.Mutter.RemoteDesktop")
            && names->isServiceRegistered("org.gnome.Shell.Screenshot")
            && names->isServiceRegistered("org.gnome.Shell.Introspect");
    };
    waitUntil([&] { return _shell.state() != QProcess::Running || up(); }, 60000);
    if (_shell.state() != QProcess::Running)
        return QStringLiteral("gnome-shell ended at start with status %1 (see gnome.log).")
            .arg(_shell.exitCode());
    if (!up())
        return QStringLiteral("gnome-shell offered no remote desktop or shell interfaces.");

    const QDBusMessage session
        = call("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
               "org.gnome.Mutter.RemoteDesktop", "CreateSession");
    if (session.type() != QDBusMessage::ReplyMessage)
        return QStringLiteral("mutter made no remote desktop session: %1")
            .arg(session.errorMessage());
    _remoteSession = session.arguments().value(0).value<QDBusObjectPath>().path();
    if (!remote("Start", {}))
        return QStringLiteral("mutter's remote desktop session did not start.");

    const QString monitoring = _monitor.start(address);
    if (!monitoring.isEmpty())
        return monitoring;

    // The shell ends its start in the overview, and takes no keys until then: leaving it
    // before it shows would see it come back over the program's window.
    const auto overview = [] {
        const QDBusMessage reply
            = call("org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get",
                   { "org.gnome.Shell", "OverviewActive" });
        return reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
    };
    if (!waitUntil(overview, 60000))
        return QStringLiteral("gnome-shell did not show its overview at start.");
    if (!waitUntil([&] {
            if (overview())
                keys({ "Escape" });
            return !overview();
        }))
        return QStringLiteral("gnome-shell stayed in its overview.");
    return QString();
}

bool GnomeDesktop::remote(const QString &method, const QVariantList &arguments)
{
    return call("org.gnome.Mutter.RemoteDesktop", _remoteSession,
                "org.gnome.Mutter.RemoteDesktop.Session", method, arguments)
               .type()
        == QDBusMessage::ReplyMessage;
}

bool GnomeDesktop::launch()
{
    _monitor.forget();
    QStringList command = asUser({ QStringLiteral(BRENVO_PAKBON_BINARY) });
    if (!startProgram(command.value(0), command.mid(1), QProcessEnvironment::systemEnvironment()))
        return false;
    // A new window gives its field the keyboard.
    return waitUntil([this] { return window().focused && fieldHasTheKeyboard(); });
}

void GnomeDesktop::quit()
{
    if (!program())
        return;
    killProgram();
    // The portal's dialog would outlive the program otherwise.
    waitUntil([this] { return dialogs().isEmpty(); }, 5000);
}

QList<GnomeWindow> GnomeDesktop::windows()
{
    // Introspect's GetWindows, which walks the running applications' windows, loses GNOME 48's
    // portal dialog once it shows; mutter's own list keeps it.
    const QDBusMessage reply = call(
        "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval",
        { QStringLiteral(
            "global.display.list_all_windows().map(w => ({"
            " title: w.get_title() ?? '', wayland: w.get_client_type() === 0,"
            " focused: w.has_focus(), parent: w.get_transient_for()?.get_title() ?? '',"
            " app: imports.gi.Shell.WindowTracker.get_default().get_window_app(w)?.get_id() ?? ''"
            " }))") });
    QList<GnomeWindow> found;
    if (reply.type() != QDBusMessage::ReplyMessage || !reply.arguments().value(0).toBool())
        return found;
    const QJsonArray all
        = QJsonDocument::fromJson(reply.arguments().value(1).toString().toUtf8()).array();
    for (const QJsonValue &each : all) {
        const QJsonObject window = each.toObject();
        found.append({ window.value("title").toString(), window.value("app").toString(),
                       window.value("parent").toString(), window.value("wayland").toBool(),
                       window.value("focused").toBool() });
    }
    return found;
}

GnomeWindow GnomeDesktop::window()
{
    const QList<GnomeWindow> all = windows();
    for (const GnomeWindow &each : all) {
        if (each.title == QLatin1String("Brenvo - pakbon"))
            return each;
    }
    return {};
}

QList<GnomeWindow> GnomeDesktop::dialogs()
{
    QList<GnomeWindow> found;
    const QList<GnomeWindow> all = windows();
    for (const GnomeWindow &each : all) {
        if (each.title == dialogTitle)
            found.append(each);
    }
    return found;
}

bool GnomeDesktop::dialogShown()
{
    return !dialogs().isEmpty();
}

bool GnomeDesktop::dialogHasTheKeyboard()
{
    return dialogs().value(0).focused;
}

QImage GnomeDesktop::screenshot()
{
    const QString file = _root.filePath("pictures/screen.png");
    const QDBusMessage reply
        = call("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
               "org.gnome.Shell.Screenshot", "Screenshot", { false, false, file });
    QImage image(file);
    QFile::remove(file);
    return reply.arguments().value(0).toBool() ? image : QImage();
}

bool GnomeDesktop::canOpen()
{
    // GNOME's blue for the suggested action, and the paler one of that button while it cannot
    // be pressed. The dialog's Open button is its lowest: a blue one above it, such as a
    // search's "Search Everywhere", is another.
    const QColor lit(0x35, 0x84, 0xe4);
    const QColor unlit(0x99, 0xc1, 0xf1);
    const QImage image = screenshot();
    int litRows = 0;
    int unlitRows = 0;
    for (int y = image.height() - 1; y >= 0; --y) {
        int litRun = 0;
        int unlitRun = 0;
        int longestLit = 0;
        int longestUnlit = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            litRun = c == lit ? litRun + 1 : 0;
            unlitRun = c == unlit ? unlitRun + 1 : 0;
            longestLit = qMax(longestLit, litRun);
            longestUnlit = qMax(longestUnlit, unlitRun);
        }
        litRows = longestLit >= 60 ? litRows + 1 : 0;
        unlitRows = longestUnlit >= 60 ? unlitRows + 1 : 0;
        if (litRows == 8 || unlitRows == 8)
            return litRows == 8;
    }
    return false;
}

QRect GnomeDesktop::appBar()
{
    const QImage image = screenshot();
    QRect bar;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            run = image.pixelColor(x, y) == blue500 ? run + 1 : 0;
            if (run == 100)
                bar |= QRect(x - 99, y, 100, 1);
            else if (run > 100)
                bar |= QRect(x, y, 1, 1);
        }
    }
    return bar;
}

Picture GnomeDesktop::windowPicture(QPoint *origin)
{
    const QRect bar = appBar();
    const QImage image = screenshot();
    if (bar.isEmpty() || image.isNull())
        return {};
    // The window's light body ends where the desktop's dark background begins.
    int bottom = bar.bottom() + 1;
    while (bottom < image.height() && isBackground(image.pixelColor(bar.left() + 2, bottom)))
        ++bottom;
    const QRect window(bar.topLeft(), QPoint(bar.right(), bottom - 1));
    *origin = window.topLeft();
    return Picture::of(image.copy(window));
}

QPoint GnomeDesktop::fieldCentre()
{
    QPoint origin;
    const Picture picture = windowPicture(&origin);
    return picture.image.isNull() ? QPoint() : origin + picture.fieldCentre();
}

bool GnomeDesktop::fieldHasTheKeyboard()
{
    QPoint origin;
    const Picture picture = windowPicture(&origin);
    return !picture.image.isNull() && picture.fieldHasTheKeyboard();
}

void GnomeDesktop::clickAt(const QPoint &screenPoint)
{
    // From the bottom right corner, where a long way down and right leaves the pointer; the top
    // left one would open the overview.
    remote("NotifyPointerMotionRelative", { 5000.0, 5000.0 });
    remote("NotifyPointerMotionRelative",
           { double(screenPoint.x() - screenSize.width() + 1),
             double(screenPoint.y() - screenSize.height() + 1) });
    remote("NotifyPointerButton", { leftButton, true });
    remote("NotifyPointerButton", { leftButton, false });
}

void GnomeDesktop::key(quint32 keysym, bool down)
{
    remote("NotifyKeyboardKeysym", { keysym, down });
}

void GnomeDesktop::keys(const QStringList &chords)
{
    pressChords(chords, [this](const QString &name, bool down) { key(keysymOf(name), down); });
}

void GnomeDesktop::type(const QString &text)
{
    for (const QChar c : text) {
        key(keysymOf(c), true);
        key(keysymOf(c), false);
    }
}

QString GnomeDesktop::fieldText(const QPoint &field)
{
    clickAt(field);
    waitUntil([this] { return fieldHasTheKeyboard(); });
    keys({ "ctrl+a", "ctrl+c" });
    QProcess reader;
    QStringList command = asUser({ QStringLiteral(BRENVO_E2E_CLIPBOARD_READER) });
    startCommand(reader, command);
    if (!reader.waitForFinished(waitMs))
        reader.kill();
    reader.waitForFinished();
    return QUrl::fromPercentEncoding(reader.readAllStandardOutput().trimmed());
}

QString GnomeDesktop::fileChooserCalls()
{
    return _monitor.callsOnceAsked();
}

bool GnomeDesktop::portalAnsweredEveryCall()
{
    return _monitor.answeredEveryCall();
}
