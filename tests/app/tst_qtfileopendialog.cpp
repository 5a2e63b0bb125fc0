/*
 * Opens real QFileDialog widgets through one QtFileOpenDialog and plays the user on them:
 * rejecting, accepting several names, and typing a name with its completion list. openDialog()
 * clears the previous answer, opens, and returns the visible dialog; the callbacks then store the
 * outcome in _chosen or _failure for the test to inspect. The dialog object and its folder are
 * shared by all slots, which Qt Test runs in the order they are declared. The check for the home
 * folder therefore has to stay before the test that accepts files, as that choice changes where
 * later dialogs open.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <qtfileopendialog.h>

#include <dialogfolder.h>
#include <myhomepagestate.h>
#include <statewait.h>

#include <optional>

// Drives Qt's own widget dialog, which is what QFileDialog shows where no native one exists.
class TestQtFileOpenDialog : public QObject
{
    Q_OBJECT

private:
    DialogFolder _folder;
    // Members are built in the order of declaration, so _folder has to stay above this line, whose
    // initializer uses it.
    QtFileOpenDialog _dialog { QtFileOpenDialog::Look::Native, _folder };
    // Three states matter here: no value means not answered yet, an empty list means cancelled,
    // and a filled list holds the chosen paths.
    std::optional<QStringList> _chosen;
    std::optional<QString> _failure;
    // A widget popup still shown when the dialog answered, which would hold the pointer.
    QPointer<QWidget> _popupAtAnswer;

    QFileDialog *openDialog(QWindow *window = nullptr)
    {
        _chosen.reset();
        _failure.reset();
        _dialog.open(
            window, MyHomePageState::spreadsheetFileTypeGroup(),
            [this](const QStringList &paths) {
                _chosen = paths;
                _popupAtAnswer = QApplication::activePopupWidget();
            },
            [this](const QString &reason) { _failure = reason; });
        // The dialog is not handed out by open(), so it is searched among the top-level widgets.
        // The visibility test is needed because a dialog that has answered stays around hidden and
        // would otherwise be found instead of the new one.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *fileDialog = qobject_cast<QFileDialog *>(widget);
            if (fileDialog && fileDialog->isVisible())
                return fileDialog;
        }
        return nullptr;
    }

private slots:
    void patternsFollowTheLabel()
    {
        // The label already has parentheses of its own; the patterns go in a second pair after it,
        // and on freedesktop builds csv becomes *.[cC][sS][vV].
        const FileTypeGroup group { QStringLiteral("Spreadsheets (xlsx, csv)"), { "xlsx", "csv" } };
#ifdef BRENVO_FREEDESKTOP
        const QString expected
            = QStringLiteral("Spreadsheets (xlsx, csv) (*.[xX][lL][sS][xX] *.[cC][sS][vV])");
#else
        const QString expected = QStringLiteral("Spreadsheets (xlsx, csv) (*.xlsx *.csv)");
#endif
        QCOMPARE(QtFileOpenDialog::nameFilter(group), expected);
    }

    void opensForSeveralExistingSpreadsheetsAtHome()
    {
        QFileDialog *dialog = openDialog();
        QVERIFY2(dialog, "Opening should show a file dialog.");
        QVERIFY2(!_chosen && !_failure, "The dialog should not answer before the user does.");

        QCOMPARE(dialog->windowTitle(), QStringLiteral("Kies de files"));
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
        QVERIFY(dialog->testOption(QFileDialog::HideNameFilterDetails));
        QCOMPARE(dialog->nameFilters(),
                 QStringList {
                     QtFileOpenDialog::nameFilter(MyHomePageState::spreadsheetFileTypeGroup()) });
        QCOMPARE(dialog->directory().absolutePath(), QDir::home().absolutePath());

        dialog->reject();
        // Both halves are needed: the first shows that the callback ran, the second that it
        // brought no paths.
        QVERIFY2(_chosen && _chosen->isEmpty(), "Cancel should answer with no files.");
    }

    void opensOverItsWindowAndBlocksIt()
    {
        QWindow window;
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, waitMs));

        QFileDialog *dialog = openDialog(&window);
        QVERIFY(dialog && dialog->windowHandle());
        QVERIFY2(dialog->windowHandle()->transientParent() == &window,
                 "The dialog should belong to the window it was asked from.");
        QCOMPARE(dialog->windowHandle()->modality(), Qt::WindowModal);
        dialog->reject();
    }

    void returnsChosenPathsUnchangedAndReopensThere()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QStringList names { "b, c's #1 100%.xlsx", "café.ods", "REPORT.XLSX" };
        for (const QString &name : names) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        QFileDialog *dialog = openDialog();
        QVERIFY(dialog);
        dialog->setDirectory(folder.path());
        // Several names go into the name field as quoted strings with a space between them. The
        // join supplies the inner quotes and arg() the outer two, so the comma, spaces and
        // apostrophe in the first name do not split it.
        dialog->selectFile(QStringLiteral("\"%1\"").arg(names.join(QStringLiteral("\" \""))));
        // accept() is protected in QFileDialog but public in QDialog; the call is virtual, so the
        // cast still runs the file dialog's own version.
        static_cast<QDialog *>(dialog)->accept();

        QVERIFY2(_chosen, "Accepting should answer with the chosen files.");
        QStringList expected;
        for (const QString &name : names)
            expected.append(QDir::toNativeSeparators(folder.filePath(name)));
        QCOMPARE(*_chosen, expected);

        dialog = openDialog();
        QVERIFY(dialog);
        QVERIFY2(dialog->directory() == QDir(folder.path()),
                 "The next dialog should open in the folder of the last choice.");
        dialog->reject();
    }

    void keepsOnlyTheLastDialogOnceItHasAnswered()
    {
        const QPointer<QFileDialog> first = openDialog();
        QVERIFY(first);
        first->reject();
        // Deferred deletions wait for an event loop, so they are forced through here. Without this
        // the check below would pass even if the dialog had already been scheduled for deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(first && !first->isVisible(),
                 "A dialog that has answered should stay, hidden, for a screen reader that still "
                 "asks about it.");

        QFileDialog *second = openDialog();
        QVERIFY(second && second != first);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(!first, "The last dialog should go once the next one opens.");
        second->reject();
    }

    void typedNameIsTakenWithItsCompletionListClosed()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QFile file(folder.filePath(QStringLiteral("eerste.xlsx")));
        QVERIFY(file.open(QIODevice::WriteOnly));

        QFileDialog *dialog = openDialog();
        QVERIFY(dialog);
        dialog->setDirectory(folder.path());
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        // The list of completions comes once the folder has been read; until then, type again.
        QVERIFY2(QTest::qWaitFor(
                     [name] {
                         // The field is emptied before each attempt, or a retry would append to
                         // the name already there. An attempt waits up to 500 ms for the popup,
                         // and the outer wait repeats it until waitMs runs out.
                         name->clear();
                         QTest::keyClicks(name, QStringLiteral("eerste.xlsx"));
                         return QTest::qWaitFor([] { return QApplication::activePopupWidget(); },
                                                500);
                     },
                     waitMs),
                 "Typing a name in the folder should open the list of completions.");

        // An open popup receives the keyboard input, so the key is sent there. This single Return
        // must both close the list and answer the dialog.
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
        QVERIFY2(_chosen, "Return should take the typed name.");
        QCOMPARE(*_chosen, QStringList { QDir::toNativeSeparators(file.fileName()) });
        QVERIFY2(!_popupAtAnswer,
                 "The list of completions should have closed with the dialog, not hold the "
                 "pointer while the choice is handled.");
    }
};

QTEST_MAIN(TestQtFileOpenDialog)
#include "tst_qtfileopendialog.moc"
