#include "swaydesktop.h"

#include "keysyms.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

void collectViews(const QJsonObject &node, bool floating, QList<Window> &views)
{
    if (node.contains("pid")) {
        const QJsonObject rect = node.value("rect").toObject();
        const QJsonObject inner = node.value("window_rect").toObject();
        Window view;
        view.title = node.value("name").toString();
        view.pid = node.value("pid").toInteger();
        view.content = QRect(rect.value("x").toInt() + inner.value("x").toInt(),
                             rect.value("y").toInt() + inner.value("y").toInt(),
                             inner.value("width").toInt(), inner.value("height").toInt());
        view.focused = node.value("focused").toBool();
        view.native = node.value("shell").toString() == "xdg_shell";
        // sway tells no window's parent, but floats a toplevel that has one over the tiled
        // windows; the program's own is the only one tiled.
        view.parent = floating ? windowTitle : QString();
        views.append(view);
    }
    for (const QJsonValue child : node.value("nodes").toArray())
        collectViews(child.toObject(), floating, views);
    for (const QJsonValue child : node.value("floating_nodes").toArray())
        collectViews(child.toObject(), true, views);
}

} // namespace

SwayDesktop::SwayDesktop() = default;

SwayDesktop::~SwayDesktop()
{
    quit();
    _rfb.abort();
    stopProcess(_vnc);
    stopProcess(_sway);
}

QString SwayDesktop::cannotRunTheProgram() const
{
    // The program runs as the test itself; only the compositor is the desktop's user's.
    return QString();
}

QString SwayDesktop::start()
{
    if (!_user.failure().isEmpty())
        return _user.failure();
    QString failure = _folders.make(&_user, { "portals" });
    if (!failure.isEmpty())
        return failure;
    _clientRuntime = _folders.makeOwn("client-runtime");
    QFile config(_folders.path("sway.config"));
    if (!config.open(QIODevice::WriteOnly))
        return QStringLiteral("No compositor configuration could be written.");
    config.write("output HEADLESS-1 resolution 1280x800\nxwayland disable\n");
    config.close();

    // The compositor: sway, as the desktop's user, with nothing of the test's session.
    keepOutputForTheRecord(_sway, "sway.log");
    startCommand(_sway,
                 _user.command({ "env", "-i", "PATH=" + qEnvironmentVariable("PATH"),
                                 "HOME=" + _folders.home(), "XDG_RUNTIME_DIR=" + _folders.runtime(),
                                 "WLR_BACKENDS=headless", "WLR_RENDERER=pixman",
                                 "WLR_LIBINPUT_NO_DEVICES=1", "sway", "-c", config.fileName() }));
    if (!_sway.waitForStarted(waitMs))
        return QStringLiteral("sway did not start.");
    if (!waitUntil([this] {
            const QDir runtime(_folders.runtime());
            const QStringList wayland = runtime.entryList({ "wayland-*" }, QDir::System);
            const QStringList ipc = runtime.entryList({ "sway-ipc.*" }, QDir::System);
            for (const QString &name : wayland) {
                if (!name.endsWith(".lock"))
                    _waylandSocket = runtime.filePath(name);
            }
            _swaySocket = ipc.isEmpty() ? QString() : runtime.filePath(ipc.constFirst());
            return _sway.state() != QProcess::Running
                || (!_waylandSocket.isEmpty() && !_swaySocket.isEmpty());
        })
        || !ended().isEmpty())
        return QStringLiteral("sway made no Wayland display: %1 (see %2).")
            .arg(ended().isEmpty() ? QStringLiteral("it runs, but no socket came") : ended(),
                 logs().constFirst());

    // The input: wayvnc's keyboard and pointer, worked over its socket.
    const QString vncSocket = _clientRuntime + QStringLiteral("/vnc");
    keepOutputForTheRecord(_vnc, "wayvnc.log");
    _vnc.setProcessEnvironment(clientEnvironment());
    _vnc.start("wayvnc", { "--unix-socket", vncSocket });
    if (!_vnc.waitForStarted(waitMs))
        return QStringLiteral("wayvnc did not start.");
    if (!waitUntil([&] {
            _rfb.connectToServer(vncSocket);
            return _rfb.waitForConnected(500) || _vnc.state() != QProcess::Running;
        })
        || _vnc.state() != QProcess::Running)
        return QStringLiteral("wayvnc did not listen (see %1).").arg(recordPath("wayvnc.log"));
    return greetVnc();
}

QString SwayDesktop::greetVnc()
{
    // RFB 3.8 with no security, shared; the server's greeting and init are read and dropped but
    // for its pixel size.
    const auto read = [this](qint64 size) { return readRfb(size); };
    if (!read(12).startsWith("RFB "))
        return QStringLiteral("wayvnc did not greet.");
    _rfb.write("RFB 003.008\n");
    const QByteArray count = read(1);
    const QByteArray types = count.isEmpty() ? QByteArray() : read(quint8(count.at(0)));
    if (!types.contains('\1'))
        return QStringLiteral("wayvnc asks for a password.");
    _rfb.write(QByteArray(1, '\1'));
    if (read(4) != QByteArray(4, '\0'))
        return QStringLiteral("wayvnc refused the connection.");
    _rfb.write(QByteArray(1, '\1'));
    const QByteArray init = read(24);
    QDataStream nameLength(init.mid(20));
    quint32 length = 0;
    nameLength >> length;
    read(length);
    if (init.size() != 24)
        return QStringLiteral("wayvnc sent no screen.");
    _bytesPerPixel = quint8(init.at(4)) / 8;
    // Pictures in raw pixels only, whose size the harness can tell.
    QByteArray encodings;
    QDataStream out(&encodings, QIODevice::WriteOnly);
    out << quint8(2) << quint8(0) << quint16(1) << qint32(0);
    _rfb.write(encodings);
    _rfb.flush();
    return QString();
}

QByteArray SwayDesktop::readRfb(qint64 size)
{
    QByteArray data;
    while (data.size() < size && (_rfb.bytesAvailable() > 0 || _rfb.waitForReadyRead(waitMs)))
        data += _rfb.read(size - data.size());
    return data;
}

bool SwayDesktop::vncHasTakenAllSent()
{
    // wayvnc handles a client's messages in order: its answer to a picture of one pixel, asked
    // for after the input, comes once it has passed the input on.
    QByteArray request;
    QDataStream out(&request, QIODevice::WriteOnly);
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
            QDataStream length(readRfb(7).mid(3));
            quint32 size = 0;
            length >> size;
            readRfb(size);
            continue;
        }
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
            const qint64 bytes = qint64(width) * height * _bytesPerPixel;
            if (readRfb(bytes).size() != bytes)
                return false;
        }
        return true;
    }
}

QProcessEnvironment SwayDesktop::clientEnvironment() const
{
    QProcessEnvironment environment = environmentWithoutSession();
    environment.insert("WAYLAND_DISPLAY", _waylandSocket);
    environment.insert("XDG_RUNTIME_DIR", _clientRuntime);
    environment.insert("HOME", _folders.home());
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + _clientRuntime + "/no-bus");
    return environment;
}

bool SwayDesktop::launch(DialogKind kind, const QStringList &arguments,
                         const QStringList &extraEnvironment)
{
    if (kind == DialogKind::Gnome || kind == DialogKind::Kde) {
        qWarning("sway shows no GNOME or KDE dialog, only GTK's and Qt's");
        return false;
    }
    QProcessEnvironment environment = clientEnvironment();
    environment.insert("XDG_CURRENT_DESKTOP", kind == DialogKind::Gtk ? "GNOME" : "sway");
    for (const QString &assignment : extraEnvironment)
        environment.insert(assignment.section('=', 0, 0), assignment.section('=', 1));
    const QString failure
        = startPortalSession(kind, _clientRuntime, _folders.path("portals"), environment, _portal);
    if (!failure.isEmpty()) {
        qWarning("%s", qPrintable(failure));
        return false;
    }
    if (!startProgram(QStringList { QStringLiteral(BRENVO_PAKBON_BINARY) } + arguments,
                      environment))
        return false;
    // The button is found where two pictures in a row agree; a new window gives its field the
    // keyboard.
    return waitUntil([this] { return window().pid != 0 && readLayout(); }, firstWindowMs)
        && waitUntil([this] { return fieldHasTheKeyboard(); });
}

void SwayDesktop::quit()
{
    killProgram();
    _portal.reset();
}

QString SwayDesktop::sway(const QStringList &arguments)
{
    QProcess process;
    process.start("swaymsg", QStringList { "-s", _swaySocket } + arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QList<Window> SwayDesktop::views()
{
    QList<Window> found;
    collectViews(QJsonDocument::fromJson(sway({ "-t", "get_tree" }).toUtf8()).object(), false,
                 found);
    return found;
}

Window SwayDesktop::window()
{
    const QList<Window> all = views();
    for (const Window &view : all) {
        if (programId() != 0 && view.pid == programId() && view.title != dialogTitle)
            return view;
    }
    return {};
}

QList<Window> SwayDesktop::dialogs()
{
    return dialogsAmong(views());
}

QImage SwayDesktop::picture(const QRect &area)
{
    if (area.isEmpty())
        return {};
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

QImage SwayDesktop::windowPicture()
{
    return picture(window().content);
}

QImage SwayDesktop::screenPicture()
{
    return picture(QRect(0, 0, 1280, 800));
}

void SwayDesktop::pointer(const QPoint &screenPoint, quint8 buttons)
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

void SwayDesktop::movePointerAway()
{
    // The compositor draws the pointer into the picture: out of the window's content with it.
    const QRect content = window().content;
    pointer(QPoint(content.center().x(), qMax(0, content.top() - 4)), 0);
}

void SwayDesktop::key(quint32 keysym, bool down)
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

void SwayDesktop::clickAt(const QPoint &inWindow, int button)
{
    const QPoint screenPoint = window().content.topLeft() + inWindow;
    pointer(screenPoint, 0);
    // A hand's pace before the press: sway 1.10 gives a press that follows the move at once to
    // where the pointer was, and nothing it answers tells when it has moved on.
    QTest::qWait(100);
    pointer(screenPoint, quint8(1 << (button - 1)));
    pointer(screenPoint, 0);
}

void SwayDesktop::keys(const QStringList &chords)
{
    pressChords(chords, [this](const QString &name, bool down) { key(keysymOf(name), down); });
}

void SwayDesktop::type(const QString &text)
{
    typeByKeysym(text, [this](quint32 keysym, bool down) { key(keysym, down); });
}

QString SwayDesktop::copySelection()
{
    keys({ "ctrl+c" });
    return readClipboard({}, clientEnvironment());
}

void SwayDesktop::focusDialog()
{
    sway({ QStringLiteral("[title=\"^%1$\"] focus").arg(dialogTitle) });
}

bool SwayDesktop::moveDialogAside()
{
    sway({ QStringLiteral("[title=\"^%1$\"] resize set 560 420, move position 0 0")
               .arg(dialogTitle) });
    const QPoint button = window().content.topLeft() + layout().buttonCentre();
    return waitUntil([&] { return !dialogs().value(0).content.contains(button); });
}

FileChooserMonitor *SwayDesktop::portal()
{
    return _portal ? &_portal->monitor() : nullptr;
}

QStringList SwayDesktop::logs() const
{
    QStringList kept { recordPath(QStringLiteral("sway.log")),
                       recordPath(QStringLiteral("wayvnc.log")) };
    if (QFile::exists(recordPath(QStringLiteral("portal.log"))))
        kept.append(recordPath(QStringLiteral("portal.log")));
    return kept;
}

QString SwayDesktop::ended() const
{
    QStringList gone;
    if (hasEnded(_sway))
        gone.append(
            QStringLiteral("the compositor (sway) ended with status %1").arg(_sway.exitCode()));
    if (hasEnded(_vnc))
        gone.append(QStringLiteral("the input (wayvnc) ended with status %1").arg(_vnc.exitCode()));
    if (_portal && !_portal->ended().isEmpty())
        gone.append(_portal->ended() + QStringLiteral(", and the portal with it"));
    return gone.join(QLatin1String("; "));
}
