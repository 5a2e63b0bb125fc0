/*
 * Runs the built program on a private X server with its own window manager, sends it keys and
 * clicks, and reads the results from screenshots, the clipboard and its standard error.
 * initTestCase() starts the servers once and prepares the environment that helper commands and
 * program starts share. Within a test the order is fixed: launch() sets the process and main
 * window, openDialog() the dialog, and the other helpers work on those. Click positions are
 * computed from a screenshot measured by Picture, so they follow the layout. cleanup() ends the
 * program after each test, leaving the display to the next.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The built program in a real X window, worked as a person would: keys and clicks through
// xdotool, the real platform dialogs, the field read back through the clipboard.
namespace {

// An upper bound, not a delay: waitUntil() returns as soon as its condition holds, so a generous
// value costs time only on failure.
constexpr int waitMs = 20000;
// Compared for equality when the app bar is measured, so any other shade counts as the bar's end.
const QColor blue500(0x21, 0x96, 0xf3);

// Decides the desktop name launch() sets and the keys the dialog helpers press, as the two dialogs
// are worked differently.
enum class DialogKind { Gtk, Qt };

// What a selection logs: "[File: '<path>', ...]".
QString logLine(const QStringList &paths)
{
    // Paths "a" and "b" give "[File: 'a', File: 'b']". Quotes and commas inside a path are not
    // escaped, so reading such a line back takes care.
    QStringList forms;
    for (const QString &path : paths)
        forms.append(QStringLiteral("File: '%1'").arg(path));
    return QLatin1Char('[') + forms.join(QLatin1String(", ")) + QLatin1Char(']');
}

// Polls until the condition holds or the time is up; says whether it held.
template<typename Condition> bool waitUntil(Condition condition, int timeoutMs = waitMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tried before the clock, so it runs at least once and once more after the
    // last pause. Its own running time counts too, and a slow condition can overrun the limit.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // Unlike a plain sleep this runs the event loop, which lets the QProcess objects take in
        // output and state changes while a test waits.
        QTest::qWait(100);
    }
    return true;
}

bool isBackground(const QColor &c)
{
    // All three channels must be above 240, so near-white shades pass and a coloured or darker
    // pixel counts as content.
    return c.red() > 240 && c.green() > 240 && c.blue() > 240;
}

// Where the window's drawing stands: the app bar's height and the box around the body's content.
struct Picture
{
    QImage image;
    int appBarBottom = 0;
    QRect content;

    // Measures the bar down one column, then scans the body below it for anything not background.
    // A null image, as a failed screenshot gives, has height 0: neither loop runs, and the result
    // is a bar of 0 and an empty box.
    static Picture of(const QImage &image)
    {
        Picture picture { image, 0, QRect() };
        const int x = image.width() - 4;
        // Counts blue rows from the top: a bar filling rows 0 to 47 gives 48, and a window not yet
        // drawn gives 0.
        while (picture.appBarBottom < image.height()
               && image.pixelColor(x, picture.appBarBottom) == blue500)
            ++picture.appBarBottom;
        // Starts four rows below the bar, so that shading along its lower edge is not taken for
        // content.
        for (int y = picture.appBarBottom + 4; y < image.height(); ++y) {
            for (int col = 0; col < image.width(); ++col) {
                // Uniting with a single pixel grows the box just enough: pixels at (100,80) and
                // (103,90) span columns 100 to 103 and rows 80 to 90.
                if (!isBackground(image.pixelColor(col, y)))
                    picture.content |= QRect(col, y, 1, 1);
            }
        }
        return picture;
    }

    QPoint bodyCentre() const
    {
        // The body starts under the bar, so its middle lies lower than the window's: 480 by 260
        // with a 48 high bar gives (240,154).
        return QPoint(image.width() / 2, (appBarBottom + image.height()) / 2);
    }

    // Left edge of the first blue drawing in the body from column `from` on: the button's label.
    int firstBlueColumnInBody(int from = 0) const
    {
        // Going column by column makes the first hit the leftmost one. An empty box has its right
        // edge before its left, so the loop is skipped and the result is -1.
        for (int col = qMax(from, content.left()); col <= content.right(); ++col) {
            for (int y = content.top(); y <= content.bottom(); ++y) {
                const QColor c = image.pixelColor(col, y);
                // Tolerant, because the edges of letters blend into the background: Blue 500 mixed
                // half with white is about red 144 and blue 249, a difference of 105, and still
                // counts. Greys have no difference and never do.
                if (c.blue() - c.red() > 100 && c.blue() > 200)
                    return col;
            }
        }
        return -1;
    }
};

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private:
    // The two servers live for the whole run, the program below for one test.
    QProcess _xvfb;
    QProcess _windowManager;
    QProcessEnvironment _x11;
    std::unique_ptr<QTemporaryDir> _home;
    std::unique_ptr<QProcess> _app;
    // Everything the program has written since launch(), kept because reading from the process
    // empties its buffer.
    QString _appErrors;
    // Window ids as xdotool prints them, handed back to the tools as text. launch() sets the
    // first, openDialog() the second.
    QString _window;
    QString _dialog;

    // Runs one helper command on the test display and returns what it printed.
    QString tool(const QString &program, const QStringList &arguments)
    {
        // Blocks for up to ten seconds. A command that hangs or cannot start gives a warning and
        // whatever it printed, so callers notice by an empty or partial answer. Trimming drops the
        // closing newline, along with any blanks around the text.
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

    void keys(const QStringList &names)
    {
        // The names are pressed one after another in a single command, and go to whichever window
        // has the focus.
        tool("xdotool", QStringList { "key", "--delay", "60" } + names);
    }
    void type(const QString &text) { tool("xdotool", { "type", "--delay", "40", text }); }

    QStringList appWindows()
    {
        // One id per line. Skipping empty parts matters: with no window yet, the list would
        // otherwise hold one empty string, and launch() would take that for a window.
        return tool("xdotool",
                    { "search", "--onlyvisible", "--pid", QString::number(_app->processId()) })
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QStringList selectionsLogged()
    {
        // Adds what is new to what was read before, so each call returns all selections since the
        // launch, not just the latest ones.
        _appErrors += QString::fromUtf8(_app->readAllStandardError());
        QStringList lines;
        for (const QString &line : _appErrors.split(QLatin1Char('\n'))) {
            // Other messages on standard error, such as warnings from Qt, are passed over.
            if (line.startsWith(QLatin1String("[File: ")))
                lines.append(line);
        }
        return lines;
    }

    QImage screenshot(const QString &window)
    {
        // Does not go through tool(), which decodes its output as text and trims it: that would
        // ruin the PNG's bytes. Given "root" as the window, it takes the whole screen.
        QProcess process;
        process.setProcessEnvironment(_x11);
        process.start("import", { "-window", window, "png:-" });
        process.waitForFinished(10000);
        return QImage::fromData(process.readAllStandardOutput(), "PNG");
    }

    // Waits until the window shows its content, not merely until it is mapped.
    Picture drawnPicture()
    {
        Picture picture;
        // Asks for both the bar and a blue label in the body. When the time runs out the last
        // picture is returned as it is, and the caller's own checks have to judge it.
        waitUntil([&] {
            picture = Picture::of(screenshot(_window));
            return picture.appBarBottom > 0 && picture.firstBlueColumnInBody() >= 0;
        });
        return picture;
    }

    void saveForTheRecord(const QImage &image, const QString &name)
    {
        QDir().mkpath(QStringLiteral(BRENVO_E2E_OUTPUT_DIR));
        image.save(QStringLiteral(BRENVO_E2E_OUTPUT_DIR "/%1.png").arg(name));
    }

    bool launch(DialogKind kind, const QStringList &arguments = {},
                const QStringList &extraEnvironment = {})
    {
        // A copy, so that neither the GNOME setting nor a test's extra variables reach the next
        // launch.
        QProcessEnvironment environment = _x11;
        environment.insert("HOME", _home->path());
        if (kind == DialogKind::Gtk)
            environment.insert("XDG_CURRENT_DESKTOP", "GNOME");
        // Splits at the first '=' and keeps the rest whole: "A=b=c" sets A to "b=c". Coming last,
        // these win over the values set above.
        for (const QString &assignment : extraEnvironment)
            environment.insert(assignment.section('=', 0, 0), assignment.section('=', 1));

        // Without this, selections logged by an earlier program would count for the new one.
        _appErrors.clear();
        _app = std::make_unique<QProcess>();
        _app->setProcessEnvironment(environment);
        _app->start(QStringLiteral(BRENVO_PAKBON_BINARY), arguments);
        // A started process has no window yet, so a visible one is waited for separately.
        if (!_app->waitForStarted(waitMs) || !waitUntil([this] { return !appWindows().isEmpty(); }))
            return false;
        // Taken before a dialog is asked for; openDialog() later recognises the dialog by its
        // different id.
        _window = appWindows().constFirst();
        tool("xdotool", { "windowactivate", "--sync", _window });
        return true;
    }

    // Presses the button and waits for the dialog to come up with keyboard focus.
    bool openDialog()
    {
        const Picture picture = drawnPicture();
        // Right of the field, whose underline turns blue while it has the focus.
        const int buttonX = picture.firstBlueColumnInBody(picture.content.left() + 201) + 10;
        // Coordinates are relative to the window. With content from column 140 the search starts
        // at 341; a label found at 352 is clicked at 362, halfway down the content box.
        tool("xdotool",
             { "mousemove", "--window", _window, QString::number(buttonX),
               QString::number(picture.content.center().y()), "click", "1" });
        const bool opened = waitUntil([this] {
            const QStringList windows = appWindows();
            // Remembers the window that is not the main one. While there is none, _dialog keeps
            // its former value, so the number of windows decides whether a dialog is open.
            for (const QString &window : windows)
                _dialog = window != _window ? window : _dialog;
            return windows.size() > 1;
        });
        if (opened) {
            // The keys that follow go to the active window, so the dialog has to be that one
            // first.
            tool("xdotool", { "windowactivate", "--sync", _dialog });
            QTest::qWait(300); // the dialog fills its folder view asynchronously
            return true;
        }
        // A picture of the whole screen, named after the data row, shows what stood there instead.
        saveForTheRecord(screenshot("root"),
                         QTest::currentDataTag() + QStringLiteral(" no dialog"));
        return false;
    }

    bool waitForDialogToClose()
    {
        // Looks for this dialog's id, so other windows of the program do not matter.
        if (waitUntil([this] { return !appWindows().contains(_dialog); }))
            return true;
        saveForTheRecord(screenshot("root"),
                         QTest::currentDataTag() + QStringLiteral(" still open"));
        return false;
    }

    // Types a path into the dialog's location field and confirms it.
    void enterPath(DialogKind kind, const QString &path)
    {
        if (kind == DialogKind::Gtk) {
            // Ctrl+L brings up GTK's location field. Qt's dialog needs no such step, as typing
            // goes straight into its file name field.
            keys({ "ctrl+l" });
            type(path);
            QTest::qWait(300);
            keys({ "Delete" }); // GTK completes names inline; the completion must not stay
        } else {
            type(path);
        }
        keys({ "Return" });
        // Gives the dialog a moment to act on Return before the caller looks at it or presses more
        // keys.
        QTest::qWait(300);
    }

    void chooseEverythingOffered(DialogKind kind, const QString &folder)
    {
        // The closing slash names the folder itself, so Return enters it and leaves the dialog
        // open.
        enterPath(kind, folder + QLatin1Char('/'));
        // The folder fills in the background: on a slow machine the first go may find it empty.
        for (int attempt = 0; attempt < 5 && appWindows().contains(_dialog); ++attempt) {
            // In the GTK dialog the keys go to the file list at once. In Qt's, Shift+Tab steps
            // from the name field back to the list and Tab returns after selecting.
            if (kind == DialogKind::Gtk)
                keys({ "ctrl+a", "Return" });
            else
                keys({ "shift+Tab", "ctrl+a", "Tab", "Return" });
            // The answer is ignored here because the loop's condition asks again. After five
            // rounds the method gives up silently, and the caller has to check that the dialog
            // closed.
            waitUntil([this] { return !appWindows().contains(_dialog); }, 2000);
        }
    }

    QString fieldText()
    {
        const Picture picture = drawnPicture();
        // Clicks 100 pixels into the 200-wide field. This leaves the focus there and all text
        // selected, which typeIntoField() relies on.
        tool("xdotool",
             { "mousemove", "--window", _window, QString::number(picture.content.left() + 100),
               QString::number(picture.content.center().y()), "click", "1" });
        keys({ "ctrl+a", "ctrl+c" });
        return tool("xclip", { "-o", "-selection", "clipboard" });
    }

    void typeIntoField(const QString &text)
    {
        fieldText(); // puts the focus in the field with all its text selected
        keys({ "BackSpace" });
        type(text);
    }

    QTemporaryDir spreadsheetFolder(const QStringList &names)
    {
        // The blank in the folder's name is in every path made here, so paths with spaces are
        // tested throughout. The X's are replaced by random characters.
        QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/brenvo e2e-XXXXXX"));
        for (const QString &name : names) {
            // Opening for writing is enough to create the file, which stays empty and is closed at
            // the end of each round.
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::WriteOnly))
                qWarning("cannot make %s", qPrintable(file.fileName()));
        }
        // The folder and its files are deleted with the returned object, so a test must keep it
        // while the program uses them.
        return folder;
    }

    static void addDialogRows()
    {
        QTest::addColumn<DialogKind>("kind");
        QTest::newRow("GTK dialog (GNOME)") << DialogKind::Gtk;
        QTest::newRow("Qt's own dialog") << DialogKind::Qt;
    }

private slots:
    // The order matters: the server names its display, the environment is built on that name, and
    // the window manager starts in that environment.
    void initTestCase()
    {
        // With -displayfd Xvfb picks a free display number and writes it to descriptor 1, its
        // standard output, once it is ready. The line is both the name and the signal to go on,
        // and parallel runs do not collide.
        _xvfb.start("Xvfb",
                    { "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp" });
        QVERIFY2(_xvfb.waitForStarted(waitMs), "Xvfb should start.");
        QVERIFY2(waitUntil([this] { return _xvfb.canReadLine(); }),
                 "Xvfb should name its display.");
        // "99" and a newline become ":99".
        const QString display = QLatin1Char(':') + QString::fromLatin1(_xvfb.readLine()).trimmed();

        _x11 = QProcessEnvironment::systemEnvironment();
        // Left in, these would let the desktop running the test choose the platform, theme or
        // dialog, or lend its session bus.
        for (const char *name :
             { "QT_QPA_PLATFORM", "QT_QPA_PLATFORMTHEME", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP",
               "XDG_SESSION_TYPE", "DBUS_SESSION_BUS_ADDRESS" })
            _x11.remove(name);
        _x11.insert("DISPLAY", display);
        _x11.insert("LANG", "C.UTF-8");
        // Keeps GTK's settings in memory, so the tester's own are neither read nor changed.
        _x11.insert("GSETTINGS_BACKEND", "memory");
        _x11.insert("NO_AT_BRIDGE", "1");

        _home = std::make_unique<QTemporaryDir>();
        QVERIFY(_home->isValid());
        QDir(_home->path()).mkdir("runtime");
        // A runtime directory must be open to its owner alone; Qt complains on standard error
        // about other permissions.
        QFile::setPermissions(_home->filePath("runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ExeOwner);
        _x11.insert("XDG_RUNTIME_DIR", _home->filePath("runtime"));

        // Without a window manager focus follows the pointer and dialogs miss the keys.
        _windowManager.setProcessEnvironment(_x11);
        _windowManager.start("openbox", { "--sm-disable" });
        QVERIFY2(_windowManager.waitForStarted(waitMs), "The window manager should start.");
        // A running process is not yet in charge of the display. This property on the root window
        // is how a window manager announces that it is.
        QVERIFY2(waitUntil([this] {
                     return tool("xprop", { "-root", "_NET_SUPPORTING_WM_CHECK" })
                         .contains(QLatin1String("window id"));
                 }),
                 "The window manager should take over the display.");
    }

    void cleanup()
    {
        // Runs after failed tests as well, where launch() may not have been reached and there is
        // no program to end.
        if (_app) {
            _app->kill();
            _app->waitForFinished();
            _app.reset();
        }
    }

    void cleanupTestCase()
    {
        // The window manager goes first, as it is a client of the X server. Each gets five seconds
        // to leave before it is killed.
        for (QProcess *process : { &_windowManager, &_xvfb }) {
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
        }
    }

    void looksRightWhateverTheEnvironmentAndArguments()
    {
        // Each request has its counterpart below: red and dense against the blue bar of 48, dark
        // against the light body, -reverse against the button's place. The file name must not be
        // logged as a selection.
        QVERIFY2(launch(DialogKind::Qt, { "-reverse", "-style", "Fusion", "datei.xlsx" },
                        { "QT_QUICK_CONTROLS_STYLE=Basic", "QT_QUICK_CONTROLS_MATERIAL_THEME=Dark",
                          "QT_QUICK_CONTROLS_MATERIAL_PRIMARY=Red",
                          "QT_QUICK_CONTROLS_MATERIAL_VARIANT=Dense" }),
                 "The program should show its window.");

        for (const QSize size : { QSize(), QSize(480, 260) }) {
            if (size.isValid())
                tool("xdotool",
                     { "windowsize", "--sync", _window, QString::number(size.width()),
                       QString::number(size.height()) });
            // drawnPicture() would accept the old content after a resize, since that has a bar and
            // a label too, so the window gets time to draw anew.
            QTest::qWait(300);
            const Picture picture = drawnPicture();
            saveForTheRecord(picture.image, size.isValid() ? "window-resized" : "window");

            QVERIFY2(
                picture.appBarBottom == 48,
                qPrintable(QStringLiteral("The app bar should be Blue 500 and 48 high, not %1.")
                               .arg(picture.appBarBottom)));
            QVERIFY2(isBackground(picture.image.pixelColor(4, picture.image.height() - 4)),
                     "The body should be light, even with a dark theme asked for.");
            // The flat button's padding right of its label is invisible, hence the leeway.
            const QPoint offset = picture.content.center() - picture.bodyCentre();
            QVERIFY2(
                offset.manhattanLength() <= 8,
                qPrintable(QStringLiteral("The field and button should be centred in the body, "
                                          "but they are off by %1,%2.")
                               .arg(offset.x())
                               .arg(offset.y())));
            // A label that is not found gives -1 and fails here too.
            QVERIFY2(picture.firstBlueColumnInBody() >= picture.content.left() + 200,
                     "The button should stand right of the 200-wide field, also with -reverse.");
        }
        QVERIFY2(selectionsLogged().isEmpty(), "Nothing should be logged before a selection.");
    }

    void choosesSeveralAwkwardFilesAtOnce_data() { addDialogRows(); }
    void choosesSeveralAwkwardFilesAtOnce()
    {
        QFETCH(DialogKind, kind);
        // The first name holds a comma, a blank and an apostrophe, all of which the log line uses
        // itself; the others bring an accent, capitals in the extension and the remaining file
        // types.
        const QStringList spreadsheets { "Jan, Piet's #1 100%.xlsx",
                                         "café.ods",
                                         "REPORT.XLSX",
                                         "macro.xlsm",
                                         "lijst.csv",
                                         "tabel.tsv" };
        // "notes.txt" is the decoy: selecting everything must not pick it up.
        QTemporaryDir folder = spreadsheetFolder(spreadsheets + QStringList { "notes.txt" });
        QVERIFY(launch(kind));

        QVERIFY2(openDialog(), "Pressing the button should open a dialog.");
        chooseEverythingOffered(kind, folder.path());
        QVERIFY2(waitUntil([this] { return selectionsLogged().size() == 1; }),
                 "Choosing should log one selection.");
        QVERIFY(waitForDialogToClose());

        const QString logged = selectionsLogged().constFirst();
        QStringList paths;
        // A quote ends a path only before ", File: '" or the closing bracket at the line's end.
        // The apostrophe in "Piet's" is followed by an s, so the path runs on.
        static const QRegularExpression entry(QStringLiteral("File: '(.*?)'(?=, File: '|\\]$)"));
        for (const QRegularExpressionMatch &match : entry.globalMatch(logged))
            paths.append(match.captured(1));
        // Building the line again from the paths found proves that the expression left nothing
        // out.
        QCOMPARE(logged, logLine(paths));

        QStringList expected;
        for (const QString &name : spreadsheets)
            expected.append(folder.filePath(name));
        // Sorted on both sides, because the order in which a dialog returns its files is not what
        // is tested.
        QStringList sorted = paths;
        sorted.sort();
        expected.sort();
        QVERIFY2(sorted == expected,
                 qPrintable("Every spreadsheet and nothing else (no .txt) should be chosen, got "
                            + logged));
        // The field shows the log line without its brackets: "[File: 'a']" has 11 characters, of
        // which the middle 9 remain.
        QCOMPARE(fieldText(), logged.mid(1, logged.size() - 2));
    }

    void cancelKeepsTheTypedText_data() { addDialogRows(); }
    void cancelKeepsTheTypedText()
    {
        QFETCH(DialogKind, kind);
        QVERIFY(launch(kind));
        typeIntoField(QStringLiteral("getypt"));

        QVERIFY(openDialog());
        keys({ "Escape" });
        QVERIFY2(waitForDialogToClose(), "Escape should close the dialog.");

        QCOMPARE(fieldText(), QStringLiteral("getypt"));
        QVERIFY2(selectionsLogged().isEmpty(), "A cancelled dialog should log nothing.");
    }

    void secondSelectionReplacesTheFirst_data() { addDialogRows(); }
    void secondSelectionReplacesTheFirst()
    {
        QFETCH(DialogKind, kind);
        QTemporaryDir folder = spreadsheetFolder({ "eerste.xlsx", "tweede.csv" });
        QVERIFY(launch(kind));

        for (const QString name : { "eerste.xlsx", "tweede.csv" }) {
            QVERIFY(openDialog());
            enterPath(kind, folder.filePath(name));
            // The next openDialog() counts windows, so a dialog still closing would pass for the
            // new one.
            QVERIFY(waitForDialogToClose());
        }
        QVERIFY(waitUntil([this] { return selectionsLogged().size() == 2; }));
        QCOMPARE(selectionsLogged(),
                 QStringList({ logLine({ folder.filePath("eerste.xlsx") }),
                               logLine({ folder.filePath("tweede.csv") }) }));
        QCOMPARE(fieldText(), QStringLiteral("File: '%1'").arg(folder.filePath("tweede.csv")));
        saveForTheRecord(screenshot(_window), kind == DialogKind::Gtk ? "after-gtk" : "after-qt");
    }
};

// The test itself needs no display, as it runs without a GUI application and leaves the windows to
// other processes.
QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
