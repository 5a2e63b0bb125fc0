#include "x11desktop.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

// A selected row of a file list: a blue band with white text in Qt's dialog, a grey one with
// dark text in GTK's.
enum class Band { None, Blue, Grey };

Band bandOf(const QColor &c)
{
    if (c.blue() > 170 && c.red() < 90 && c.green() > 100 && c.green() < 175)
        return Band::Blue;
    if (c.red() == c.green() && c.green() == c.blue() && c.red() >= 225 && c.red() <= 240)
        return Band::Grey;
    return Band::None;
}

bool isText(Band band, const QColor &c)
{
    if (band == Band::Blue)
        return c.red() > 220 && c.green() > 220 && c.blue() > 220;
    return qMax(c.red(), qMax(c.green(), c.blue())) < 120;
}

// The rows selected in the file list of a dialog's picture, counted as the lines of text at the
// bands' right end (the last column, a date), one line a row however a name breaks. A band
// spans most of the dialog but not its left edge, unlike a selected place, the path bar's
// buttons or the grey bar below the list.
int selectedRows(const QImage &image)
{
    int rows = 0;
    bool inLine = false;
    for (int y = 0; y < image.height(); ++y) {
        int count[3] = { 0, 0, 0 };
        int left[3] = { image.width(), image.width(), image.width() };
        int right[3] = { -1, -1, -1 };
        for (int x = 0; x < image.width(); ++x) {
            const int band = int(bandOf(image.pixelColor(x, y)));
            ++count[band];
            left[band] = qMin(left[band], x);
            right[band] = x;
        }
        const Band band
            = count[int(Band::Blue)] >= count[int(Band::Grey)] ? Band::Blue : Band::Grey;
        const int at = int(band);
        const bool wide = count[at] > 250 && right[at] - left[at] > image.width() / 2
            && bandOf(image.pixelColor(4, y)) != band;
        bool text = false;
        for (int x = right[at] - 110; wide && x <= right[at] && !text; ++x)
            text = isText(band, image.pixelColor(x, y));
        rows += text && !inLine ? 1 : 0;
        inLine = text;
    }
    return rows;
}

// Whether Qt's dialog rings its name field as focused: the focused field's frame is a blue line
// with the field's light inside beside it, and of the dialog's controls only that field stands in
// its lowest fifth, left of the buttons.
bool nameFieldRinged(const QImage &dialog)
{
    for (int x = 0; x + 4 < dialog.width() * 3 / 5; ++x) {
        int run = 0;
        for (int y = dialog.height() * 4 / 5; y < dialog.height(); ++y) {
            const QColor frame = dialog.pixelColor(x, y);
            const bool ringed
                = frame.blue() - frame.red() > 80 && dialog.pixelColor(x + 4, y).red() > 200;
            run = ringed ? run + 1 : 0;
            if (run >= 12)
                return true;
        }
    }
    return false;
}

// The value of one property in what xprop printed: the quoted string, or what follows " = ".
QString propertyValue(const QString &printed, const QString &name)
{
    for (const QString &line : printed.split(QLatin1Char('\n'))) {
        if (!line.startsWith(name + QLatin1Char('(')) && !line.startsWith(name + QLatin1Char(':')))
            continue;
        const QString value = line.section(QLatin1String(" = "), 1);
        if (value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            return value.mid(1, value.size() - 2);
        return value.isEmpty() ? line.section(QLatin1Char(':'), 1).trimmed() : value;
    }
    return QString();
}

QString hex(const QString &decimalWindow)
{
    return QStringLiteral("0x") + QString::number(decimalWindow.toULongLong(), 16);
}

} // namespace

void addDialogRows()
{
    QTest::addColumn<DialogKind>("kind");
    QTest::newRow("GTK dialog (GNOME)") << DialogKind::Gtk;
    QTest::newRow("Qt's own dialog") << DialogKind::Qt;
}

X11Desktop::X11Desktop() = default;

X11Desktop::~X11Desktop()
{
    quit();
    stopProcess(_accessibilityBus);
    stopProcess(_windowManager);
    stopProcess(_xvfb);
}

QString X11Desktop::start()
{
    const QString failure = _folders.make(nullptr, { "portals" });
    if (!failure.isEmpty())
        return failure;
    // The display picks a number no other server holds and says it; its own messages go to
    // the record, as standard output carries the number. It never resets: an X server resets
    // when its last client leaves, and refuses whoever connects meanwhile, as openbox did while
    // a helper that had asked whether it had taken over left.
    _xvfb.setStandardErrorFile(recordPath(QStringLiteral("xvfb.log")));
    _xvfb.start(
        "Xvfb",
        { "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset" });
    if (!_xvfb.waitForStarted(waitMs))
        return QStringLiteral("Xvfb did not start.");
    if (!waitUntil([this] { return _xvfb.canReadLine() || _xvfb.state() != QProcess::Running; })
        || !_xvfb.canReadLine())
        return QStringLiteral("Xvfb did not name its display (%1).").arg(recordPath("xvfb.log"));
    const QString display = QLatin1Char(':') + QString::fromLatin1(_xvfb.readLine()).trimmed();

    _x11 = environmentWithoutSession();
    _x11.insert("DISPLAY", display);
    _x11.insert("HOME", _folders.home());
    _x11.insert("XDG_RUNTIME_DIR", _folders.runtime());
    // No session bus unless the desktop starts one: none that a library would find or start.
    _x11.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + _folders.runtime() + "/no-bus");

    // Without a window manager focus follows the pointer and dialogs miss the keys. Openbox
    // writes its messages to a log in its home, the desktop's own.
    _windowManager.setProcessEnvironment(_x11);
    _windowManager.start("openbox", { "--sm-disable" });
    if (!_windowManager.waitForStarted(waitMs))
        return QStringLiteral("The window manager did not start.");
    // Openbox names its check window before it takes requests, and a window mapped in between
    // was never managed nor shown; the work area comes once it has taken over the screen.
    const auto tookOver = [this] {
        return tool("xprop", { "-root", "_NET_WORKAREA" }).contains(QLatin1String(" = "));
    };
    waitUntil([&] { return _windowManager.state() != QProcess::Running || tookOver(); });
    if (_windowManager.state() == QProcess::Running && tookOver())
        return QString();
    QFile log(logs().constFirst());
    const QByteArray logged = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    return QStringLiteral("The window manager did not take over the display (%1): %2")
        .arg(_windowManager.state() == QProcess::Running
                 ? QStringLiteral("running")
                 : QStringLiteral("exited with %1").arg(_windowManager.exitCode()),
             QString::fromLocal8Bit(_windowManager.readAllStandardError() + logged).trimmed());
}

QString X11Desktop::startAccessibility()
{
    const QString failure = _sessionBus.start(
        "session", _folders.runtime() + "/bus", "session-bus.log",
        [this](const QStringList &command) {
            return QStringList { "env", "-i" } + _x11.toStringList() + command;
        },
        false);
    if (!failure.isEmpty())
        return failure;
    _x11.insert("DBUS_SESSION_BUS_ADDRESS", _sessionBus.address());
    _x11.remove("NO_AT_BRIDGE");
    keepOutputForTheRecord(_accessibilityBus, "accessibility-bus.log");
    _accessibilityBus.setProcessEnvironment(_x11);
    _accessibilityBus.start("/usr/libexec/at-spi-bus-launcher", { "--launch-immediately" });
    if (!_accessibilityBus.waitForStarted(waitMs))
        return QStringLiteral("The accessibility bus did not start.");
    return QString();
}

bool X11Desktop::launch(DialogKind kind, const QStringList &arguments,
                        const QStringList &environment)
{
    return launchCommand(kind, QStringList { QStringLiteral(BRENVO_PAKBON_BINARY) } + arguments,
                         environment);
}

bool X11Desktop::launchRedirected(DialogKind kind, const QString &redirections)
{
    // The shell sets the streams up and becomes the program.
    return launchCommand(kind,
                         { "/bin/sh", "-c", QLatin1String("exec \"$0\" ") + redirections,
                           QStringLiteral(BRENVO_PAKBON_BINARY) },
                         {});
}

bool X11Desktop::launchCommand(DialogKind kind, const QStringList &command,
                               const QStringList &extraEnvironment)
{
    if (kind == DialogKind::Gnome || kind == DialogKind::Kde) {
        qWarning("X11 shows no GNOME or KDE dialog, only GTK's and Qt's");
        return false;
    }
    QProcessEnvironment environment = _x11;
    if (kind == DialogKind::Gtk)
        environment.insert("XDG_CURRENT_DESKTOP", "GNOME");
    for (const QString &assignment : extraEnvironment)
        environment.insert(assignment.section('=', 0, 0), assignment.section('=', 1));
    const QString failure = startPortalSession(kind, _folders.runtime(), _folders.path("portals"),
                                               environment, _portal);
    if (!failure.isEmpty()) {
        qWarning("%s", qPrintable(failure));
        return false;
    }

    if (!startProgram(command, environment)) {
        qWarning("The program did not start: %s", qPrintable(program()->errorString()));
        return false;
    }
    // The window as first found: asked again a moment later, the list can be empty.
    if (!waitUntil(
            [this] {
                _window = tool("xdotool",
                               { "search", "--onlyvisible", "--pid", QString::number(programId()) })
                              .section(QLatin1Char('\n'), 0, 0);
                return !_window.isEmpty() || program()->state() == QProcess::NotRunning;
            },
            firstWindowMs)
        || _window.isEmpty()) {
        const QString state = program()->state() == QProcess::NotRunning
            ? QStringLiteral("it ended with status %1").arg(program()->exitCode())
            : QStringLiteral("though it runs");
        qWarning("The program showed no window in %d s, %s.", firstWindowMs / 1000,
                 qPrintable(state));
        return false;
    }
    if (!focus(_window)) {
        qWarning("The window manager did not give the program's window the keyboard.");
        return false;
    }
    // Where the field and button stand, read before a hover tint or tooltip can change the
    // picture.
    if (!readLayout()) {
        qWarning("The program's window showed, but no two pictures in a row showed its field and "
                 "button.");
        return false;
    }
    // A new window gives its field the keyboard.
    if (!waitUntil([this] { return fieldHasTheKeyboard(); })) {
        qWarning("The program's window showed, but its field never showed that it has the "
                 "keyboard.");
        return false;
    }
    return true;
}

void X11Desktop::quit()
{
    killProgram();
    _portal.reset();
}

QString X11Desktop::tool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessEnvironment(_x11);
    process.start(program, arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        qWarning("%s did not finish", qPrintable(program));
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool X11Desktop::focus(const QString &window)
{
    // A request that comes while the window manager hands on the focus of a window just gone can
    // be overtaken, so it is made again until the window has the focus.
    return waitUntil([&] {
        if (tool("xdotool", { "getwindowfocus" }) == window)
            return true;
        tool("xdotool", { "windowactivate", window });
        return false;
    });
}

void X11Desktop::keys(const QStringList &names)
{
    tool("xdotool", QStringList { "key", "--delay", "60" } + names);
}

void X11Desktop::type(const QString &text)
{
    tool("xdotool", { "type", "--delay", "40", text });
}

void X11Desktop::movePointerAway()
{
    tool("xdotool", { "mousemove", "0", "0" });
}

void X11Desktop::clickAt(const QPoint &inWindow, int button)
{
    // Right after a dialog has gone the window manager may still be handing the focus back,
    // and a click then is lost.
    if (dialogIds().isEmpty())
        focus(_window);
    tool("xdotool",
         { "mousemove", "--window", _window, QString::number(inWindow.x()),
           QString::number(inWindow.y()), "click", QString::number(button) });
}

void X11Desktop::multiClickAt(const QPoint &inWindow, int times)
{
    tool("xdotool",
         { "mousemove", "--window", _window, QString::number(inWindow.x()),
           QString::number(inWindow.y()), "click", "--repeat", QString::number(times), "--delay",
           "80", "1" });
}

QString X11Desktop::primarySelection()
{
    return selection("primary");
}

void X11Desktop::setPrimarySelection(const QString &text)
{
    offer("primary", text);
}

QString X11Desktop::clipboard()
{
    return selection("clipboard");
}

QString X11Desktop::selection(const QString &name)
{
    // As it is, spaces at either end too.
    QProcess process;
    process.setProcessEnvironment(_x11);
    process.start("xclip", { "-o", "-selection", name });
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

void X11Desktop::offer(const QString &selection, const QString &text)
{
    // xclip keeps serving the selection from the background until another program takes it.
    QProcess process;
    process.setProcessEnvironment(_x11);
    process.start("xclip", { "-i", "-selection", selection });
    process.write(text.toUtf8());
    process.closeWriteChannel();
    process.waitForFinished(10000);
    // It claims the selection on its way to the background, and the server may have that
    // claim only after the command has returned: a paste before would take the old owner's.
    if (!waitUntil([&] { return this->selection(selection) == text; }))
        qWarning("xclip did not come to hold the %s selection", qPrintable(selection));
}

QString X11Desktop::copySelection()
{
    // A mark of the harness's own in the clipboard first, so the copy is seen to have happened.
    const QString mark = QStringLiteral("(not copied)");
    offer("clipboard", mark);
    keys({ "ctrl+c" });
    QString copied;
    waitUntil([&] { return (copied = clipboard()) != mark; });
    return copied == mark ? QString() : copied;
}

QStringList X11Desktop::dialogIds()
{
    QStringList windows
        = tool("xdotool", { "search", "--onlyvisible", "--pid", QString::number(programId()) })
              .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    windows.removeAll(_window);
    const QStringList titled
        = tool("xdotool", { "search", "--onlyvisible", "--name", '^' + dialogTitle + '$' })
              .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &window : titled) {
        if (!windows.contains(window))
            windows.append(window);
    }
    return windows;
}

QString X11Desktop::dialogId()
{
    return dialogIds().value(0);
}

Window X11Desktop::describe(const QString &id, const QStringList &stacking)
{
    const QString properties = tool(
        "xprop", { "-id", id, "_NET_WM_NAME", "_NET_WM_PID", "WM_TRANSIENT_FOR", "_NET_WM_STATE" });
    const QStringList lines
        = tool("xdotool", { "getwindowgeometry", "--shell", id }).split(QLatin1Char('\n'));
    const auto geometry = [&](const char *name) {
        return lines.filter(QRegularExpression(QStringLiteral("^%1=").arg(name)))
            .value(0)
            .section('=', 1)
            .toInt();
    };
    Window window;
    window.title = propertyValue(properties, "_NET_WM_NAME");
    window.pid = propertyValue(properties, "_NET_WM_PID").toLongLong();
    window.native = true;
    window.content = QRect(geometry("X"), geometry("Y"), geometry("WIDTH"), geometry("HEIGHT"));
    window.portalHandle = QStringLiteral("x11:") + hex(id).mid(2);
    const QString transientFor
        = propertyValue(properties, "WM_TRANSIENT_FOR").section(QLatin1Char('#'), 1).trimmed();
    if (id != _window) {
        window.parent = transientFor.isEmpty() ? QString()
            : transientFor == hex(_window)     ? windowTitle
                                               : QStringLiteral("window ") + transientFor;
        window.modal = propertyValue(properties, "_NET_WM_STATE").contains("_NET_WM_STATE_MODAL");
        window.inFront = stacking.indexOf(hex(id)) > stacking.indexOf(hex(_window));
    }
    return window;
}

Window X11Desktop::window()
{
    if (_window.isEmpty())
        return {};
    Window window = describe(_window, {});
    window.focused = tool("xdotool", { "getwindowfocus" }) == _window;
    return window;
}

QList<Window> X11Desktop::dialogs()
{
    const QStringList ids = dialogIds();
    if (ids.isEmpty())
        return {};
    const QString focused = tool("xdotool", { "getwindowfocus" });
    QStringList stacking;
    for (const QString &window : tool("xprop", { "-root", "_NET_CLIENT_LIST_STACKING" })
                                     .section(QLatin1Char('#'), 1)
                                     .split(QLatin1Char(','), Qt::SkipEmptyParts))
        stacking.append(window.trimmed());
    QList<Window> found;
    for (const QString &id : ids) {
        Window dialog = describe(id, stacking);
        dialog.focused = id == focused;
        found.append(dialog);
    }
    return found;
}

QImage X11Desktop::picture(const QString &window)
{
    QProcess process;
    process.setProcessEnvironment(_x11);
    process.start("import", { "-window", window, "png:-" });
    process.waitForFinished(10000);
    return QImage::fromData(process.readAllStandardOutput(), "PNG");
}

QImage X11Desktop::windowPicture()
{
    return _window.isEmpty() ? QImage() : picture(_window);
}

QImage X11Desktop::screenPicture()
{
    return picture("root");
}

void X11Desktop::focusDialog()
{
    focus(dialogId());
}

bool X11Desktop::waitForDialog()
{
    return waitUntil([this] { return !dialogIds().isEmpty(); }) && focus(dialogId());
}

bool X11Desktop::moveDialogAside()
{
    const QString dialog = dialogId();
    tool("xdotool", { "windowsize", "--sync", dialog, "560", "420" });
    tool("xdotool", { "windowmove", "--sync", dialog, "0", "0" });
    const QPoint button = window().content.topLeft() + layout().buttonCentre();
    return waitUntil([&] { return !dialogs().value(0).content.contains(button); });
}

FileChooserMonitor *X11Desktop::portal()
{
    return _portal ? &_portal->monitor() : nullptr;
}

QStringList X11Desktop::logs() const
{
    // openbox writes its log into its home, which goes with the suite: a copy stays.
    const QString openboxLog = recordPath(QStringLiteral("openbox.log"));
    QFile::remove(openboxLog);
    QFile::copy(_folders.home() + "/.cache/openbox/openbox.log", openboxLog);
    QStringList kept { openboxLog, recordPath(QStringLiteral("xvfb.log")) };
    if (QFile::exists(recordPath(QStringLiteral("portal.log"))))
        kept.append(recordPath(QStringLiteral("portal.log")));
    if (!_sessionBus.log().isEmpty())
        kept.append({ _sessionBus.log(), recordPath(QStringLiteral("accessibility-bus.log")) });
    return kept;
}

QString X11Desktop::ended() const
{
    QStringList gone;
    if (hasEnded(_xvfb))
        gone.append(
            QStringLiteral("the display (Xvfb) ended with status %1").arg(_xvfb.exitCode()));
    if (hasEnded(_windowManager))
        gone.append(QStringLiteral("the window manager (openbox) ended with status %1")
                        .arg(_windowManager.exitCode()));
    if (_portal && !_portal->ended().isEmpty())
        gone.append(_portal->ended() + QStringLiteral(", and the portal with it"));
    if (!_sessionBus.log().isEmpty() && !_sessionBus.ended().isEmpty())
        gone.append(_sessionBus.ended());
    return gone.join(QLatin1String("; "));
}
bool X11Desktop::chooseEverythingOffered(DialogKind kind, const QString &folder, int offered)
{
    const QString dialog = dialogId();
    if (kind == DialogKind::Qt) {
        typePath(kind, folder + QLatin1Char('/'));
    } else if (!waitUntil([&] {
                   // GTK's location field lets Return pass until it has read the folder. The
                   // path is typed again for each Return, so that one that lands only ever opens
                   // the folder, never a file; GTK then gives the list the focus and selects its
                   // first row.
                   typePath(kind, folder + QLatin1Char('/'));
                   return waitUntil([&] { return selectedRows(picture(dialog)) > 0; }, 2000);
               })) {
        return false;
    }
    // The folder fills its list in the background: Select All until it holds what is offered.
    const bool listed = waitUntil([&] {
        // Qt's dialog keeps the keyboard in its name field, next to the file list, and on a busy
        // machine was seen to have it there again after a Shift+Tab.
        if (kind == DialogKind::Qt && nameFieldRinged(picture(dialog))) {
            keys({ "shift+Tab" });
            waitUntil([&] { return !nameFieldRinged(picture(dialog)); }, 2000);
        }
        keys({ "ctrl+a" });
        return selectedRows(picture(dialog)) >= offered;
    });
    if (!listed) {
        saveForTheRecord(picture(dialog), QStringLiteral("dialog not listing all"));
        return false;
    }
    keys({ "alt+o" });
    return true;
}

QString X11Desktop::dragFiles(const QStringList &paths, const QPoint &target)
{
    QProcess source;
    source.setProcessEnvironment(_x11);
    source.start(QStringLiteral(BRENVO_E2E_DRAG_SOURCE), paths);
    if (!source.waitForStarted(waitMs))
        return QStringLiteral("no drag source");
    // The next line the drag source prints that starts with one of these, or none in time.
    auto said = [&](const QStringList &starts) {
        QString line;
        waitUntil([&] {
            while (source.canReadLine()) {
                line = QString::fromUtf8(source.readLine()).trimmed();
                for (const QString &start : starts) {
                    if (line.startsWith(start))
                        return true;
                }
            }
            line.clear();
            return false;
        });
        return line;
    };
    QString sourceWindow;
    waitUntil([&] {
        sourceWindow
            = tool("xdotool",
                   { "search", "--onlyvisible", "--pid", QString::number(source.processId()) })
                  .section(QLatin1Char('\n'), 0, 0);
        return !sourceWindow.isEmpty();
    });
    tool("xdotool", { "mousemove", "--window", sourceWindow, "40", "40", "mousedown", "1" });
    QString answer = said({ "dragging" });
    // Several steps, as a hand moves: the drag enters the window, then moves over it.
    for (const QPoint step : { target - QPoint(40, 40), target - QPoint(10, 10), target }) {
        if (answer.isEmpty())
            break;
        tool("xdotool",
             { "mousemove", "--window", _window, QString::number(step.x()),
               QString::number(step.y()) });
        answer = said({ "status" });
    }
    tool("xdotool", { "mouseup", "1" });
    answer = said({ "copy", "move", "link", "ignore" });
    source.kill();
    source.waitForFinished();
    return answer.isEmpty() ? QStringLiteral("no answer") : answer;
}
