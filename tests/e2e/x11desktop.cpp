#include "x11desktop.h"

#include "portalsession.h"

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

} // namespace

X11Desktop::X11Desktop() = default;

X11Desktop::~X11Desktop()
{
    quit();
    stopProcess(_windowManager);
    stopProcess(_xvfb);
}

QString X11Desktop::start()
{
    _xvfb.start("Xvfb", { "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp" });
    if (!_xvfb.waitForStarted(waitMs))
        return QStringLiteral("Xvfb did not start.");
    if (!waitUntil([this] { return _xvfb.canReadLine(); }))
        return QStringLiteral("Xvfb did not name its display.");
    const QString display = QLatin1Char(':') + QString::fromLatin1(_xvfb.readLine()).trimmed();

    _x11 = environmentWithoutSession();
    _x11.insert("DISPLAY", display);

    _home = std::make_unique<QTemporaryDir>();
    if (!_home->isValid())
        return QStringLiteral("No home folder could be made.");
    QDir(_home->path()).mkdir("runtime");
    QFile::setPermissions(_home->filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    _x11.insert("XDG_RUNTIME_DIR", _home->filePath("runtime"));

    // Without a window manager focus follows the pointer and dialogs miss the keys. Openbox
    // writes its messages to a log in its home, which must be this desktop's own to be read.
    QProcessEnvironment windowManagerEnvironment = _x11;
    windowManagerEnvironment.insert("HOME", _home->path());
    _windowManager.setProcessEnvironment(windowManagerEnvironment);
    _windowManager.start("openbox", { "--sm-disable" });
    if (!_windowManager.waitForStarted(waitMs))
        return QStringLiteral("The window manager did not start.");
    const auto tookOver = [this] {
        return tool("xprop", { "-root", "_NET_SUPPORTING_WM_CHECK" })
            .contains(QLatin1String("window id"));
    };
    waitUntil([&] { return _windowManager.state() != QProcess::Running || tookOver(); });
    if (_windowManager.state() == QProcess::Running && tookOver())
        return QString();
    QFile log(_home->filePath(".cache/openbox/openbox.log"));
    const QByteArray logged = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    return QStringLiteral("The window manager did not take over the display (%1): %2")
        .arg(_windowManager.state() == QProcess::Running
                 ? QStringLiteral("running")
                 : QStringLiteral("exited with %1").arg(_windowManager.exitCode()),
             QString::fromLocal8Bit(_windowManager.readAllStandardError() + logged).trimmed());
}

QString X11Desktop::homePath() const
{
    return _home->path();
}

bool X11Desktop::launch(DialogKind kind, const QStringList &arguments,
                        const QStringList &extraEnvironment)
{
    return launchProgram(kind, QStringLiteral(BRENVO_PAKBON_BINARY), arguments, extraEnvironment);
}

bool X11Desktop::launchRedirected(DialogKind kind, const QString &redirections)
{
    // The shell sets the streams up and becomes the program.
    return launchProgram(kind, QStringLiteral("/bin/sh"),
                         { "-c", QLatin1String("exec \"$0\" ") + redirections,
                           QStringLiteral(BRENVO_PAKBON_BINARY) },
                         {});
}

qint64 X11Desktop::programId() const
{
    return program() ? program()->processId() : 0;
}

bool X11Desktop::launchProgram(DialogKind kind, const QString &binary, const QStringList &arguments,
                               const QStringList &extraEnvironment)
{
    QProcessEnvironment environment = _x11;
    environment.insert("HOME", _home->path());
    if (kind == DialogKind::Gtk)
        environment.insert("XDG_CURRENT_DESKTOP", "GNOME");
    for (const QString &assignment : extraEnvironment)
        environment.insert(assignment.section('=', 0, 0), assignment.section('=', 1));
    if (!startPortalSession(kind, environment, _portal))
        return false;

    // The window as first found: asked again a moment later, the list can be empty.
    if (!startProgram(binary, arguments, environment) || !waitUntil([this] {
            _window = appWindows().value(0);
            return !_window.isEmpty();
        }))
        return false;
    if (!focus(_window))
        return false;
    // Where the field and button stand, read before a hover tint or tooltip can change the picture.
    tool("xdotool", { "mousemove", "0", "0" });
    _layout = drawnPicture();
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

void X11Desktop::clickAt(int x, int y, int button)
{
    tool("xdotool",
         { "mousemove", "--window", _window, QString::number(x), QString::number(y), "click",
           QString::number(button) });
}

void X11Desktop::multiClickAt(int x, int y, int times)
{
    tool("xdotool",
         { "mousemove", "--window", _window, QString::number(x), QString::number(y), "click",
           "--repeat", QString::number(times), "--delay", "80", "1" });
}

QString X11Desktop::primarySelection()
{
    return tool("xclip", { "-o", "-selection", "primary" });
}

void X11Desktop::setPrimarySelection(const QString &text)
{
    offer("primary", text);
}

QString X11Desktop::clipboard()
{
    return tool("xclip", { "-o", "-selection", "clipboard" });
}

void X11Desktop::setClipboard(const QString &text)
{
    offer("clipboard", text);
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
}

QStringList X11Desktop::appWindows()
{
    return tool("xdotool",
                { "search", "--onlyvisible", "--pid", QString::number(program()->processId()) })
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList X11Desktop::dialogWindows()
{
    QStringList windows = appWindows();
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

bool X11Desktop::dialogShown()
{
    return dialogWindows().contains(_dialog);
}

bool X11Desktop::dialogHasTheKeyboard()
{
    return tool("xdotool", { "getwindowfocus" }) == _dialog;
}

QImage X11Desktop::screenshot(const QString &window)
{
    QProcess process;
    process.setProcessEnvironment(_x11);
    process.start("import", { "-window", window, "png:-" });
    process.waitForFinished(10000);
    return QImage::fromData(process.readAllStandardOutput(), "PNG");
}

Picture X11Desktop::drawnPicture()
{
    Picture picture;
    waitUntil([&] {
        picture = Picture::of(screenshot(_window));
        return picture.appBarBottom > 0 && picture.firstBlueColumnInBody() >= 0;
    });
    return picture;
}

QPoint X11Desktop::fieldCentre() const
{
    return _layout.fieldCentre();
}

QPoint X11Desktop::buttonCentre() const
{
    return _layout.buttonCentre();
}

bool X11Desktop::openDialog()
{
    // Right after a dialog has gone the window manager may still be handing the focus back,
    // and a click then is lost.
    if (!focus(_window))
        return false;
    const QPoint button = buttonCentre();
    clickAt(button.x(), button.y());
    return waitForDialog();
}

bool X11Desktop::waitForDialog()
{
    const bool opened = waitUntil([this] {
        const QStringList windows = dialogWindows();
        _dialog = windows.isEmpty() ? _dialog : windows.constFirst();
        return !windows.isEmpty();
    });
    if (opened && focus(_dialog))
        return true;
    saveForTheRecord(screenshot("root"), QTest::currentDataTag() + QStringLiteral(" no dialog"));
    return false;
}

bool X11Desktop::waitForDialogToClose()
{
    if (waitUntil([this] { return !dialogWindows().contains(_dialog); }))
        return true;
    saveForTheRecord(screenshot("root"), QTest::currentDataTag() + QStringLiteral(" still open"));
    return false;
}

bool X11Desktop::chooseEverythingOffered(DialogKind kind, const QString &folder, int offered)
{
    if (kind == DialogKind::Qt) {
        typePath(kind, folder + QLatin1Char('/'));
    } else if (!waitUntil([&] {
                   // GTK's location field lets Return pass until it has read the folder. The
                   // path is typed again for each Return, so that one that lands only ever opens
                   // the folder, never a file; GTK then gives the list the focus and selects its
                   // first row.
                   typePath(kind, folder + QLatin1Char('/'));
                   return waitUntil([&] { return selectedRows(screenshot(_dialog)) > 0; }, 2000);
               })) {
        return false;
    }
    // The folder fills its list in the background: Select All until it holds what is offered.
    const bool listed = waitUntil([&] {
        // Qt's dialog keeps the keyboard in its name field, next to the file list, and on a busy
        // machine was seen to have it there again after a Shift+Tab.
        if (kind == DialogKind::Qt && nameFieldRinged(screenshot(_dialog))) {
            keys({ "shift+Tab" });
            waitUntil([&] { return !nameFieldRinged(screenshot(_dialog)); }, 2000);
        }
        keys({ "ctrl+a" });
        return selectedRows(screenshot(_dialog)) >= offered;
    });
    if (!listed) {
        saveForTheRecord(screenshot(_dialog),
                         QTest::currentDataTag() + QStringLiteral(" not all listed"));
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

void X11Desktop::selectAllInField()
{
    focus(_window);
    const QPoint field = fieldCentre();
    clickAt(field.x(), field.y());
    keys({ "ctrl+a" });
}

QString X11Desktop::fieldText()
{
    // A mark of the harness's own in the clipboard first, so the copy is seen to have happened.
    const QString mark = QStringLiteral("(not copied)");
    setClipboard(mark);
    selectAllInField();
    keys({ "ctrl+c" });
    QString copied;
    waitUntil([&] { return (copied = clipboard()) != mark; });
    return copied == mark ? QString() : copied;
}

void X11Desktop::typeIntoField(const QString &text)
{
    selectAllInField();
    keys({ "BackSpace" });
    type(text);
}
