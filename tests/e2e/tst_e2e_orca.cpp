#include "accessibilitybus.h"
#include "e2eharness.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

// The program heard through Orca itself, on a display, session bus and accessibility bus of
// the test's own. Orca speaks through speech-dispatcher to a module that writes each utterance
// as a line of a file, which the test reads.
class TestOrcaEndToEnd : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir _home;
    QProcessEnvironment _environment;
    QProcess _xvfb;
    QProcess _sessionBus;
    QProcess _windowManager;
    QProcess _accessibilityBus;
    QProcess _orca;
    QProcess _program;
    // The same things as Orca 43 and Orca 48 word them: Orca 48 leaves out the window's full
    // stop, names it without its role when it comes back from a dialog, and says "button".
    const QStringList _window { QStringLiteral("Brenvo - pakbon frame."),
                                QStringLiteral("Brenvo - pakbon frame"),
                                QStringLiteral("Brenvo - pakbon") };
    const QStringList _button { QStringLiteral("Kies de files push button."),
                                QStringLiteral("Kies de files button.") };
    // Control pressed alone, echoed; it does nothing in the program. Orca speaks in turn, so once
    // this is heard, all it had still to say before it has been said.
    const QStringList _control { QStringLiteral("left control "), QStringLiteral("left control") };
    // Where in the spoken lines the current step began.
    qsizetype _heardBefore = 0;

    QString spokenPath() const { return _home.filePath(QStringLiteral("spoken.txt")); }

    QStringList spoken() const
    {
        QFile file(spokenPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // What Orca has said since the step began.
    QStringList heard() const { return spoken().mid(_heardBefore); }

    bool heardLine(const QString &line) const { return heard().contains(line); }

    // Whether one of the ways the Orca releases word the same thing was heard.
    bool heardAnyOf(const QStringList &lines) const
    {
        return std::any_of(lines.begin(), lines.end(),
                           [this](const QString &line) { return heardLine(line); });
    }

    // Whether these lines were heard one right after the other.
    bool heardInTurn(const QStringList &lines) const
    {
        const QStringList said = heard();
        for (qsizetype index = 0; index + lines.size() <= said.size(); ++index) {
            if (said.mid(index, lines.size()) == lines)
                return true;
        }
        return false;
    }

    static qsizetype indexOfAnyOf(const QStringList &said, const QStringList &lines)
    {
        for (qsizetype index = 0; index < said.size(); ++index) {
            if (lines.contains(said.at(index)))
                return index;
        }
        return -1;
    }

    void step() { _heardBefore = spoken().size(); }

    // Whether the button was heard by its name and role, and then its shortcut: on a line of its
    // own or, as the button's description, on the same line.
    bool heardButtonWithShortcut() const
    {
        // Orca 43 says the key binding without a full stop.
        const QStringList shortcut { QStringLiteral("Ctrl+O"), QStringLiteral("Ctrl+O.") };
        for (const QString &button : _button) {
            for (const QString &key : shortcut) {
                QString sameLine = button;
                sameLine.chop(1);
                if (heardInTurn({ button, key }) || heardLine(sameLine + QLatin1Char(' ') + key))
                    return true;
            }
        }
        return false;
    }

    // Starts the program anew with these variables, and waits until Orca has said its field.
    bool launch(const QStringList &variables = {})
    {
        stopProcess(_program);
        step();
        QProcessEnvironment environment = _environment;
        environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        for (const QString &variable : variables)
            environment.insert(variable.section('=', 0, 0), variable.section('=', 1));
        _program.setProcessEnvironment(environment);
        _program.start(QStringLiteral(BRENVO_PAKBON_BINARY), {});
        return _program.waitForStarted(waitMs)
            && waitUntil([this] { return heardLine(QStringLiteral("De files text.")); });
    }

    // Keeps a picture of the whole screen beside the test's results.
    void keepScreen(const QString &name) const
    {
        QProcess import;
        import.setProcessEnvironment(_environment);
        import.start(
            QStringLiteral("import"),
            { QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-") });
        import.waitForFinished(waitMs);
        saveForTheRecord(QImage::fromData(import.readAllStandardOutput(), "PNG"), name);
    }

    // The window of the program, as the display knows it.
    QString programWindow() const
    {
        QProcess xdotool;
        xdotool.setProcessEnvironment(_environment);
        xdotool.start(QStringLiteral("xdotool"),
                      { QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--pid"), QString::number(_program.processId()) });
        xdotool.waitForFinished(waitMs);
        return QString::fromUtf8(xdotool.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0);
    }

    // Opens the field's edit menu and makes its last row current, as a screen reader's user
    // does; says whether Orca said that row, Select All. The menu's rows, as the screen reader
    // finds them from the row it was told has the focus, go to `rows`.
    bool openMenuAtItsLastRow(QList<AccessibilityBus::Element> *rows)
    {
        const AccessibilityBus bus(_environment.value("DBUS_SESSION_BUS_ADDRESS"));
        step();
        keys({ QStringLiteral("Menu") });
        // Nothing is current in a fresh menu, so Up goes round to the last row; until the menu
        // shows, Up does nothing in the field.
        const bool opened = waitUntil([&] {
            const QList<AccessibilityBus::Element> shown = bus.rowsOfFocusedMenu();
            const bool atLastRow = std::any_of(shown.begin(), shown.end(), [](const auto &row) {
                return row.focused && row.name.startsWith(QLatin1String("Select All"));
            });
            if (!atLastRow)
                keys({ QStringLiteral("Up") });
            return atLastRow;
        });
        if (!opened) {
            keepScreen(QStringLiteral("orca-menu-not-opened"));
            return false;
        }
        *rows = bus.rowsOfFocusedMenu();
        return waitUntil([this] {
            const QStringList said = heard();
            return std::any_of(said.begin(), said.end(), [](const QString &line) {
                return line.startsWith(QLatin1String("Select All"))
                    && line.contains(QLatin1String("Ctrl+A"));
            });
        });
    }

    bool closeMenu()
    {
        step();
        keys({ QStringLiteral("Escape") });
        return waitUntil([this] { return heardLine(QStringLiteral("De files text.")); });
    }

    bool echoControl() const
    {
        keys({ QStringLiteral("Control_L") });
        return waitUntil([this] { return heardAnyOf(_control); });
    }

    void keys(const QStringList &names) const
    {
        QProcess xdotool;
        xdotool.setProcessEnvironment(_environment);
        xdotool.start(QStringLiteral("xdotool"), QStringList { QStringLiteral("key") } + names);
        xdotool.waitForFinished(waitMs);
    }

    void type(const QString &text) const
    {
        QProcess xdotool;
        xdotool.setProcessEnvironment(_environment);
        xdotool.start(
            QStringLiteral("xdotool"),
            { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text });
        xdotool.waitForFinished(waitMs);
    }

    QString rootWindowProperty(const QString &name) const
    {
        QProcess xprop;
        xprop.setProcessEnvironment(_environment);
        xprop.start(QStringLiteral("xprop"), { QStringLiteral("-root"), name });
        xprop.waitForFinished(waitMs);
        return QString::fromUtf8(xprop.readAllStandardOutput());
    }

    void writeFile(const QString &path, const QByteArray &content) const
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    void startProcess(QProcess &process, const QString &program, const QStringList &arguments)
    {
        process.setProcessEnvironment(_environment);
        process.start(program, arguments);
        QVERIFY2(process.waitForStarted(waitMs), qPrintable(program + " should start."));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_home.isValid());
        // Speech goes to a file: the generic module runs a command, with no sound device.
        writeFile(_home.filePath(".config/speech-dispatcher/speechd.conf"),
                  "AudioOutputMethod \"libao\"\n"
                  "AddModule \"file\" \"sd_generic\" \"file.conf\"\n"
                  "DefaultModule file\n");
        writeFile(_home.filePath(".config/speech-dispatcher/modules/file.conf"),
                  "GenericExecuteSynth \"printf '%s\\\\n' '$DATA' >> '" + spokenPath().toUtf8()
                      + "'\"\n"
                        "GenericCmdDependency \"printf\"\n"
                        "AddVoice \"en\" \"MALE1\" \"file\"\n");
        writeFile(_home.filePath(".libao"), "default_driver=null\n");
        QDir(_home.path()).mkdir(QStringLiteral("runtime"));
        QFile::setPermissions(_home.filePath("runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ExeOwner);

        _environment = QProcessEnvironment::systemEnvironment();
        for (const char *name :
             { "QT_QPA_PLATFORM", "QT_QPA_PLATFORMTHEME", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP",
               "XDG_SESSION_TYPE", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
               "NO_AT_BRIDGE" })
            _environment.remove(name);
        _environment.insert("HOME", _home.path());
        _environment.insert("XDG_CONFIG_HOME", _home.filePath(".config"));
        _environment.insert("XDG_DATA_HOME", _home.filePath(".local/share"));
        _environment.insert("XDG_CACHE_HOME", _home.filePath(".cache"));
        _environment.insert("XDG_RUNTIME_DIR", _home.filePath("runtime"));
        _environment.insert("GSETTINGS_BACKEND", "memory");
        _environment.insert("LANG", "C.UTF-8");

        startProcess(_xvfb, "Xvfb",
                     { "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp" });
        QVERIFY2(waitUntil([this] { return _xvfb.canReadLine(); }),
                 "Xvfb should name its display.");
        _environment.insert("DISPLAY",
                            QLatin1Char(':') + QString::fromLatin1(_xvfb.readLine()).trimmed());
        // A bus that starts no services: no desktop portal, so Qt's own dialog.
        writeFile(_home.filePath("session.conf"),
                  "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                  "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
        startProcess(_sessionBus, "dbus-daemon",
                     { "--config-file=" + _home.filePath("session.conf"), "--nofork", "--nopidfile",
                       "--print-address=1" });
        QVERIFY2(waitUntil([this] { return _sessionBus.canReadLine(); }),
                 "The session bus should give its address.");
        _environment.insert("DBUS_SESSION_BUS_ADDRESS",
                            QString::fromLatin1(_sessionBus.readLine()).trimmed());
        startProcess(_windowManager, "openbox", { "--sm-disable" });
        // A window mapped before the window manager runs is never made active.
        QVERIFY2(waitUntil([this] {
                     return rootWindowProperty(QStringLiteral("_NET_SUPPORTING_WM_CHECK"))
                         .contains(QLatin1String("window id"));
                 }),
                 "The window manager should take over the display.");
        startProcess(_accessibilityBus, "/usr/libexec/at-spi-bus-launcher",
                     { "--launch-immediately" });
        startProcess(_orca, "orca", { "--replace" });
        // Orca, a Python program, starts slowly on a busy machine.
        QVERIFY2(waitUntil([this] { return heardLine(QStringLiteral("Screen reader on.")); },
                           3 * waitMs),
                 "Orca should start and speak to the file.");
    }

    void cleanupTestCase()
    {
        for (QProcess *process :
             { &_program, &_orca, &_accessibilityBus, &_windowManager, &_sessionBus, &_xvfb })
            stopProcess(*process);
    }

    // As a new window with a QLineEdit: the field has the focus, and Orca says so.
    void aNewWindowIsHeardWithTheFieldFocused()
    {
        QVERIFY2(launch(),
                 qPrintable("Orca should say the focused field, but said: "
                            + heard().join(QLatin1String(" | "))));
        QCOMPARE(indexOfAnyOf(heard(), _window), 0);
    }

    void deletingASelectionIsHeardAsSuch()
    {
        type(QStringLiteral("ab"));
        // Orca 43 follows a typed character with a space.
        const QStringList echoed { QStringLiteral("b "), QStringLiteral("b") };
        QVERIFY2(waitUntil([&] { return heardAnyOf(echoed); }),
                 "Typed characters should be echoed.");
        step();
        keys({ QStringLiteral("ctrl+a") });
        // Orca says either the text and "selected" or "entire document selected".
        QVERIFY2(waitUntil([this] {
                     return heardLine(QStringLiteral("selected"))
                         || heardLine(QStringLiteral("entire document selected"));
                 }),
                 qPrintable("Ctrl+A should be heard as a selection, but Orca said: "
                            + heard().join(QLatin1String(" | "))));
        step();
        keys({ QStringLiteral("BackSpace") });
        // Orca 43 says the selection was deleted; Orca 48 says the deleted text, as for any
        // BackSpace, and then that the text is no longer selected.
        const QStringList deleted { QStringLiteral("Selection deleted."), QStringLiteral("ab") };
        QVERIFY2(waitUntil([&] { return heardAnyOf(deleted); }),
                 qPrintable("BackSpace should be heard as the selection deleted, but Orca said: "
                            + heard().join(QLatin1String(" | "))));
        const QStringList said = heard();
        const qsizetype unselected = said.indexOf(QStringLiteral("Text unselected."));
        QVERIFY2(unselected < 0 || unselected > indexOfAnyOf(said, deleted),
                 qPrintable("The selection should not be heard going before the text, but Orca "
                            "said: "
                            + said.join(QLatin1String(" | "))));
    }

    // After the dialog, as with QLineEdit: the window, the field and its new text.
    void aChosenFileIsHeardInTheField()
    {
        const QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("pakbon.xlsx")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        keys({ QStringLiteral("ctrl+o") });
        QVERIFY2(waitUntil([this] { return heardLine(QStringLiteral("File name: text.")); }),
                 "The dialog should be heard with its file name field.");
        // Orca reads keys on its own and, on a busy machine, long after the program. A key it
        // reads after the dialog has gone makes it take the window as active without a word, so
        // the window is not heard when it tells so. No key follows Ctrl+O: the name goes into
        // the field and the dialog is confirmed through their accessible actions, as a screen
        // reader's commands do. Orca then asks about the field the dialog had, as it announces
        // the window, so the dialog must not be gone by then.
        const AccessibilityBus bus(_environment.value("DBUS_SESSION_BUS_ADDRESS"));
        const QString typed = bus.setText(QStringLiteral("File name:"), file.fileName());
        QVERIFY2(typed.isEmpty(), qPrintable(typed));
        step();
        const QString pressed = bus.pressButton(QStringLiteral("Open"));
        QVERIFY2(pressed.isEmpty(), qPrintable(pressed));
        const QString text = QStringLiteral("File: '%1'").arg(file.fileName());
        QVERIFY2(waitUntil([&] { return heardLine(text); }),
                 qPrintable("The new text should be heard, but Orca said: "
                            + heard().join(QLatin1String(" | "))));
        const QStringList said = heard();
        const qsizetype window = indexOfAnyOf(said, _window);
        const qsizetype field = said.indexOf(QStringLiteral("De files text."));
        QVERIFY2(window >= 0 && field > window && said.indexOf(text) > field,
                 qPrintable("Orca should say the window, the field, then its text, but said: "
                            + said.join(QLatin1String(" | "))));
    }

    // As a QPushButton with a tooltip: Tab names the button and its shortcut, which is its
    // description, and so does Where Am I, once.
    void theButtonIsHeardWithItsShortcut()
    {
        step();
        keys({ QStringLiteral("Tab") });
        QVERIFY2(waitUntil([this] { return heardButtonWithShortcut(); }),
                 qPrintable("Tab to the button should be heard by its name, role and shortcut, "
                            "but Orca said: "
                            + heard().join(QLatin1String(" | "))));
        // Orca 48 goes on to say the shortcut when the button takes the focus, and on a busy
        // machine that can come after the name has been seen: Where Am I waits until it has.
        step();
        QVERIFY2(echoControl(),
                 qPrintable("Orca should echo the Control key, but said: "
                            + heard().join(QLatin1String(" | "))));
        step();
        keys({ QStringLiteral("KP_Enter") });
        QVERIFY2(waitUntil([this] { return heardButtonWithShortcut(); }),
                 qPrintable("Where Am I should name the button and then its shortcut, but Orca "
                            "said: "
                            + heard().join(QLatin1String(" | "))));
        const QStringList said = heard();
        QVERIFY2(std::count_if(said.begin(), said.end(),
                               [&](const QString &line) { return line.contains("Ctrl+O"); })
                     == 1,
                 qPrintable("Where Am I should say the shortcut once, but Orca said: "
                            + said.join(QLatin1String(" | "))));
    }

    // As Component.GrabFocus on a QLineEdit: the field takes the focus, and Orca follows it.
    void theFieldTakesTheFocusAskedFor()
    {
        step();
        const AccessibilityBus bus(_environment.value("DBUS_SESSION_BUS_ADDRESS"));
        const QString refused = bus.grabFocus(QStringLiteral("text"), QStringLiteral("De files"));
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
        QVERIFY2(waitUntil([this] { return heardLine(QStringLiteral("De files text.")); }),
                 qPrintable("Orca should follow the focus to the field, but said: "
                            + heard().join(QLatin1String(" | "))));
    }

    // The app bar's title is text to read, no stop for the keyboard.
    void theTitleIsTextThatTakesNoFocus()
    {
        const AccessibilityBus bus(_environment.value("DBUS_SESSION_BUS_ADDRESS"));
        const QList<AccessibilityBus::Element> labels = bus.elements(QStringLiteral("label"));
        const auto title = std::find_if(labels.begin(), labels.end(), [](const auto &label) {
            return label.name == QLatin1String("Brenvo - pakbon");
        });
        QVERIFY2(title != labels.end(), "The title should be a label named by its text.");
        QVERIFY2(!title->focusable, "The title should not take the focus.");
        QCOMPARE(title->text, QStringLiteral("Brenvo - pakbon"));
    }

    // As QLineEdit's: each row read without its mnemonic's "&" and with its shortcut, and a row
    // whose edit does not apply dimmed.
    void theEditMenuIsReadAsQLineEdits()
    {
        QList<AccessibilityBus::Element> rows;
        QVERIFY2(openMenuAtItsLastRow(&rows),
                 qPrintable("The menu key and Up should be heard as Select All and its shortcut, "
                            "but Orca said: "
                            + heard().join(QLatin1String(" | "))));
        QStringList names;
        for (const AccessibilityBus::Element &row : std::as_const(rows)) {
            if (!row.name.isEmpty())
                names.append(row.name);
        }
        QCOMPARE(names,
                 (QStringList { "Undo\tCtrl+Z", "Redo\tCtrl+Shift+Z", "Cut\tCtrl+X", "Copy\tCtrl+C",
                                "Paste\tCtrl+V", "Delete", "Select All\tCtrl+A" }));
        // The field holds a chosen file, with nothing selected and nothing to undo.
        for (const AccessibilityBus::Element &row : std::as_const(rows)) {
            const bool applies = row.name.startsWith(QLatin1String("Select All"))
                || row.name.startsWith(QLatin1String("Paste"));
            if (!row.name.isEmpty() && !applies)
                QVERIFY2(!row.sensitive, qPrintable(row.name + " should be dimmed."));
        }
        QVERIFY2(rows.constLast().sensitive, "Select All should apply.");
        QVERIFY2(!heard().join(QString()).contains(QLatin1Char('&')),
                 "No row should be heard with its \"&\".");
        QVERIFY2(closeMenu(), "Escape should close the menu, back to the field.");
    }

    void theEditMenuIsUsableWhole_data()
    {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QSize>("size");
        QTest::newRow("at the window's least size") << QStringList() << QSize(360, 160);
        QTest::newRow("at scale 2")
            << QStringList { QStringLiteral("QT_SCALE_FACTOR=2") } << QSize();
    }

    // Where the window is small or drawn large, the menu still shows every row on the screen, and
    // the keys reach its last one.
    void theEditMenuIsUsableWhole()
    {
        QFETCH(QStringList, variables);
        QFETCH(QSize, size);
        if (!variables.isEmpty()) {
            QVERIFY2(launch(variables), "The program should start anew, its field heard.");
            // Something for Select All to select.
            type(QStringLiteral("ab"));
            const QStringList echoed { QStringLiteral("b "), QStringLiteral("b") };
            QVERIFY2(waitUntil([&] { return heardAnyOf(echoed); }),
                     "Typed characters should be echoed.");
        }
        if (size.isValid()) {
            QProcess xdotool;
            xdotool.setProcessEnvironment(_environment);
            xdotool.start(QStringLiteral("xdotool"),
                          { QStringLiteral("windowsize"), QStringLiteral("--sync"), programWindow(),
                            QString::number(size.width()), QString::number(size.height()) });
            QVERIFY(xdotool.waitForFinished(waitMs));
        }
        QList<AccessibilityBus::Element> rows;
        QVERIFY2(openMenuAtItsLastRow(&rows),
                 qPrintable("The menu key and Up should reach Select All, the last row, but Orca "
                            "said: "
                            + heard().join(QLatin1String(" | "))));
        const QRect screen(0, 0, 1280, 800);
        for (const AccessibilityBus::Element &row : std::as_const(rows)) {
            QVERIFY2(row.showing && screen.contains(row.extents),
                     qPrintable(QStringLiteral("The row \"%1\" should show on the screen, not at "
                                               "%2,%3 %4x%5.")
                                    .arg(row.name)
                                    .arg(row.extents.x())
                                    .arg(row.extents.y())
                                    .arg(row.extents.width())
                                    .arg(row.extents.height())));
        }
        QVERIFY2(closeMenu(), "Escape should close the menu, back to the field.");
    }
};

QTEST_GUILESS_MAIN(TestOrcaEndToEnd)
#include "tst_e2e_orca.moc"
