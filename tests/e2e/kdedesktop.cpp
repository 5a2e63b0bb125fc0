#include "kdedesktop.h"

#include "keysyms.h"
#include "portalsession.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString busName = QStringLiteral("brenvo-e2e-kde");
const QString waylandName = QStringLiteral("wayland-brenvo");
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

// Prints every window, a line each, then the end mark, where the window's content stands. Plasma
// 6 renamed the list.
// Linux's codes of the left, middle and right buttons, by the harness's number.
int buttonCode(int button)
{
    return button == 2 ? 0x112 : button == 3 ? 0x111 : 0x110;
}

const char *windowListScript = R"(var mark = "%1";
var list = workspace.windowList ? workspace.windowList() : workspace.clientList();
for (var i = 0; i < list.length; ++i) {
    var c = list[i];
    var g = c.clientGeometry || c.frameGeometry;
    print(mark + " " + JSON.stringify({ caption: c.caption, pid: c.pid, active: c.active,
        wayland: !c.x11Client, parent: c.transientFor ? c.transientFor.caption : "",
        x: g.x, y: g.y, width: g.width, height: g.height }));
}
print(mark + " end");
)";

// A picture KWin writes into a pipe, asked for with this method and these arguments before the
// pipe's; null where it gives none, with KWin's error where it refused.
QImage capture(const QString &method, const QVariantList &leading, QString *error)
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
        QVariantList arguments = leading;
        arguments.append(
            QVariantMap { { "include-decoration", false }, { "include-cursor", false } });
        arguments.append(QVariant::fromValue(writer));
        const QDBusMessage reply = call("org.kde.KWin", "/org/kde/KWin/ScreenShot2",
                                        "org.kde.KWin.ScreenShot2", method, arguments);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            results = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
        else
            *error = reply.errorName();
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

} // namespace

KdeDesktop::KdeDesktop() = default;

KdeDesktop::~KdeDesktop()
{
    quit();
    QDBusConnection::disconnectFromBus(busName);
    _input.closeWriteChannel();
    stopProcess(_input);
    stopProcess(_kwin);
}

QStringList KdeDesktop::asUser(const QStringList &command) const
{
    return _user.command(
        QStringList { "env", "-i", "PATH=" + qEnvironmentVariable("PATH"),
                      "HOME=" + _folders.home(), "XDG_RUNTIME_DIR=" + _folders.runtime(),
                      "DBUS_SESSION_BUS_ADDRESS=unix:path=" + _folders.runtime() + "/bus",
                      "WAYLAND_DISPLAY=" + waylandName, "XDG_CURRENT_DESKTOP=KDE",
                      "XDG_SESSION_TYPE=wayland",
                      "XDG_DESKTOP_PORTAL_DIR=" + _folders.path("portals"), "LANG=C.UTF-8" }
        + command);
}

QString KdeDesktop::cannotRunTheProgram() const
{
    return _user.cannotRun(QStringLiteral(BRENVO_PAKBON_BINARY));
}

QString KdeDesktop::start()
{
    if (!_user.failure().isEmpty())
        return _user.failure();
    QString failure = _folders.make(&_user, { "home/.config", "portals", "scripts" });
    if (!failure.isEmpty())
        return failure;
    failure = keepOnlyPortalBackEnd("kde", _folders.path("portals"));
    if (!failure.isEmpty())
        return failure;
    // A layout with AltGr letters, so that an accented name can be typed.
    QFile layout(_folders.path("home/.config/kxkbrc"));
    if (!layout.open(QIODevice::WriteOnly))
        return QStringLiteral("No keyboard layout could be written.");
    layout.write("[Layout]\nUse=true\nLayoutList=us\nVariantList=altgr-intl\n");
    layout.close();
    // A copy carries no file capability, which a container's bounding set may lack.
    const QString kwin = _folders.path("kwin_wayland");
    if (!QFile::copy(QStringLiteral("/usr/bin/kwin_wayland"), kwin))
        return QStringLiteral("kwin_wayland is not installed.");

    // The bus. KDE's portal is a Qt 5 program, which wants to be told to use Wayland.
    failure = _sessionBus.start("session", _folders.runtime() + "/bus", "session-bus.log",
                                [this](const QStringList &command) {
                                    return asUser(QStringList { "env", "QT_QPA_PLATFORM=wayland" }
                                                  + command);
                                });
    if (!failure.isEmpty())
        return failure;
    if (!QDBusConnection::connectToBus(_sessionBus.address(), busName).isConnected())
        return QStringLiteral("The session bus did not take the test.");

    // The compositor, its output read as it comes, so that a full pipe never holds KWin up, and
    // kept for the record.
    _kwinLog.setFileName(recordPath(QStringLiteral("kwin.log")));
    if (!_kwinLog.open(QIODevice::WriteOnly | QIODevice::Append))
        return QStringLiteral("KWin's log %1 could not be written.").arg(_kwinLog.fileName());
    _kwin.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&_kwin, &QProcess::readyRead, &_kwin, [this] {
        const QByteArray output = _kwin.readAll();
        _kwinLog.write(output);
        _kwinLog.flush();
        _kwinOutput += QString::fromUtf8(output);
    });
    startCommand(_kwin,
                 asUser({ "env", "KWIN_WAYLAND_NO_PERMISSION_CHECKS=1",
                          "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1", kwin, "--virtual",
                          "--no-lockscreen", "--no-global-shortcuts", "--width", "1280", "--height",
                          "800", "--socket", waylandName }));
    if (!_kwin.waitForStarted(waitMs))
        return QStringLiteral("kwin_wayland did not start.");
    waitUntil([&] {
        return _kwin.state() != QProcess::Running
            || bus().interface()->isServiceRegistered("org.kde.KWin");
    });
    if (_kwin.state() != QProcess::Running)
        return QStringLiteral("kwin_wayland ended at start: %1 (see %2)")
            .arg(_kwinOutput.trimmed().section('\n', -1), _kwinLog.fileName());
    if (!bus().interface()->isServiceRegistered("org.kde.KWin"))
        return QStringLiteral("kwin_wayland did not come up on the session bus.");

    // The input.
    startCommand(_input, asUser({ QStringLiteral(BRENVO_E2E_FAKE_INPUT) }));
    if (!_input.waitForStarted(waitMs) || !waitUntil([this] { return _input.canReadLine(); }))
        return QStringLiteral("The fake input helper did not start.");
    const QString greeting = QString::fromUtf8(_input.readLine()).trimmed();
    if (greeting != QLatin1String("ok"))
        return QStringLiteral("KWin gives no fake input: %1.").arg(greeting);

    // The portal, which the bus starts when the program first asks.
    return _monitor.start(_sessionBus.address());
}

bool KdeDesktop::launch(DialogKind kind, const QStringList &arguments,
                        const QStringList &environment)
{
    if (kind != DialogKind::Kde && kind != DialogKind::Qt) {
        qWarning("KDE shows its own dialog or Qt's, no other");
        return false;
    }
    _withPortal = kind == DialogKind::Kde;
    _monitor.forget();
    QStringList command = environment;
    if (!_withPortal)
        command.append("DBUS_SESSION_BUS_ADDRESS=unix:path=" + _folders.runtime() + "/no-bus");
    command.append(QStringLiteral(BRENVO_PAKBON_BINARY));
    if (!startProgram(asUser(command + arguments), QProcessEnvironment::systemEnvironment()))
        return false;
    // A new window gives its field the keyboard; where KWin gives pictures, the field and
    // button are read from one.
    return waitUntil([this] { return fieldHasTheKeyboard(); }, firstWindowMs)
        && (!offersPictures() || readLayout());
}

void KdeDesktop::quit()
{
    if (!program())
        return;
    killProgram();
    // The portal's dialog would outlive the program otherwise.
    waitUntil([this] { return dialogs().isEmpty(); }, 5000);
}

QList<Window> KdeDesktop::windows()
{
    const QString mark = QStringLiteral("brenvo-windows-%1").arg(++_queries);
    const QString path = _folders.path(QStringLiteral("scripts/%1.js").arg(mark));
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

    QList<Window> found;
    const QStringList lines = _kwinOutput.split('\n');
    for (const QString &line : lines) {
        const qsizetype at = line.indexOf(mark + QLatin1String(" {"));
        if (at < 0)
            continue;
        const QJsonObject o
            = QJsonDocument::fromJson(line.mid(at + mark.size() + 1).toUtf8()).object();
        Window window;
        window.title = o.value("caption").toString();
        window.pid = o.value("pid").toInteger();
        window.focused = o.value("active").toBool();
        window.native = o.value("wayland").toBool();
        window.content = QRect(o.value("x").toInt(), o.value("y").toInt(), o.value("width").toInt(),
                               o.value("height").toInt())
            - _frameInset;
        window.parent = o.value("parent").toString();
        found.append(window);
    }
    _kwinOutput = _kwinOutput.mid(_kwinOutput.indexOf(end) + end.size());
    return found;
}

Window KdeDesktop::window()
{
    const QList<Window> all = windows();
    for (const Window &each : all) {
        if (each.title == windowTitle)
            return each;
    }
    return {};
}

QList<Window> KdeDesktop::dialogs()
{
    return dialogsAmong(windows());
}

void KdeDesktop::focusDialog()
{
    const QPoint origin = window().content.topLeft();
    if (!dialogs().value(0).focused)
        clickAt(dialogs().value(0).content.center() - origin);
}

bool KdeDesktop::send(const QString &command)
{
    _input.write(command.toLatin1() + '\n');
    // Its answer comes once KWin has the step: read at once, not at a polling pace, since a
    // typed name is many steps.
    while (!_input.canReadLine()) {
        if (!_input.waitForReadyRead(waitMs))
            return false;
    }
    return _input.readLine() == "ok\n";
}

void KdeDesktop::key(int code, bool down)
{
    send(QStringLiteral("key %1 %2").arg(code).arg(down ? 1 : 0));
}

void KdeDesktop::clickAt(const QPoint &inWindow, int button)
{
    const QPoint screenPoint = window().content.topLeft() + inWindow;
    send(QStringLiteral("move %1 %2").arg(screenPoint.x()).arg(screenPoint.y()));
    send(QStringLiteral("button %1 1").arg(buttonCode(button)));
    send(QStringLiteral("button %1 0").arg(buttonCode(button)));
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
        // A hand's typing pace: the dialogs complete a name while it is typed and show their
        // list of completions in a popup of its own; a key that came while it opened, on a
        // busy machine, was lost.
        QTest::qWait(100);
    }
}

QImage KdeDesktop::windowPicture()
{
    const Window shown = window();
    if (!offersPictures() || !shown.focused)
        return {};
    QString refused;
    const QImage picture = capture("CaptureActiveWindow", {}, &refused);
    // KWin 6.5's virtual session offers the interface, but cancels every picture.
    if (!refused.isEmpty())
        _offersPictures = false;
    if (_frameInset.isNull() && !picture.isNull()) {
        // Breeze's frame: a border as wide at the sides as below, and the title bar above.
        const int border = (shown.content.width() - picture.width()) / 2;
        _frameInset
            = QMargins(border, shown.content.height() - picture.height() - border, border, border);
    }
    return picture;
}

QImage KdeDesktop::screenPicture()
{
    QString refused;
    return offersPictures() ? capture("CaptureArea", { 0, 0, 1280u, 800u }, &refused) : QImage();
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
    if (!window().focused)
        return false;
    // KWin 6's virtual session gives no pictures: there KWin's word is all there is.
    const QImage picture = windowPicture();
    return !offersPictures() || Picture::of(picture).fieldHasTheKeyboard();
}

QString KdeDesktop::copySelection()
{
    keys({ "ctrl+c" });
    return readClipboard(asUser({}), QProcessEnvironment::systemEnvironment());
}

FileChooserMonitor *KdeDesktop::portal()
{
    return _withPortal ? &_monitor : nullptr;
}

QStringList KdeDesktop::logs() const
{
    return { _kwinLog.fileName(), _sessionBus.log() + QStringLiteral(" (with the portal's)") };
}

QString KdeDesktop::ended() const
{
    QStringList gone;
    if (hasEnded(_kwin))
        gone.append(QStringLiteral("the compositor (kwin_wayland) ended with status %1")
                        .arg(_kwin.exitCode()));
    if (hasEnded(_input))
        gone.append(QStringLiteral("the input (the fake input helper) ended with status %1")
                        .arg(_input.exitCode()));
    if (!_sessionBus.ended().isEmpty())
        gone.append(_sessionBus.ended());
    return gone.join(QLatin1String("; "));
}
