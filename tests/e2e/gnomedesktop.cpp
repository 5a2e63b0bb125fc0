#include "gnomedesktop.h"

#include "keysyms.h"
#include "portalsession.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString busName = QStringLiteral("brenvo-e2e-gnome");
const QString waylandName = QStringLiteral("wayland-brenvo");
const QSize screenSize(1280, 800);

// Linux's codes of the left, middle and right buttons, by the harness's number.
int buttonCode(int button)
{
    return button == 2 ? 0x112 : button == 3 ? 0x111 : 0x110;
}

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

// Runs JavaScript in the shell, which unsafe mode allows; its answer, or nothing.
QString evaluate(const QString &script)
{
    const QDBusMessage reply
        = call("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval", { script });
    if (reply.type() != QDBusMessage::ReplyMessage || !reply.arguments().value(0).toBool())
        return QString();
    return reply.arguments().value(1).toString();
}

} // namespace

GnomeDesktop::GnomeDesktop() = default;

GnomeDesktop::~GnomeDesktop()
{
    quit();
    QDBusConnection::disconnectFromBus(busName);
    stopProcess(_shell);
}

QStringList GnomeDesktop::asUser(const QStringList &command) const
{
    return _user.command(
        QStringList { "env", "-i", "PATH=" + qEnvironmentVariable("PATH"),
                      "HOME=" + _folders.home(), "XDG_RUNTIME_DIR=" + _folders.runtime(),
                      "DBUS_SESSION_BUS_ADDRESS=unix:path=" + _folders.runtime() + "/bus",
                      "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + _folders.runtime() + "/system",
                      "WAYLAND_DISPLAY=" + waylandName, "XDG_CURRENT_DESKTOP=GNOME",
                      "XDG_SESSION_TYPE=wayland",
                      "XDG_DESKTOP_PORTAL_DIR=" + _folders.path("portals"),
                      // Settings from a file of the desktop's own, written at its start.
                      "GSETTINGS_BACKEND=keyfile", "LANG=C.UTF-8", "NO_AT_BRIDGE=1" }
        + command);
}

QString GnomeDesktop::cannotRunTheProgram() const
{
    return _user.cannotRun(QStringLiteral(BRENVO_PAKBON_BINARY));
}

QString GnomeDesktop::start()
{
    if (!_user.failure().isEmpty())
        return _user.failure();
    QString failure
        = _folders.make(&_user, { "pictures", "portals", "home/.config/glib-2.0/settings" });
    if (!failure.isEmpty())
        return failure;
    QFile settings(_folders.path("home/.config/glib-2.0/settings/keyfile"));
    if (!settings.open(QIODevice::WriteOnly))
        return QStringLiteral("No settings could be written.");
    // A keyboard layout with AltGr letters, so that an accented name can be typed, and no hot
    // corner: a pointer that passes the top left one opens the overview.
    settings.write("[org/gnome/desktop/input-sources]\nsources=[('xkb', 'us+altgr-intl')]\n"
                   "[org/gnome/desktop/interface]\nenable-hot-corners=false\n");
    settings.close();
    _user.hand(settings.fileName());
    // GNOME's back end alone, so that GTK's, which also names GNOME, cannot take its place.
    failure = keepOnlyPortalBackEnd("gnome", _folders.path("portals"));
    if (!failure.isEmpty())
        return failure;

    // The buses.
    const auto run = [this](const QStringList &command) { return asUser(command); };
    failure = _systemBus.start("system", _folders.runtime() + "/system", "system-bus.log", run);
    if (failure.isEmpty())
        failure = _sessionBus.start("session", _folders.runtime() + "/bus", "session-bus.log", run);
    if (!failure.isEmpty())
        return failure;
    if (!QDBusConnection::connectToBus(_sessionBus.address(), busName).isConnected())
        return QStringLiteral("The session bus did not take the test.");

    // The compositor. Unsafe mode lets the test ask the shell for pictures and evaluate its
    // window list, which it answers otherwise only to names it trusts.
    keepOutputForTheRecord(_shell, "gnome-shell.log");
    startCommand(
        _shell,
        asUser({ "gnome-shell", "--unsafe-mode", "--headless", "--wayland", "--no-x11",
                 "--wayland-display", waylandName, "--virtual-monitor",
                 QStringLiteral("%1x%2").arg(screenSize.width()).arg(screenSize.height()) }));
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
        return QStringLiteral("gnome-shell ended at start with status %1 (see %2).")
            .arg(_shell.exitCode())
            .arg(recordPath("gnome-shell.log"));
    if (!up())
        return QStringLiteral("gnome-shell offered no remote desktop or shell interfaces.");

    // The input: a remote desktop session of mutter's.
    const QDBusMessage session
        = call("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
               "org.gnome.Mutter.RemoteDesktop", "CreateSession");
    if (session.type() != QDBusMessage::ReplyMessage)
        return QStringLiteral("mutter made no remote desktop session: %1")
            .arg(session.errorMessage());
    _remoteSession = session.arguments().value(0).value<QDBusObjectPath>().path();
    if (!remote("Start", {}))
        return QStringLiteral("mutter's remote desktop session did not start.");

    // The portal, which the bus starts when the program first asks.
    failure = _monitor.start(_sessionBus.address());
    if (!failure.isEmpty())
        return failure;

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

bool GnomeDesktop::launch(DialogKind kind, const QStringList &arguments,
                          const QStringList &environment)
{
    if (kind != DialogKind::Gnome) {
        qWarning("This GNOME session shows GNOME's own dialog only");
        return false;
    }
    _monitor.forget();
    if (!startProgram(
            asUser(environment + QStringList { QStringLiteral(BRENVO_PAKBON_BINARY) } + arguments),
            QProcessEnvironment::systemEnvironment()))
        return false;
    // A new window gives its field the keyboard.
    return waitUntil([this] { return window().focused && readLayout(); }, firstWindowMs)
        && waitUntil([this] { return fieldHasTheKeyboard(); });
}

void GnomeDesktop::quit()
{
    if (!program())
        return;
    killProgram();
    // The portal's dialog would outlive the program otherwise.
    waitUntil([this] { return dialogs().isEmpty(); }, 5000);
}

QList<Window> GnomeDesktop::windows()
{
    // Introspect's GetWindows, which walks the running applications' windows, loses GNOME 48's
    // portal dialog once it shows; mutter's own list keeps it.
    const QJsonArray all
        = QJsonDocument::fromJson(
              evaluate(QStringLiteral("global.display.list_all_windows().map(w => ({"
                                      " title: w.get_title() ?? '', pid: w.get_pid(),"
                                      " wayland: w.get_client_type() === 0,"
                                      " focused: w.has_focus(),"
                                      " parent: w.get_transient_for()?.get_title() ?? '',"
                                      " app: imports.gi.Shell.WindowTracker.get_default()"
                                      ".get_window_app(w)?.get_id() ?? '' }))"))
                  .toUtf8())
              .array();
    QList<Window> found;
    for (const QJsonValue &each : all) {
        const QJsonObject object = each.toObject();
        Window window;
        window.title = object.value("title").toString();
        window.pid = object.value("pid").toInteger();
        window.native = object.value("wayland").toBool();
        window.focused = object.value("focused").toBool();
        window.parent = object.value("parent").toString();
        // The shell counts a window's child to the window's own application, however unknown.
        window.application = object.value("app").toString();
        found.append(window);
    }
    return found;
}

Window GnomeDesktop::window()
{
    const QList<Window> all = windows();
    for (const Window &each : all) {
        if (each.title == windowTitle)
            return each;
    }
    return {};
}

QList<Window> GnomeDesktop::dialogs()
{
    return dialogsAmong(windows());
}

void GnomeDesktop::focusDialog()
{
    evaluate(QStringLiteral("global.display.list_all_windows().find(w => w.get_title() === '%1')"
                            "?.activate(global.get_current_time())")
                 .arg(dialogTitle));
}

QImage GnomeDesktop::screenPicture()
{
    const QString file = _folders.path("pictures/screen.png");
    const QDBusMessage reply
        = call("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
               "org.gnome.Shell.Screenshot", "Screenshot", { false, false, file });
    QImage image(file);
    QFile::remove(file);
    return reply.arguments().value(0).toBool() ? image : QImage();
}

QImage GnomeDesktop::windowPicture()
{
    const QImage screen = screenPicture();
    const QRect window = Picture::windowIn(screen);
    if (window.isEmpty())
        return {};
    _origin = window.topLeft();
    return screen.copy(window);
}

bool GnomeDesktop::dialogWouldOpen()
{
    // GNOME's blue for the suggested action, and the paler one of that button while it cannot
    // be pressed. The dialog's Open button is its lowest: a blue one above it, such as a
    // search's "Search Everywhere", is another.
    const QColor lit(0x35, 0x84, 0xe4);
    const QColor unlit(0x99, 0xc1, 0xf1);
    const QImage image = screenPicture();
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

void GnomeDesktop::clickAt(const QPoint &inWindow, int button)
{
    const QPoint target = _origin + inWindow;
    // Relative steps until the shell has the pointer there: newer mutters speed a remote
    // desktop's motion up as a mouse's.
    waitUntil([&] {
        const QJsonArray at
            = QJsonDocument::fromJson(evaluate("global.get_pointer()").toUtf8()).array();
        const QPoint pointer(at.at(0).toInt(-1), at.at(1).toInt(-1));
        if (pointer == target || pointer.x() < 0)
            return pointer == target;
        remote("NotifyPointerMotionRelative",
               { double(target.x() - pointer.x()), double(target.y() - pointer.y()) });
        return false;
    });
    remote("NotifyPointerButton", { buttonCode(button), true });
    remote("NotifyPointerButton", { buttonCode(button), false });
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
    typeByKeysym(text, [this](quint32 keysym, bool down) { key(keysym, down); });
}

QString GnomeDesktop::copySelection()
{
    keys({ "ctrl+c" });
    return readClipboard(asUser({}), QProcessEnvironment::systemEnvironment());
}

QStringList GnomeDesktop::logs() const
{
    return { recordPath(QStringLiteral("gnome-shell.log")), _systemBus.log(),
             _sessionBus.log() + QStringLiteral(" (with the portal's)") };
}

QString GnomeDesktop::ended() const
{
    QStringList gone;
    if (hasEnded(_shell))
        gone.append(QStringLiteral("the compositor (gnome-shell) ended with status %1")
                        .arg(_shell.exitCode()));
    for (const PrivateBus *bus : { &_systemBus, &_sessionBus }) {
        if (!bus->ended().isEmpty())
            gone.append(bus->ended());
    }
    return gone.join(QLatin1String("; "));
}
