#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <fileopendialog.h>
#include <lineinput.h>
#include <myapp.h>
#include <myhomepage.h>
#include <myhomepagestate.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

// How long the window takes from the dialog's answer to the frame that shows it, and how long
// one typed character takes to show after a large selection.
namespace {

// Answers when the benchmark says so, with the paths it wants.
class AnsweringDialog final : public FileOpenDialog
{
public:
    void show(QWindow *, const FileTypeGroup &, Chosen chosen, Failed) override
    {
        pending = std::move(chosen);
    }
    Chosen pending;
};

QStringList realisticPaths(int count, int round)
{
    QStringList paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i)
        paths.append(
            QStringLiteral("/home/gebruiker/Documenten/Pakbonnen 2026/ronde %1/pakbon-%2.xlsx")
                .arg(round)
                .arg(i, 6, 10, QLatin1Char('0')));
    return paths;
}

// Runs work, then draws the window anew and puts it on screen; returns milliseconds.
template<typename Work> double msToNextFrame(QWidget *window, Work work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    window->repaint();
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void discardDebugMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

void report(const char *figure, double value, double target)
{
    std::printf("| %-34s | %10.1f ms | %8.0f ms | %-7s |\n", figure, value, target,
                value <= target ? "met" : "not met");
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    auto dialog = std::make_unique<AnsweringDialog>();
    AnsweringDialog *answering = dialog.get();
    MyHomePageState state(std::move(dialog));
    const MyApp myApp(state);
    MyHomePage *window = &myApp.homePage();
    if (!QTest::qWaitForWindowExposed(window))
        return 1;
    auto *field = window->findChild<LineInput *>();

    // The log message is formatted as always, but not written to the terminal.
    qInstallMessageHandler(discardDebugMessages);

    std::printf("Selection: from the dialog's answer to the frame showing it (median of 5)\n\n");
    std::printf("| %-34s | %13s | %11s | %-7s |\n", "figure", "value", "target", "result");
    std::printf("|%s|%s|%s|%s|\n", "------------------------------------", "---------------",
                "-------------", "---------");
    for (const int count : { 1, 100, 1000, 10000, 100000 }) {
        std::vector<double> runs;
        for (int round = 0; round < 5; ++round) {
            const QStringList paths = realisticPaths(count, round);
            state.ON_SelectSpreadsheet(window->windowHandle());
            runs.push_back(msToNextFrame(window, [&] { answering->pending(paths); }));
        }
        // 50 ms up to 1,000 paths, then growing no faster than the number of paths.
        report(qPrintable(QStringLiteral("%L1 paths").arg(count)), median(runs),
               std::max(50.0, count / 100.0));
    }

    state.ON_SelectSpreadsheet(window->windowHandle());
    answering->pending(realisticPaths(10000, 9));
    field->setFocus();
    QTest::qWait(100);
    std::vector<double> typing;
    for (int i = 0; i < 9; ++i)
        typing.push_back(msToNextFrame(window, [&] { QTest::keyClick(window, Qt::Key_X); }));
    report("one key after 10,000 paths", median(typing), 16);

    // Characters that take no room must not make the field lay out the whole text.
    state.controller().setText(QString(333333, QChar(0x200b)));
    QTest::qWait(100);
    std::vector<double> zeroWidth;
    for (int i = 0; i < 9; ++i)
        zeroWidth.push_back(msToNextFrame(window, [&] { QTest::keyClick(window, Qt::Key_X); }));
    report("one key after 333,333 zero-width", median(zeroWidth), 16);
    return 0;
}
