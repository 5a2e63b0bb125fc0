#include "kdedesktop.h"

#include "keysyms.h"
#include "privatebus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString busName = QStringLiteral("brenvo-e2e-kde");
const QString waylandName = QStringLiteral("wayland-brenvo");
constexpr int leftButton = 0x110; // BTN_LEFT
constexpr int shiftKey = 42;
constexpr int altGrKey = 100;

// Evdev key codes of the US layout; the characters a shift gives stand beside them.
int keyCode(const QString &name)
{
    static const QHash<QString, int> codes {
        { "ctrl", 29 }, { "shift", 42 },     { "alt", 56 },     { "Return", 28 }, { "Escape", 1 },
        { "Tab", 15 },  { "BackSpace", 14 }, { "Delete", 111 }, { " ", 57 },      { "-", 12 },
        { "=", 13 },    { "/", 53 },         { ".", 52 },       { ",", 51 },      { ";", 39 },
        { "'", 40 },    { "q", 16 },         { "w", 17 },       { "e", 18 },      { "r", 19 },
        { "t", 20 },    { "y", 21 },         { "u", 22 },       { "i", 23 },      { "o", 24 },
        { "p", 25 },    { "a", 30 },         { "s", 31 },       { "d", 32 },      { "f", 33 },
        { "g", 34 },    { "h", 35 },         { "j", 36 },       { "k", 37 },      { "l", 38 },
        { "z", 44 },    { "x", 45 },         { "c", 46 },       { "v", 47 },      { "b", 48 },
        { "n", 49 },    { "m", 50 },         { "1", 2 },        { "2", 3 },       { "3", 4 },
        { "4", 5 },     { "5", 6 },          { "6", 7 },        { "7", 8 },       { "8", 9 },
        { "9", 10 },    { "0", 11 },
    };
    return codes.value(name, -1);
}

// What a shift gives on the US layout, as the unshifted character.
const QHash<QChar, QChar> shifted { { '_', '-' }, { '+', '=' }, { '?', '/' }, { '>', '.' },
                                    { '<', ',' }, { ':', ';' }, { '"', '\'' } };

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

// Prints every window, a line each, then the end mark. Plasma 6 renamed the list.
const char *windowListScript = R"(var mark = "%1";
var list = workspace.windowList ? workspace.windowList() : workspace.clientList();
for (var i = 0; i < list.length; ++i) {
    var c = list[i];
    var g = c.frameGeometry;
    print(mark + " " + JSON.stringify({ caption: c.caption, pid: c.pid, active: c.active,
        modal: c.modal, wayland: !c.x11Client, parent: c.transientFor ? c.transientFor.caption : "",
        x: g.x, y: g.y, width: g.width, height: g.height }));
}
print(mark + " end");
)";

} // namespace

KdeDesktop::KdeDesktop() = default;

KdeDesktop::~KdeDesktop()
{
    quit();
    QDBusConnection::disconnectFromBus(busName);
    _input.closeWriteChannel();
    stopProcess(_input);
    stopProcess(_kwin);
    stopProcess(_sessionBus);
}

QString KdeDesktop::filesFolder() const
{
    return _root.filePath("files");
}

qint64 KdeDesktop::appPid() const
{
    return program() ? program()->processId() : 0;
}

QStringList KdeDesktop::environment() const
{
    return { "PATH=" + qEnvironmentVariable("PATH"),
             "HOME=" + _root.filePath("home"),
             "XDG_RUNTIME_DIR=" + _root.filePath("runtime"),
             "DBUS_SESSION_BUS_ADDRESS=unix:path=" + _root.filePath("runtime/bus"),
             "WAYLAND_DISPLAY=" + waylandName,
             "XDG_CURRENT_DESKTOP=KDE",
             "XDG_SESSION_TYPE=wayland",
             "XDG_DESKTOP_PORTAL_DIR=" + _root.filePath("portals"),
             "LANG=C.UTF-8" };
}

QStringList KdeDesktop::asUser(const QStringList &command) const
{
    return _user.command(QStringList { "env", "-i" } + environment() + command);
}

QString KdeDesktop::start()
{
    if (!_user.failure().isEmpty())
        return _user.failure();
    if (!_root.isValid())
        return QStringLiteral("No folders could be made for the desktop.");
    QFile::setPermissions(_root.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                              | QFileDevice::ReadOther | QFileDevice::ExeOther);
    for (const char *folder :
         { "runtime", "home", "home/.config", "files", "portals", "scripts" }) {
        QDir(_root.path()).mkdir(folder);
        if (!_user.hand(_root.filePath(folder)))
            return QStringLiteral("The desktop's folders cannot be handed to its user.");
    }
    QFile::setPermissions(_root.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString kdePortal = QStringLiteral("/usr/share/xdg-desktop-portal/portals/kde.portal");
    if (!QFile::copy(kdePortal, _root.filePath("portals/kde.portal")))
        return QStringLiteral("KDE's portal back end is not installed (%1).").arg(kdePortal);
    // A layout with AltGr letters, so that an accented name can be typed.
    QFile layout(_root.filePath("home/.config/kxkbrc"));
    if (!layout.open(QIODevice::WriteOnly))
        return QStringLiteral("No keyboard layout could be written.");
    layout.write("[Layout]\nUse=true\nLayoutList=us\nVariantList=altgr-intl\n");
    layout.close();
    // A copy carries no file capability, which a container's bounding set may lack.
    const QString kwin = _root.filePath("kwin_wayland");
    if (!QFile::copy(QStringLiteral("/usr/bin/kwin_wayland"), kwin))
        return QStringLiteral("kwin_wayland is not installed.");

    const QString config = _root.filePath("session.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("No bus configuration could be written.");
    file.write(privateBusConfig("session", _root.filePath("runtime/bus")));
    file.close();
    // KDE's portal is a Qt 5 program, which wants to be told to use Wayland.
    QStringList command = asUser(
        { "env", "QT_QPA_PLATFORM=wayland", "dbus-daemon", "--nofork", "--config-file=" + config });
    keepOutputForTheRecord(_sessionBus, "kde");
    startCommand(_sessionBus, command);
    if (!_sessionBus.waitForStarted(waitMs))
        return QStringLiteral("The session bus did not start.");
    const QString address = "unix:path=" + _root.filePath("runtime/bus");
    if (!waitUntil([&] {
            return QDBusConnection::connectToBus(address, busName).isConnected()
                || (QDBusConnection::disconnectFromBus(busName), false);
        }))
        return QStringLiteral("The session bus did not listen.");

    command = asUser({ "env", "KWIN_WAYLAND_NO_PERMISSION_CHECKS=1",
                       "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1", kwin, "--virtual",
                       "--no-lockscreen", "--no-global-shortcuts", "--width", "1280", "--height",
                       "800", "--socket", waylandName });
    _kwin.setProcessChannelMode(QProcess::MergedChannels);
    // Read as it comes, so that a full pipe never holds KWin up.
    QObject::connect(&_kwin, &QProcess::readyRead, &_kwin,
                     [this] { _kwinOutput += QString::fromUtf8(_kwin.readAll()); });
    startCommand(_kwin, command);
    if (!_kwin.waitForStarted(waitMs))
        return QStringLiteral("kwin_wayland did not start.");
    waitUntil([&] {
        return _kwin.state() != QProcess::Running
            || bus().interface()->isServiceRegistered("org.kde.KWin");
    });
    if (_kwin.state() != QProcess::Running)
        return QStringLiteral("kwin_wayland ended at start: %1")
            .arg(_kwinOutput.trimmed().section('\n', -1));
    if (!bus().interface()->isServiceRegistered("org.kde.KWin"))
        return QStringLiteral("kwin_wayland did not come up on the session bus.");

    command = asUser({ QStringLiteral(BRENVO_E2E_FAKE_INPUT) });
    startCommand(_input, command);
    if (!_input.waitForStarted(waitMs) || !waitUntil([this] { return _input.canReadLine(); }))
        return QStringLiteral("The fake input helper did not start.");
    const QString greeting = QString::fromUtf8(_input.readLine()).trimmed();
    if (greeting != QLatin1String("ok"))
        return QStringLiteral("KWin gives no fake input: %1.").arg(greeting);

    const QString monitoring = _monitor.start(address);
    if (!monitoring.isEmpty())
        return monitoring;
    return QString();
}

bool KdeDesktop::launch(bool withPortal)
{
    _monitor.forget();
    QStringList command = asUser({ QStringLiteral(BRENVO_PAKBON_BINARY) });
    if (!withPortal)
        command.insert(command.size() - 1,
                       "DBUS_SESSION_BUS_ADDRESS=unix:path=" + _root.filePath("runtime/none"));
    if (!startProgram(command.value(0), command.mid(1), QProcessEnvironment::systemEnvironment()))
        return false;
    // A new window gives its field the keyboard.
    return waitUntil([this] { return fieldHasTheKeyboard(); });
}

void KdeDesktop::quit()
{
    if (!program())
        return;
    killProgram();
    // The portal's dialog would outlive the program otherwise.
    waitUntil([this] { return dialogs().isEmpty(); }, 5000);
}

QList<KdeWindow> KdeDesktop::windows()
{
    const QString mark = QStringLiteral("brenvo-windows-%1").arg(++_queries);
    const QString path = _root.filePath(QStringLiteral("scripts/%1.js").arg(mark));
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return {};
    script.write(QString::fromLatin1(windowListScript).arg(mark).toUtf8());
    script.close();
    const QDBusMessage loaded = call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting",
                                     "loadScript", { path, mark });
    const int id = loaded.arguments().value(0).toInt();
    // Plasma 6 keeps its scripts under /Scripting, Plasma 5 at the root.
    const QDBusMessage ran = call("org.kde.KWin", QStringLiteral("/Scripting/Script%1").arg(id),
                                  "org.kde.kwin.Script", "run");
    if (ran.type() != QDBusMessage::ReplyMessage)
        call("org.kde.KWin", QStringLiteral("/%1").arg(id), "org.kde.kwin.Script", "run");
    const QString end = mark + QStringLiteral(" end");
    waitUntil([&] { return _kwinOutput.contains(end); });
    call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "unloadScript", { mark });
    QFile::remove(path);

    QList<KdeWindow> found;
    const QStringList lines = _kwinOutput.split('\n');
    for (const QString &line : lines) {
        const qsizetype at = line.indexOf(mark + QLatin1String(" {"));
        if (at < 0)
            continue;
        const QJsonObject o
            = QJsonDocument::fromJson(line.mid(at + mark.size() + 1).toUtf8()).object();
        found.append({ o.value("caption").toString(), o.value("pid").toInteger(),
                       o.value("active").toBool(), o.value("modal").toBool(),
                       o.value("wayland").toBool(), o.value("parent").toString(),
                       QRect(o.value("x").toInt(), o.value("y").toInt(), o.value("width").toInt(),
                             o.value("height").toInt()) });
    }
    _kwinOutput = _kwinOutput.mid(_kwinOutput.indexOf(end) + end.size());
    return found;
}

KdeWindow KdeDesktop::window()
{
    const QList<KdeWindow> all = windows();
    for (const KdeWindow &each : all) {
        if (each.caption == QLatin1String("Brenvo - pakbon"))
            return each;
    }
    return {};
}

QList<KdeWindow> KdeDesktop::dialogs()
{
    QList<KdeWindow> found;
    const QList<KdeWindow> all = windows();
    for (const KdeWindow &each : all) {
        if (each.caption.startsWith(dialogTitle))
            found.append(each);
    }
    return found;
}

bool KdeDesktop::dialogShown()
{
    return !dialogs().isEmpty();
}

bool KdeDesktop::dialogHasTheKeyboard()
{
    return dialogs().value(0).active;
}

bool KdeDesktop::send(const QString &command)
{
    _input.write(command.toLatin1() + '\n');
    return waitUntil([this] { return _input.canReadLine(); }) && _input.readLine() == "ok\n";
}

void KdeDesktop::key(int code, bool down)
{
    send(QStringLiteral("key %1 %2").arg(code).arg(down ? 1 : 0));
}

void KdeDesktop::clickAt(const QPoint &screenPoint)
{
    send(QStringLiteral("move %1 %2").arg(screenPoint.x()).arg(screenPoint.y()));
    send(QStringLiteral("button %1 1").arg(leftButton));
    send(QStringLiteral("button %1 0").arg(leftButton));
}

void KdeDesktop::keys(const QStringList &chords)
{
    pressChords(chords, [this](const QString &name, bool down) { key(keyCode(name), down); });
}

void KdeDesktop::type(const QString &text)
{
    for (const QChar c : text) {
        // altgr-intl has the acute letters on AltGr.
        const QChar base = c == QChar(0xe9) ? QChar('e')
            : c.isUpper()                   ? c.toLower()
                                            : shifted.value(c, c);
        const int modifier = c == QChar(0xe9) ? altGrKey : base != c ? shiftKey : -1;
        if (modifier >= 0)
            key(modifier, true);
        key(keyCode(base), true);
        key(keyCode(base), false);
        if (modifier >= 0)
            key(modifier, false);
    }
}

QImage KdeDesktop::activeWindowPicture()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return {};
    QVariantMap results;
    {
        // KWin writes the pixels from a thread of its own once it has replied; the pipe ends
        // when KWin and this descriptor have both let go of its writing end.
        const QDBusUnixFileDescriptor writer(ends[1]);
        close(ends[1]);
        const QDBusMessage reply
            = call("org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
                   "CaptureActiveWindow",
                   { QVariantMap { { "include-decoration", false }, { "include-cursor", false } },
                     QVariant::fromValue(writer) });
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            results = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    }
    QFile reader;
    QByteArray pixels;
    if (reader.open(ends[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        pixels = reader.readAll();
    else
        close(ends[0]);
    const int width = results.value("width").toInt();
    const int height = results.value("height").toInt();
    const int stride = results.value("stride").toInt();
    const auto format = QImage::Format(results.value("format").toInt());
    if (width <= 0 || height <= 0 || stride <= 0 || pixels.size() < qsizetype(stride) * height)
        return {};
    return QImage(reinterpret_cast<const uchar *>(pixels.constData()), width, height, stride,
                  format)
        .copy();
}

bool KdeDesktop::offersPictures()
{
    if (!_offersPictures) {
        const QDBusMessage reply = call("org.kde.KWin", "/org/kde/KWin/ScreenShot2",
                                        "org.freedesktop.DBus.Introspectable", "Introspect");
        _offersPictures = reply.type() == QDBusMessage::ReplyMessage
            && reply.arguments().value(0).toString().contains("org.kde.KWin.ScreenShot2");
    }
    return *_offersPictures;
}

bool KdeDesktop::fieldHasTheKeyboard()
{
    if (!window().active)
        return false;
    // KWin 6's virtual session has no screenshot interface: there KWin's word is all there is.
    if (!offersPictures())
        return true;
    const QImage picture = activeWindowPicture();
    return !picture.isNull() && Picture::of(picture).fieldHasTheKeyboard();
}

QString KdeDesktop::fieldText()
{
    keys({ "ctrl+a", "ctrl+c" });
    QProcess reader;
    QStringList command = asUser({ QStringLiteral(BRENVO_E2E_CLIPBOARD_READER) });
    startCommand(reader, command);
    if (!reader.waitForFinished(waitMs))
        reader.kill();
    reader.waitForFinished();
    return QUrl::fromPercentEncoding(reader.readAllStandardOutput().trimmed());
}

QString KdeDesktop::fileChooserCalls()
{
    return _monitor.callsOnceAsked();
}

bool KdeDesktop::portalAnsweredEveryCall()
{
    return _monitor.answeredEveryCall();
}
