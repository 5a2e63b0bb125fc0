/*
 * Tests the state behind the home page without any window: how a dialog's answer or a drop becomes
 * the selection, the field's text and one line in the log. Each test calls the ON_ methods as the
 * page would, then plays the other side by answering the requests that the fake dialog or fake
 * portal has recorded. Since those answers come only when the test gives them, it can look at the
 * state while a dialog is open or a portal has yet to reply. A log capture is started after the
 * set-up steps, so that it holds only what the step under test writes.
 */
#include "fakefileopendialog.h"
#include "fakefiletransfer.h"
#include "logcapture.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include <myhomepagestate.h>

#include <memory>

namespace {

// Keeps the order of the files, so comparing the result checks their order as well as their names.
QStringList pathsOf(const QList<SelectedFile> &files)
{
    QStringList paths;
    for (const SelectedFile &file : files)
        paths.append(file.path);
    return paths;
}

} // namespace

class TestMyHomePageState : public QObject
{
    Q_OBJECT

private:
    // Borrowed from _state, which owns the dialog. A test that puts another state in place, as the
    // sandbox tests do, must not use this pointer or choose() afterwards, because the dialog went
    // with the old state.
    FakeFileOpenDialog *_dialog = nullptr;
    std::unique_ptr<MyHomePageState> _state;

    QString fieldText() const { return _state->controller().text(); }

    // Presses the button and lets the dialog answer at once.
    void choose(const QStringList &paths)
    {
        // The request is added during this call, so the newest one is the one to answer. If a
        // dialog were still open, no request would be added and the older one would be answered
        // again.
        _state->ON_SelectSpreadsheet(nullptr);
        _dialog->requests.back().chosen(paths);
    }

private slots:
    void init()
    {
        auto dialog = std::make_unique<FakeFileOpenDialog>();
        _dialog = dialog.get();
        _state = std::make_unique<MyHomePageState>(std::move(dialog));
    }

    void asksForSpreadsheetsInOneLabelledGroup()
    {
        LogCapture log;
        _state->ON_SelectSpreadsheet(nullptr);

        QCOMPARE(_dialog->requests.size(), size_t(1));
        // Refers to the request itself, which stays in place because the test opens no further
        // dialog.
        const FileTypeGroup &group = _dialog->requests.front().group;
        QCOMPARE(group.label, QStringLiteral("Spreadsheets (xlsx, xlsm, ods, csv, tsv)"));
        // The order counts as well, and matches the one in the label, so a new type has to be
        // added to both.
        QCOMPARE(group.extensions, QStringList({ "xlsx", "xlsm", "ods", "csv", "tsv" }));

        QVERIFY2(fieldText().isEmpty() && _state->spreadsheet().isEmpty(),
                 "Nothing should change while the dialog is open.");
        QVERIFY2(log.messages.isEmpty(), "Nothing should be logged while the dialog is open.");
    }

    void showsAndLogsTheChosenFiles_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("shown");

        QTest::newRow("one file") << QStringList { "/a/b.xlsx" } << "[File: '/a/b.xlsx']"
                                  << "File: '/a/b.xlsx'";
        QTest::newRow("two files, in the dialog's order")
            << QStringList { "/x/a.csv", "/x/b.ods" } << "[File: '/x/a.csv', File: '/x/b.ods']"
            << "File: '/x/a.csv', File: '/x/b.ods'";
        // Quotes and commas are passed on as they are, so the text is meant for reading: it cannot
        // be split back into paths without doubt. The selection itself keeps the separate paths.
        QTest::newRow("separator and quote inside a path, unescaped")
            << QStringList { "/x/Jan, Piet's.xlsx" } << "[File: '/x/Jan, Piet's.xlsx']"
            << "File: '/x/Jan, Piet's.xlsx'";
        QTest::newRow("non-ASCII, '#' and '%'")
            << QStringList { "/x/Café #2 100%.ods" } << "[File: '/x/Café #2 100%.ods']"
            << "File: '/x/Café #2 100%.ods'";
        QTest::newRow("Windows path") << QStringList { R"(C:\Users\an\REPORT.XLSX)" }
                                      << R"([File: 'C:\Users\an\REPORT.XLSX'])"
                                      << R"(File: 'C:\Users\an\REPORT.XLSX')";
        QTest::newRow("control characters: escaped in the log, exact in the field")
            << QStringList { "/x/a\n[File: 'b.csv']\x1b[31m\u202e.csv" }
            << R"([File: '/x/a\x0a[File: 'b.csv']\x1b[31m\u202e.csv'])"
            << "File: '/x/a\n[File: 'b.csv']\x1b[31m\u202e.csv'";
    }

    void showsAndLogsTheChosenFiles()
    {
        QFETCH(QStringList, paths);
        QFETCH(QString, logged);
        QFETCH(QString, shown);

        LogCapture log;
        choose(paths);

        QCOMPARE(log.texts(QtDebugMsg), QStringList { logged });
        // Counts messages of every level, so a warning beside the expected debug line fails the
        // test too.
        QCOMPARE(log.messages.size(), 1);
        QCOMPARE(fieldText(), shown);
        QCOMPARE(pathsOf(_state->spreadsheet()), paths);
    }

    void newSelectionReplacesTheOldOneAndTypedText()
    {
        choose({ "/x/a.csv", "/x/b.ods" });
        // Typing changes the text only. The earlier two files are still selected at this point,
        // and the next choice has to replace both.
        _state->controller().setText(QStringLiteral("getypt"));

        choose({ "/y/c.tsv" });

        QCOMPARE(pathsOf(_state->spreadsheet()), QStringList { "/y/c.tsv" });
        QCOMPARE(fieldText(), QStringLiteral("File: '/y/c.tsv'"));
    }

    void cancelChangesNothing()
    {
        choose({ "/x/a.csv" });
        _state->controller().setText(QStringLiteral("getypt"));

        LogCapture log;
        choose({});

        QCOMPARE(fieldText(), QStringLiteral("getypt"));
        // The text and the selection are kept apart: the field still shows what was typed, while
        // the selection is still the file chosen before it.
        QCOMPARE(pathsOf(_state->spreadsheet()), QStringList { "/x/a.csv" });
        QVERIFY2(log.messages.isEmpty(), "A cancelled dialog should log nothing.");
    }

    void failingDialogIsReportedAndChangesNothing()
    {
        choose({ "/x/a.csv" });

        LogCapture log;
        _state->ON_SelectSpreadsheet(nullptr);
        // A failure ends the request just as an answer does. The choice at the end of this test
        // would get no dialog if the state still took this one for open.
        _dialog->requests.back().failed(QStringLiteral("no dialog service"));

        const QStringList warnings = log.texts(QtWarningMsg);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.front().contains(QLatin1String("no dialog service")),
                 qPrintable("The warning should give the dialog's reason: " + warnings.front()));
        QVERIFY2(log.texts(QtDebugMsg).isEmpty(), "A failure should not log a selection.");
        QCOMPARE(fieldText(), QStringLiteral("File: '/x/a.csv'"));
        QCOMPARE(pathsOf(_state->spreadsheet()), QStringList { "/x/a.csv" });

        choose({ "/x/b.ods" });
        QVERIFY2(fieldText() == QLatin1String("File: '/x/b.ods'"),
                 "The button should keep working after a failure.");
    }

    void dropIsASelectionLikeADialogChoice_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("taken");

        QTest::newRow("spreadsheets in mixed case") << QStringList { "b.CSV", "a.Xlsx" } << true;
        QTest::newRow("one item of another type") << QStringList { "a.xlsx", "notes.txt" } << false;
    }

    void dropIsASelectionLikeADialogChoice()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, taken);
        QTemporaryDir folder;
        QByteArray uriList;
        QStringList paths;
        for (const QString &name : names) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One encoded address to a line, each ended by a carriage return and line feed, as the
            // text/uri-list format has it.
            uriList += QUrl::fromLocalFile(file.fileName()).toEncoded() + "\r\n";
            paths.append(QDir::toNativeSeparators(file.fileName()));
        }
        // Text that is already there shows whether a refused drop really leaves the field alone;
        // an empty field could not tell.
        _state->controller().setText(QStringLiteral("getypt"));
        QMimeData data;
        data.setData(QStringLiteral("text/uri-list"), uriList);

        // The first call is the question asked during the drag, the second the drop itself. The
        // drop is made even after a refusal, so it has to check the files on its own account. One
        // file of another type refuses the whole drop, not just that file.
        QCOMPARE(_state->acceptsDrop(data), taken);
        LogCapture log;
        _state->ON_DropSpreadsheets(data);

        if (taken) {
            // Both rows have exactly two names, which the fixed indexes rely on.
            const QString forms = QStringLiteral("File: '%1', File: '%2'").arg(paths[0], paths[1]);
            QCOMPARE(log.texts(QtDebugMsg),
                     QStringList { QLatin1Char('[') + forms + QLatin1Char(']') });
            QCOMPARE(fieldText(), forms);
            QCOMPARE(pathsOf(_state->spreadsheet()), paths);
        } else {
            QVERIFY2(log.messages.isEmpty(), "A refused drop should log nothing.");
            QCOMPARE(fieldText(), QStringLiteral("getypt"));
            QVERIFY2(_state->spreadsheet().isEmpty(), "A refused drop should select nothing.");
        }
    }

    void dropInASandboxIsReadThroughTheFileTransferPortal_data()
    {
        QTest::addColumn<bool>("sandboxed");
        // How it answers: "spreadsheets", "other", "gone" (a file deleted meanwhile), "refuses",
        // or "late" (with the spreadsheets, once a dialog has opened).
        QTest::addColumn<QString>("portal");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("warned");

        QTest::newRow("the key's spreadsheets") << true << "spreadsheets" << true << QString();
        QTest::newRow("a key for another type")
            << true << "other" << false << "not all existing spreadsheets";
        QTest::newRow("a key for a file that has gone")
            << true << "gone" << false << "not all existing spreadsheets";
        // The files themselves are fine in this row. What refuses them is the dialog that opened
        // between the request and its answer.
        QTest::newRow("an answer after a dialog opened")
            << true << "late" << false << "a dialog opened while";
        QTest::newRow("a key the portal refuses")
            << true << "refuses" << false << "refused their key: no such transfer";
        QTest::newRow("outside a sandbox, the key is not asked for")
            << false << "" << false << QString();
    }

    // The drag of a sandboxed program's host files: their paths, which do not exist here, and
    // the key that the portal turns into paths that do.
    void dropInASandboxIsReadThroughTheFileTransferPortal()
    {
        QFETCH(bool, sandboxed);
        QFETCH(QString, portal);
        QFETCH(bool, taken);
        QFETCH(QString, warned);
        QTemporaryDir folder;
        for (const char *name : { "b.ods", "a.csv", "notes.txt" })
            QVERIFY(QFile(folder.filePath(QString::fromUtf8(name))).open(QIODevice::WriteOnly));
        auto transfer = std::make_unique<FakeFileTransfer>(sandboxed);
        FakeFileTransfer *portalSide = transfer.get();
        // Replaces the state made in init(), and the dialog it owned with it, so _dialog must not
        // be used from here on.
        _state = std::make_unique<MyHomePageState>(std::make_unique<FakeFileOpenDialog>(),
                                                   std::move(transfer));
        // "refuses" has no entry because it is answered through refused instead. "gone" names a
        // file that was not created in the folder above, so the portal's answer alone must not be
        // enough.
        const QMap<QString, QStringList> answers {
            { "spreadsheets", { folder.filePath("b.ods"), folder.filePath("a.csv") } },
            { "late", { folder.filePath("b.ods"), folder.filePath("a.csv") } },
            { "other", { folder.filePath("a.csv"), folder.filePath("notes.txt") } },
            { "gone", { folder.filePath("b.ods"), folder.filePath("gone.csv") } },
        };
        QMimeData data;
        // This path does not exist where the test runs, so a selection can only come from the key.
        data.setData(QStringLiteral("text/uri-list"), "file:///host/only/b.ods\r\n");
        // The length of 4 takes in the closing zero byte. The key the portal is asked for further
        // down has to be "k3y" without it.
        data.setData(QStringLiteral("application/vnd.portal.filetransfer"),
                     QByteArray("k3y", 4)); // ended as a C string

        LogCapture log;
        // In a sandbox the key is enough to let the drag in, though the listed path cannot be
        // found. Outside one the path is all that counts, and the drag is refused.
        QCOMPARE(_state->acceptsDrop(data), sandboxed);
        // True here means only that the portal has been asked. It comes back before the answer, so
        // even the rows that end in a refusal give true, and the outcome shows later in the
        // selection and the log.
        QCOMPARE(_state->ON_DropSpreadsheets(data), sandboxed);
        QVERIFY2(portalSide->requests.size() == (sandboxed ? 1 : 0),
                 "The portal should be asked for the key's files only in a sandbox.");
        if (portal == QLatin1String("refuses")) {
            portalSide->requests.front().refused(QStringLiteral("no such transfer"));
        } else if (!portal.isEmpty()) {
            QCOMPARE(portalSide->requests.front().key, QStringLiteral("k3y"));
            // Opens the dialog after the portal was asked and before it answers. The late answer
            // must not change the selection under an open dialog.
            if (portal == QLatin1String("late"))
                _state->ON_SelectSpreadsheet(nullptr);
            portalSide->requests.front().retrieved(answers.value(portal));
        }

        if (taken) {
            QCOMPARE(pathsOf(_state->spreadsheet()), answers.value(portal));
            QCOMPARE(log.texts(QtDebugMsg).size(), 1);
        } else {
            QVERIFY2(_state->spreadsheet().isEmpty() && log.texts(QtDebugMsg).isEmpty(),
                     "A refused drop should select and log nothing.");
        }
        const QStringList warnings = log.texts(QtWarningMsg);
        // A row that names no warning must have none; any other must have exactly one, holding the
        // given words.
        QVERIFY2(warned.isEmpty() ? warnings.isEmpty()
                                  : warnings.size() == 1 && warnings.front().contains(warned),
                 qPrintable("Expected a warning of '" + warned + "': " + warnings.join(u'|')));
    }

    void dropOfHostFilesInASandboxIsRefusedSayingWhy()
    {
        _state = std::make_unique<MyHomePageState>(std::make_unique<FakeFileOpenDialog>(),
                                                   std::make_unique<FakeFileTransfer>(true));
        QMimeData data;
        // Addresses only, with no portal key, so there is nothing the paths could be exchanged
        // for.
        data.setUrls({ QUrl::fromLocalFile(QStringLiteral("/host/only/b.ods")) });
        LogCapture log;
        // Accepted although the drop will fail: a drag refused at once would never reach the drop,
        // which is where the reason is logged.
        QVERIFY2(_state->acceptsDrop(data), "The drag should come in, to be told why not.");
        QVERIFY2(!_state->ON_DropSpreadsheets(data), "The drop should be refused.");
        const QStringList warnings = log.texts(QtWarningMsg);
        QVERIFY2(warnings.size() == 1
                     && warnings.front().contains("do not exist inside the sandbox"),
                 qPrintable("The warning should say why: " + warnings.join(u'|')));
    }

    void oneDialogAtATime_data()
    {
        QTest::addColumn<QString>("closing");
        QTest::newRow("files chosen") << "chosen";
        QTest::newRow("cancelled") << "cancelled";
        QTest::newRow("dialog failed") << "failed";
    }

    void oneDialogAtATime()
    {
        QFETCH(QString, closing);
        QTemporaryDir folder;
        QFile dropped(folder.filePath(QStringLiteral("dropped.xlsx")));
        QVERIFY(dropped.open(QIODevice::WriteOnly));
        QMimeData drop;
        drop.setUrls({ QUrl::fromLocalFile(dropped.fileName()) });

        _state->ON_SelectSpreadsheet(nullptr);
        LogCapture log;
        // The second press has to be ignored without a word, hence the log capture that starts
        // just before it.
        _state->ON_SelectSpreadsheet(nullptr);
        QVERIFY2(_dialog->requests.size() == 1,
                 "A second press while the dialog is open should open no second dialog.");
        // Both the question and the drop itself are tried, since a drag may have been accepted
        // before the dialog opened.
        QVERIFY2(!_state->acceptsDrop(drop) && !_state->ON_DropSpreadsheets(drop),
                 "A drop while the dialog is open should be refused.");
        QVERIFY2(log.messages.isEmpty() && fieldText().isEmpty(),
                 "Nothing should change while the dialog is open.");

        // Used only up to the answer below. The next ON_SelectSpreadsheet() adds to the same list
        // of requests, after which this reference should not be relied on.
        FakeFileOpenDialog::Request &open = _dialog->requests.front();
        if (closing == QLatin1String("failed"))
            open.failed(QStringLiteral("no dialog service"));
        else
            open.chosen(closing == QLatin1String("chosen") ? QStringList { "/a.xlsx" }
                                                           : QStringList {});

        // Holds for all three ways of closing. One that forgot to mark the dialog as closed would
        // block drops and presses from then on.
        QVERIFY2(_state->acceptsDrop(drop), "Once the dialog is closed, a drop should be taken.");
        _state->ON_SelectSpreadsheet(nullptr);
        QVERIFY2(_dialog->requests.size() == 2,
                 "Once the dialog is closed, a press should open the next one.");
        _dialog->requests.back().chosen({ "/b.xlsx" });
        QCOMPARE(fieldText(), QStringLiteral("File: '/b.xlsx'"));
        QVERIFY2(_state->ON_DropSpreadsheets(drop), "After that, a drop should be a selection.");
        // The dropped file alone is left: a drop replaces the choice of "/b.xlsx" just as a second
        // choice would.
        QCOMPARE(pathsOf(_state->spreadsheet()),
                 QStringList { QDir::toNativeSeparators(dropped.fileName()) });
    }
};

// Runs with a QCoreApplication only, so the state has to work without widgets or a screen.
QTEST_GUILESS_MAIN(TestMyHomePageState)
#include "tst_myhomepagestate.moc"
