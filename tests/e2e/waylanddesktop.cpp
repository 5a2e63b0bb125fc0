/*
 * Runs a compositor without a screen and a VNC server on it, and works a program there as a user
 * would. start() has to succeed before launch(), since it finds the sockets that the clients and
 * swaymsg are given. Input goes out as RFB messages over one connection, each followed by a small
 * picture request whose answer tells that the input was handled. What the screen shows comes back
 * by other ways: the window tree from swaymsg and pictures from grim.
 */
#include "waylanddesktop.h"

#include "keysyms.h"
#include "portalsession.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <pwd.h>
#include <unistd.h>

#include <utility>

namespace {

// Who runs the compositor: any unprivileged account the system has.
constexpr const char *swayUser = "nobody";

// Walks the tree depth first and takes the nodes that carry a pid. `floating` is handed down, so
// whatever lies inside a floating container counts as floating too.
void collectViews(const QJsonObject &node, bool floating, QList<WaylandView> &views)
{
    if (node.contains("pid")) {
        const QJsonObject rect = node.value("rect").toObject();
        const QJsonObject inner = node.value("window_rect").toObject();
        // window_rect is relative to rect, so the two are added: a rect at x 100 with an inner x
        // of 2 puts the content at 102. The size is the inner one, which leaves the borders out.
        views.append({ node.value("name").toString(), node.value("pid").toInteger(),
                       QRect(rect.value("x").toInt() + inner.value("x").toInt(),
                             rect.value("y").toInt() + inner.value("y").toInt(),
                             inner.value("width").toInt(), inner.value("height").toInt()),
                       floating, node.value("shell").toString() == "xdg_shell",
                       node.value("focused").toBool() });
    }
    for (const QJsonValue child : node.value("nodes").toArray())
        collectViews(child.toObject(), floating, views);
    for (const QJsonValue child : node.value("floating_nodes").toArray())
        collectViews(child.toObject(), true, views);
}

} // namespace

WaylandDesktop::WaylandDesktop() = default;

// Takes things down in the reverse of the order they were started, so the compositor goes last and
// no client loses its display while it still runs.
WaylandDesktop::~WaylandDesktop()
{
    quit();
    _rfb.abort();
    stopProcess(_vnc);
    stopProcess(_sway);
}

// Returns an empty string on success, otherwise a message for the step that failed. What already
// runs by then is left to the destructor.
QString WaylandDesktop::start()
{
    if (!_swayRuntime.isValid() || !_runtime.isValid() || !_home.isValid())
        return QStringLiteral("No runtime folders could be made.");
    // Root (as on CI) hands the compositor to an unprivileged user; anyone else runs it as is.
    QStringList command { "sway" };
    if (geteuid() == 0) {
        const passwd *user = getpwnam(swayUser);
        if (!user)
            return QStringLiteral("There is no user '%1' to run the compositor.").arg(swayUser);
        // sway makes its sockets in this folder, which QTemporaryDir opens to its owner only. Root
        // can still write the configuration into it afterwards.
        if (chown(QFile::encodeName(_swayRuntime.path()).constData(), user->pw_uid, user->pw_gid)
            != 0)
            return QStringLiteral("The compositor's runtime folder cannot be handed to its user.");
        // setpriv turns into sway rather than starting it as a child, so stopping _sway stops the
        // compositor itself.
        command = QStringList { "setpriv",
                                "--reuid",
                                QString::number(user->pw_uid),
                                "--regid",
                                QString::number(user->pw_gid),
                                "--clear-groups",
                                "sway" };
    }
    QFile config(_swayRuntime.filePath("config"));
    if (!config.open(QIODevice::WriteOnly))
        return QStringLiteral("No compositor configuration could be written.");
    // recordScreen() counts on this size.
    config.write("output HEADLESS-1 resolution 1280x800\nxwayland disable\n");
    config.close();

    // Built up from nothing, so that no display or session of the harness's own surroundings
    // reaches sway.
    QProcessEnvironment swayEnvironment;
    swayEnvironment.insert("PATH", qEnvironmentVariable("PATH"));
    swayEnvironment.insert("HOME", _swayRuntime.path());
    swayEnvironment.insert("XDG_RUNTIME_DIR", _swayRuntime.path());
    // No screen, no graphics card and no input devices are needed with these three.
    swayEnvironment.insert("WLR_BACKENDS", "headless");
    swayEnvironment.insert("WLR_RENDERER", "pixman");
    swayEnvironment.insert("WLR_LIBINPUT_NO_DEVICES", "1");
    _sway.setProcessEnvironment(swayEnvironment);
    _sway.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Taken first: the order in which a call's arguments are made is the compiler's.
    const QString program = command.takeFirst();
    _sway.start(program, command + QStringList { "-c", config.fileName() });
    if (!_sway.waitForStarted(waitMs))
        return QStringLiteral("sway did not start.");
    // sway chooses its socket names itself, so they are looked for until both are there.
    // QDir::System is the filter that lists sockets. Beside "wayland-1" there can be a
    // "wayland-1.lock", which is no socket to connect to.
    if (!waitUntil([this] {
            const QDir runtime(_swayRuntime.path());
            const QStringList wayland = runtime.entryList({ "wayland-*" }, QDir::System);
            const QStringList ipc = runtime.entryList({ "sway-ipc.*" }, QDir::System);
            for (const QString &name : wayland) {
                if (!name.endsWith(".lock"))
                    _waylandSocket = runtime.filePath(name);
            }
            _swaySocket = ipc.isEmpty() ? QString() : runtime.filePath(ipc.constFirst());
            return !_waylandSocket.isEmpty() && !_swaySocket.isEmpty();
        }))
        return QStringLiteral("sway made no Wayland display.");

    const QString vncSocket = _runtime.filePath("vnc");
    _vnc.setProcessEnvironment(clientEnvironment());
    _vnc.start("wayvnc", { "--unix-socket", vncSocket });
    if (!_vnc.waitForStarted(waitMs))
        return QStringLiteral("wayvnc did not start.");
    // A started process need not be listening yet, so the connection is tried again until one
    // holds.
    if (!waitUntil([&] {
            _rfb.connectToServer(vncSocket);
            return _rfb.waitForConnected(500);
        }))
        return QStringLiteral("wayvnc did not listen.");

    // RFB 3.8 with no security, shared; the server's greeting and init are read and dropped but
    // for its pixel size.
    const auto read = [this](qint64 size) { return readRfb(size); };
    if (!read(12).startsWith("RFB "))
        return QStringLiteral("wayvnc did not greet.");
    _rfb.write("RFB 003.008\n");
    // A count comes first, then one byte for each security type: 2, 1, 2 offers the types 1 and 2.
    // Type 1 is the one without authentication. A count of zero leaves `types` empty and ends in
    // the message below.
    const QByteArray count = read(1);
    const QByteArray types = count.isEmpty() ? QByteArray() : read(quint8(count.at(0)));
    if (!types.contains('\1'))
        return QStringLiteral("wayvnc asks for a password.");
    _rfb.write(QByteArray(1, '\1'));
    // A read that ran out of time is shorter than four bytes, so it counts as a refusal too.
    if (read(4) != QByteArray(4, '\0'))
        return QStringLiteral("wayvnc refused the connection.");
    _rfb.write(QByteArray(1, '\1'));
    // Width and height take 4 bytes, the pixel format 16 and the length of the name 4. The name is
    // read off so that the next byte in the stream starts a message. A short init gives a length
    // of 0, and the size check then reports it.
    const QByteArray init = read(24);
    QDataStream nameLength(init.mid(20));
    quint32 length = 0;
    nameLength >> length;
    read(length);
    if (init.size() != 24)
        return QStringLiteral("wayvnc sent no screen.");
    // The pixel format's first byte is the bits per pixel: 32 gives 4 bytes.
    _bytesPerPixel = quint8(init.at(4)) / 8;
    // Pictures in raw pixels only, whose size the harness can tell.
    QByteArray encodings;
    QDataStream out(&encodings, QIODevice::WriteOnly);
    // SetEncodings with one entry, 0 for raw. QDataStream writes big-endian by default, as RFB
    // wants it.
    out << quint8(2) << quint8(0) << quint16(1) << qint32(0);
    _rfb.write(encodings);
    _rfb.flush();
    return QString();
}

// Gathers `size` bytes however they are split on arrival. It returns fewer once nothing has come
// for waitMs or the connection has ended, so callers tell failure by the size.
QByteArray WaylandDesktop::readRfb(qint64 size)
{
    QByteArray data;
    while (data.size() < size && (_rfb.bytesAvailable() > 0 || _rfb.waitForReadyRead(waitMs)))
        data += _rfb.read(size - data.size());
    return data;
}

// True leaves the stream at the start of a message, which the next call relies on.
bool WaylandDesktop::vncHasTakenAllSent()
{
    // wayvnc handles a client's messages in order: its answer to a picture of one pixel, asked
    // for after the input, comes once it has passed the input on.
    QByteArray request;
    QDataStream out(&request, QIODevice::WriteOnly);
    // The second byte, 0, asks for the pixels even if nothing has changed. An incremental request
    // could stay unanswered on a still screen.
    out << quint8(3) << quint8(0) << quint16(0) << quint16(0) << quint16(1) << quint16(1);
    _rfb.write(request);
    _rfb.flush();
    // Until the picture: the bell and the clipboard it may send before are read past.
    for (;;) {
        const QByteArray type = readRfb(1);
        if (type.isEmpty())
            return false;
        if (type.at(0) == 2)
            continue;
        if (type.at(0) == 3) {
            // Three bytes of padding come before the length of the clipboard's text.
            QDataStream length(readRfb(7).mid(3));
            quint32 size = 0;
            length >> size;
            readRfb(size);
            continue;
        }
        // The length of another kind of message is not known here, so the start of the one after
        // it could not be found.
        if (type.at(0) != 0)
            return false;
        QDataStream header(readRfb(3).mid(1));
        quint16 rectangles = 0;
        header >> rectangles;
        for (quint16 i = 0; i < rectangles; ++i) {
            QDataStream rectangle(readRfb(12));
            quint16 x = 0, y = 0, width = 0, height = 0;
            qint32 encoding = -1;
            rectangle >> x >> y >> width >> height >> encoding;
            if (encoding != 0)
                return false;
            // Counted from the rectangle that came, not from the one asked for, and in 64 bits: 1
            // x 1 at 4 bytes is 4, 1280 x 800 is 4096000.
            const qint64 bytes = qint64(width) * height * _bytesPerPixel;
            if (readRfb(bytes).size() != bytes)
                return false;
        }
        return true;
    }
}

QProcessEnvironment WaylandDesktop::clientEnvironment() const
{
    QProcessEnvironment environment = environmentWithoutSession();
    // A full path, which libwayland takes as it is, so XDG_RUNTIME_DIR can be a folder other than
    // the compositor's.
    environment.insert("WAYLAND_DISPLAY", _waylandSocket);
    environment.insert("XDG_RUNTIME_DIR", _runtime.path());
    environment.insert("HOME", _home.path());
    return environment;
}

bool WaylandDesktop::launch(DialogKind kind)
{
    QProcessEnvironment environment = clientEnvironment();
    environment.insert("XDG_CURRENT_DESKTOP", kind == DialogKind::Gtk ? "GNOME" : "sway");
    // The portal session comes up before the program and shares its environment.
    if (!startPortalSession(kind, environment, _portal))
        return false;
    if (!startProgram(QStringLiteral(BRENVO_PAKBON_BINARY), {}, environment))
        return false;
    // A listed window may not have drawn anything yet, so its button has to be seen as well.
    if (waitUntil([this] { return window().pid != 0 && buttonCentre() != QPoint(); }))
        return true;
    const WaylandView shown = window();
    qWarning("The program's window was %s; the program %s and wrote: %s",
             shown.pid == 0 ? "not listed"
                            : "listed, but no two pictures in a row showed its button",
             program()->state() == QProcess::Running ? "runs" : "has ended",
             qPrintable(errors().right(2000)));
    recordScreen(QStringLiteral("no window"));
    return false;
}

// The program ends before the portal session it may still be using.
void WaylandDesktop::quit()
{
    killProgram();
    _portal.reset();
}

// Returns what swaymsg printed. One that hangs is killed after ten seconds, and the second wait
// lets it end before its QProcess goes out of scope.
QString WaylandDesktop::sway(const QStringList &arguments)
{
    QProcess process;
    process.start("swaymsg", QStringList { "-s", _swaySocket } + arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Asks the compositor anew on each call. Output that is not JSON parses to an empty object and
// gives an empty list.
QList<WaylandView> WaylandDesktop::views()
{
    QList<WaylandView> found;
    collectViews(QJsonDocument::fromJson(sway({ "-t", "get_tree" }).toUtf8()).object(), false,
                 found);
    return found;
}

// The title is checked besides the pid because a dialog can belong to the program's own process.
// Where nothing matches, the view returned has pid 0, which launch() looks for.
WaylandView WaylandDesktop::window()
{
    const QList<WaylandView> all = views();
    for (const WaylandView &view : all) {
        if (program() && view.pid == program()->processId() && view.title != dialogTitle)
            return view;
    }
    return {};
}

// Goes by the title alone, whichever process shows the dialog.
QList<WaylandView> WaylandDesktop::dialogs()
{
    QList<WaylandView> found;
    const QList<WaylandView> all = views();
    for (const WaylandView &view : all) {
        if (view.title == dialogTitle)
            found.append(view);
    }
    return found;
}

// `area` is in screen pixels and reaches grim as, say, "10,20 300x200"; "-" sends the picture to
// standard output. If grim fails, the image is null.
QImage WaylandDesktop::screenshot(const QRect &area)
{
    QProcess process;
    process.setProcessEnvironment(clientEnvironment());
    process.start("grim",
                  { "-g",
                    QStringLiteral("%1,%2 %3x%4")
                        .arg(area.x())
                        .arg(area.y())
                        .arg(area.width())
                        .arg(area.height()),
                    "-" });
    process.waitForFinished(10000);
    return QImage::fromData(process.readAllStandardOutput(), "PNG");
}

// `buttons` is a mask of those held down: 1 for the left one, 0 for none. The coordinates go out
// unsigned, so they must not be negative.
void WaylandDesktop::pointer(const QPoint &screenPoint, quint8 buttons)
{
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << quint8(5) << buttons << quint16(screenPoint.x()) << quint16(screenPoint.y());
    _rfb.write(message);
    _rfb.flush();
    // The virtual pointer answers nothing; wayvnc does, once it has passed the step on. A press
    // sent with the move that brings the pointer to it goes missing otherwise.
    if (!vncHasTakenAllSent())
        qWarning("wayvnc did not answer after a pointer step");
}

// A press and its release are two calls, so a typed character takes at least 60 ms.
void WaylandDesktop::key(quint32 keysym, bool down)
{
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << quint8(4) << quint8(down ? 1 : 0) << quint16(0) << keysym;
    _rfb.write(message);
    _rfb.flush();
    // The virtual keyboard answers nothing; wayvnc does, once it has passed the key on.
    if (!vncHasTakenAllSent())
        qWarning("wayvnc did not answer after a key");
    // Then a typing pace, as xdotool keeps on X11: GTK's location field completes a name while
    // it is typed and, typed faster, loses letters.
    QTest::qWait(30);
}

void WaylandDesktop::clickAt(const QPoint &screenPoint)
{
    pointer(screenPoint, 0);
    // A hand's pace before the press: sway 1.10 gives a press that follows the move at once to
    // where the pointer was, and nothing it answers tells when it has moved on.
    QTest::qWait(100);
    pointer(screenPoint, 1);
    // The release is at the same point, so the press does not become a drag.
    pointer(screenPoint, 0);
}

void WaylandDesktop::keys(const QStringList &chords)
{
    pressChords(chords, [this](const QString &name, bool down) { key(keysymOf(name), down); });
}

// Capitals go out as keysyms of their own, with no Shift pressed around them.
void WaylandDesktop::type(const QString &text)
{
    for (const QChar c : text) {
        key(keysymOf(c), true);
        key(keysymOf(c), false);
    }
}

QPoint WaylandDesktop::buttonInPicture()
{
    const QRect surface = window().surface;
    if (surface.isEmpty())
        return {};
    const Picture picture = Picture::of(screenshot(surface));
    const QPoint button = picture.buttonCentre();
    // A window without its app bar is not taken as drawn, even if something like the button was
    // found.
    if (picture.appBarBottom == 0 || button.isNull())
        return {};
    // The picture starts at the content's corner: a button at (30, 20) in a surface at (100, 50)
    // is at (130, 70) on the screen.
    return surface.topLeft() + button;
}

QPoint WaylandDesktop::buttonCentre()
{
    const QRect surface = window().surface;
    if (surface.isEmpty())
        return {};
    // The compositor draws the pointer into the picture: out of the window's content with it,
    // and a picture taken before it is drawn away is told by the next one.
    pointer(QPoint(surface.center().x(), qMax(0, surface.top() - 4)), 0);
    QPoint button = buttonInPicture();
    QPoint previous;
    waitUntil([&] {
        // The last find moves to `previous` and a new picture is taken, so each picture is
        // compared with the one just before it.
        previous = std::exchange(button, buttonInPicture());
        return !button.isNull() && button == previous;
    });
    // When time runs out, the last two finds can still differ, and neither is then returned.
    return button == previous ? button : QPoint();
}

void WaylandDesktop::recordScreen(const QString &failure)
{
    // One arg() call fills both places, so a percent sign in the data tag is not read as another
    // place.
    saveForTheRecord(screenshot(QRect(0, 0, 1280, 800)),
                     QStringLiteral("%1 %2 on Wayland").arg(QTest::currentDataTag(), failure));
}

bool WaylandDesktop::dialogShown()
{
    return !dialogs().isEmpty();
}

bool WaylandDesktop::dialogHasTheKeyboard()
{
    const QList<WaylandView> shown = dialogs();
    return !shown.isEmpty() && shown.constFirst().focused;
}

// Success means that the dialog has the keyboard, not just that it shows: keys sent sooner could
// go to the program's window.
bool WaylandDesktop::openDialog()
{
    const QPoint button = buttonCentre();
    if (button.isNull()) {
        recordScreen(QStringLiteral("no button"));
        return false;
    }
    clickAt(button);
    if (waitUntil([this] { return dialogHasTheKeyboard(); }))
        return true;
    // The count tells a dialog that never came from one that came without the keyboard.
    recordScreen(QStringLiteral("no dialog with the keyboard (%1 shown)").arg(dialogs().size()));
    return false;
}

bool WaylandDesktop::waitForDialogToClose()
{
    if (waitUntil([this] { return dialogs().isEmpty(); }))
        return true;
    recordScreen(QStringLiteral("still open"));
    return false;
}
