/*
 * Tests how the kind of open dialog is chosen and how the first request waits for facts about the
 * desktop. HeldFacts stands in for the asynchronous query: it stores the callbacks, so a test
 * decides when the answer arrives and can look at the state before and after. The answers given
 * describe a freedesktop system without a portal, which leads to the widget dialog, and that one
 * can be found among the top-level widgets and rejected.
 */
#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <QWindow>

#include <myhomepagestate.h>
#include <statewait.h>
#include <systemfileopendialog.h>

#include <memory>
#include <vector>

// Qt Test keeps column values in QVariant, so the enum has to be known as a metatype before
// addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(FileDialogBackend)

namespace {

// The desktop's facts, kept back until the test answers.
struct HeldFacts
{
    std::vector<QWindow *> windows;
    // Filled together with windows, so the same index in both belongs to one query.
    std::vector<SystemFileOpenDialog::FactsAnswer> answers;

    SystemFileOpenDialog::FactsQuery query()
    {
        // The lambda keeps a pointer to this object, which must therefore stay in place and
        // outlive whatever may still call the query. The tests declare it before the dialog, so it
        // is destroyed after it.
        return [this](QObject *, QWindow *window, SystemFileOpenDialog::FactsAnswer answer) {
            windows.push_back(window);
            answers.push_back(std::move(answer));
        };
    }
};

QList<QFileDialog *> shownFileDialogs()
{
    QList<QFileDialog *> shown;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        if (dialog && dialog->isVisible())
            shown.append(dialog);
    }
    return shown;
}

} // namespace

// The one choice of open dialog, for every kind of desktop it can meet, and the first dialog,
// which waits for the desktop's answer.
class TestSystemFileOpenDialog : public QObject
{
    Q_OBJECT

private slots:
    void choosesTheDialogThatCanBeAttached_data()
    {
        QTest::addColumn<bool>("freedesktop");
        QTest::addColumn<bool>("portalAnswers");
        QTest::addColumn<bool>("windowExportable");
        QTest::addColumn<FileDialogBackend>("expected");

        // Without freedesktop the other two facts make no difference; with it, the portal needs
        // both of them to be true.
        QTest::newRow("macOS or Windows") << false << false << false << FileDialogBackend::Platform;
        QTest::newRow("macOS or Windows, even with a bus")
            << false << true << true << FileDialogBackend::Platform;
        QTest::newRow("X11 or Wayland with a portal")
            << true << true << true << FileDialogBackend::Portal;
        QTest::newRow("no portal running") << true << false << true << FileDialogBackend::Widgets;
        QTest::newRow("Wayland compositor that exports no windows")
            << true << true << false << FileDialogBackend::Widgets;
        QTest::newRow("nothing at all") << true << false << false << FileDialogBackend::Widgets;
    }
    void choosesTheDialogThatCanBeAttached()
    {
        QFETCH(bool, freedesktop);
        QFETCH(bool, portalAnswers);
        QFETCH(bool, windowExportable);
        QFETCH(FileDialogBackend, expected);
        QCOMPARE(chooseFileDialogBackend({ freedesktop, portalAnswers, windowExportable, nullptr }),
                 expected);
    }

    // The first press asks the desktop without waiting for it; a second press before the
    // answer neither asks again nor opens a second dialog.
    void firstDialogOpensOnceTheDesktopHasAnswered()
    {
        QWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, waitMs));
        HeldFacts facts;
        MyHomePageState state(std::make_unique<SystemFileOpenDialog>(facts.query()));

        state.ON_SelectSpreadsheet(&window);
        state.ON_SelectSpreadsheet(&window);
        QVERIFY2(facts.answers.size() == 1 && facts.windows.front() == &window,
                 "The desktop should be asked once, about the window pressed in.");
        QVERIFY2(shownFileDialogs().isEmpty(), "No dialog should open before the answer.");

        // Calling the stored callback delivers the facts at once, and the dialog is expected
        // before the call returns, so no event loop is run in between.
        facts.answers.front()({ true, false, false, nullptr });
        QList<QFileDialog *> shown = shownFileDialogs();
        QVERIFY2(shown.size() == 1, "One dialog should open once the answer is in.");
        QVERIFY2(shown.front()->windowHandle()->transientParent() == &window,
                 "The dialog should belong to the window pressed in.");
        shown.front()->reject();

        state.ON_SelectSpreadsheet(&window);
        shown = shownFileDialogs();
        // The rejected dialog is hidden and not counted, so one shown dialog means a new opening;
        // one stored answer means the facts were remembered.
        QVERIFY2(shown.size() == 1 && facts.answers.size() == 1,
                 "The next press should open the dialog without asking again.");
        shown.front()->reject();
    }

    void requestWhileTheAnswerIsPendingChoosesNothing()
    {
        HeldFacts facts;
        SystemFileOpenDialog dialog(facts.query());
        // Both callbacks of the first request raise the same counter, so the final value of 1
        // proves a single answer, whichever kind it was.
        int firstAnswers = 0;
        QList<QStringList> secondChosen;
        dialog.open(
            nullptr, MyHomePageState::spreadsheetFileTypeGroup(),
            [&](const QStringList &) { ++firstAnswers; }, [&](const QString &) { ++firstAnswers; });
        dialog.open(
            nullptr, MyHomePageState::spreadsheetFileTypeGroup(),
            [&](const QStringList &paths) { secondChosen.append(paths); },
            [&](const QString &) { QFAIL("The second request should not fail."); });
        // The expected value is a list holding one empty list: the second request was answered
        // once, with no files, while the facts were still pending. An empty outer list would mean
        // it was never answered.
        QCOMPARE(secondChosen, QList<QStringList> { QStringList {} });
        QCOMPARE(facts.answers.size(), size_t(1));

        facts.answers.front()({ true, false, false, nullptr });
        const QList<QFileDialog *> shown = shownFileDialogs();
        QVERIFY2(shown.size() == 1, "Only the first request should open a dialog.");
        shown.front()->reject();
        QCOMPARE(firstAnswers, 1);
    }
};

QTEST_MAIN(TestSystemFileOpenDialog)
#include "tst_systemfileopendialog.moc"
