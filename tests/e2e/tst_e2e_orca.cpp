#include "accessibilitybus.h"
#include "desktopsuite.h"
#include "privatebus.h"
#include "x11desktop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

// The program heard through Orca itself, on the X11 desktop with a session bus and accessibility
// bus of its own. Orca speaks through speech-dispatcher to a module that writes each utterance
// as a line of a file, which the test reads. The program started in the first test goes on
// through the rest, as a person's session does.
class TestOrcaEndToEnd : public DesktopSuite
{
    Q_OBJECT

public:
    TestOrcaEndToEnd()
        : DesktopSuite(_desktop, Program::GoesOn)
    { }

private:
    X11Desktop _desktop;
    QProcess _orca;
    // The same things as Orca 43, 48 and 51 word them: Orca 48 leaves out the window's full
    // stop, names it without its role when it comes back from a dialog, and says "button";
    // Orca 51 leaves out the full stop after a field too.
    const QStringList _window { QStringLiteral("Brenvo - pakbon frame."),
                                QStringLiteral("Brenvo - pakbon frame"),
                                QStringLiteral("Brenvo - pakbon") };
    const QStringList _field { QStringLiteral("De files text."), QStringLiteral("De files text") };
    const QStringList _nameField { QStringLiteral("File name: text."),
                                   QStringLiteral("File name: text") };
    const QStringList _button { QStringLiteral("Kies de files push button."),
                                QStringLiteral("Kies de files button."),
                                QStringLiteral("Kies de files button") };
    // Control pressed alone, echoed; it does nothing in the program. Orca speaks in turn, so once
    // this is heard, all it had still to say before it has been said.
    const QStringList _control { QStringLiteral("left control "), QStringLiteral("left control") };
    // Where in the spoken lines the current step began.
    qsizetype _heardBefore = 0;
    // Orca's release, by its major number.
    int _orcaMajor = 0;

    QString spokenPath() const { return _desktop.homePath() + QStringLiteral("/spoken.txt"); }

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
            QString sameLine = button;
            if (sameLine.endsWith(QLatin1Char('.')))
                sameLine.chop(1);
            for (const QString &key : shortcut) {
                if (heardInTurn({ button, key }) || heardLine(sameLine + QLatin1Char(' ') + key))
                    return true;
            }
        }
        return false;
    }

    // Starts the program anew with these variables; says why not where its window does not show
    // or Orca does not say its field.
    QString launch(const QStringList &variables = {})
    {
        _desktop.quit();
        step();
        if (!_desktop.launch(DialogKind::Qt, {},
                             QStringList { "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1" } + variables))
            return QStringLiteral("The program should show its window.");
        if (!waitUntil([this] { return heardAnyOf(_field); }))
            return "Orca should say the focused field, but said: "
                + heard().join(QLatin1String(" | "));
        return QString();
    }

    // Opens the field's edit menu and makes its last row current, as a screen reader's user
    // does; says whether Orca said that row, Select All. The menu's rows, as the screen reader
    // finds them from the row it was told has the focus, go to `rows`.
    bool openMenuAtItsLastRow(QList<AccessibilityBus::Element> *rows)
    {
        const AccessibilityBus bus(_desktop.environment().value("DBUS_SESSION_BUS_ADDRESS"));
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
            saveForTheRecord(_desktop.screenPicture(), QStringLiteral("orca-menu-not-opened"));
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
        return waitUntil([this] { return heardAnyOf(_field); });
    }

    bool echoControl()
    {
        keys({ QStringLiteral("Control_L") });
        return waitUntil([this] { return heardAnyOf(_control); });
    }

    void keys(const QStringList &names) { _desktop.keys(names); }
    void type(const QString &text) { _desktop.type(text); }

    static bool writeFile(const QString &path, const QByteArray &content)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }

    // Orca and what it speaks through, on the desktop's own accessibility bus.
    QString startOnTheDesktop() override
    {
        // Speech goes to a file: the generic module runs a command, with no sound device.
        const QString home = _desktop.homePath();
        if (!writeFile(home + "/.config/speech-dispatcher/speechd.conf",
                       "AudioOutputMethod \"libao\"\n"
                       "AddModule \"file\" \"sd_generic\" \"file.conf\"\n"
                       "DefaultModule file\n")
            || !writeFile(home + "/.config/speech-dispatcher/modules/file.conf",
                          "GenericExecuteSynth \"printf '%s\\\\n' '$DATA' >> '"
                              + spokenPath().toUtf8()
                              + "'\"\n"
                                "GenericCmdDependency \"printf\"\n"
                                "AddVoice \"en\" \"MALE1\" \"file\"\n")
            || !writeFile(home + "/.libao", "default_driver=null\n"))
            return QStringLiteral("Speech could not be set up in the desktop's home.");
        // Orca looks for other Orcas of its user with pgrep, and refuses to start beside one, or
        // with --replace kills it: one of another suite or a person's would change what is
        // heard here. This desktop's Orca is the only one on its display and buses, so its
        // pgrep finds none.
        const QString tools = home + QStringLiteral("/bin");
        if (!writeFile(tools + "/pgrep", "#!/bin/sh\nexit 1\n")
            || !QFile::setPermissions(tools + "/pgrep",
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner))
            return QStringLiteral("Orca's own pgrep could not be written.");
        QProcess version;
        version.start("orca", { "--version" });
        version.waitForFinished(waitMs);
        // It prints "43.1", or "Orca version 51.1, ..." from Orca 51.
        _orcaMajor = QRegularExpression(QStringLiteral("(\\d+)\\."))
                         .match(QString::fromUtf8(version.readAllStandardOutput()))
                         .captured(1)
                         .toInt();
        const QString failure = _desktop.startAccessibility();
        if (!failure.isEmpty())
            return failure;
        QProcessEnvironment environment = _desktop.environment();
        environment.insert("PATH", tools + QLatin1Char(':') + environment.value("PATH"));
        keepOutputForTheRecord(_orca, "orca.log");
        _orca.setProcessEnvironment(environment);
        _orca.start("orca", QStringList());
        if (!_orca.waitForStarted(waitMs))
            return QStringLiteral("Orca did not start.");
        // Orca, a Python program, starts slowly on a busy machine.
        if (!waitUntil([this] { return heardLine(QStringLiteral("Screen reader on.")); },
                       3 * waitMs))
            return QStringLiteral("Orca should start and speak to the file, but said: %1 (%2).")
                .arg(heard().join(QLatin1String(" | ")),
                     _orca.state() == QProcess::Running
                         ? QStringLiteral("it runs")
                         : QStringLiteral("it ended with status %1").arg(_orca.exitCode()));
        return QString();
    }

private slots:
    void cleanupTestCase() { stopProcess(_orca); }

    // As a new window with a QLineEdit: the field has the focus, and Orca says so.
    void aNewWindowIsHeardWithTheFieldFocused()
    {
        const QString failure = launch();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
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
        // BackSpace, and then that the text is no longer selected; Orca 51 says the key alone,
        // as it does in a QLineEdit.
        const QStringList deleted { _orcaMajor <= 43      ? QStringLiteral("Selection deleted.")
                                        : _orcaMajor < 51 ? QStringLiteral("ab")
                                                          : QStringLiteral("backspace") };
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
        const QTemporaryDir folder = _desktop.spreadsheetFolder({ "pakbon.xlsx" });
        const QFile file(folder.filePath(QStringLiteral("pakbon.xlsx")));
        keys({ QStringLiteral("ctrl+o") });
        QVERIFY2(waitUntil([this] { return heardAnyOf(_nameField); }),
                 "The dialog should be heard with its file name field.");
        // Orca reads keys on its own and, on a busy machine, long after the program. A key it
        // reads after the dialog has gone makes it take the window as active without a word, so
        // the window is not heard when it tells so. No key follows Ctrl+O: the name goes into
        // the field and the dialog is confirmed through their accessible actions, as a screen
        // reader's commands do. Orca then asks about the field the dialog had, as it announces
        // the window, so the dialog must not be gone by then.
        const AccessibilityBus bus(_desktop.environment().value("DBUS_SESSION_BUS_ADDRESS"));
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
        const qsizetype field = indexOfAnyOf(said, _field);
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
        const AccessibilityBus bus(_desktop.environment().value("DBUS_SESSION_BUS_ADDRESS"));
        const QString refused = bus.grabFocus(QStringLiteral("text"), QStringLiteral("De files"));
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
        QVERIFY2(waitUntil([this] { return heardAnyOf(_field); }),
                 qPrintable("Orca should follow the focus to the field, but said: "
                            + heard().join(QLatin1String(" | "))));
    }

    // The app bar's title is text to read, no stop for the keyboard.
    void theTitleIsTextThatTakesNoFocus()
    {
        const AccessibilityBus bus(_desktop.environment().value("DBUS_SESSION_BUS_ADDRESS"));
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
            const QString failure = launch(variables);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            // Something for Select All to select.
            type(QStringLiteral("ab"));
            const QStringList echoed { QStringLiteral("b "), QStringLiteral("b") };
            QVERIFY2(waitUntil([&] { return heardAnyOf(echoed); }),
                     "Typed characters should be echoed.");
        }
        if (size.isValid())
            _desktop.tool("xdotool",
                          { "windowsize", "--sync", _desktop.windowId(),
                            QString::number(size.width()), QString::number(size.height()) });
        QList<AccessibilityBus::Element> rows;
        QVERIFY2(openMenuAtItsLastRow(&rows),
                 qPrintable("The menu key and Up should reach Select All, the last row, but Orca "
                            "said: "
                            + heard().join(QLatin1String(" | "))));
        const QRect screen(QPoint(0, 0), _desktop.screenPicture().size());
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
