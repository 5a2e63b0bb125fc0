// The program's window beside a minimal Qt Widgets window and a minimal GTK 3 window of the same
// layout, all measured from outside the same way, so that whichever toolkit the program is built
// on is measured unchanged:
// - the first frame with content (read from the window's pixels) on X11 and on Wayland, over
//   interleaved rounds, as the median of per-round ratios;
// - memory on X11 once the window shows (from /proc);
// - large selections on X11: the program's CPU time to take a portal's answer of many files
//   and for one key typed at the end of the text, beside QLineEdit's.
// Each program starts in an environment built from nothing but a display and a session bus of
// the bench's own, as on a desktop. Prints figures beside their targets; never fails on a slow
// machine.
#include "desktops.h"
#include "fakeportal.h"
#include "launch.h"
#include "processfigures.h"
#include "sessionbus.h"
#include "windowpicture.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Program
{
    std::string name;
    std::vector<std::string> command;
    // Set on top of the desktop's session, as a desktop of another kind would.
    std::vector<std::pair<std::string, std::string>> variables = {};
};

struct Shown
{
    pid_t pid = 0;
    double ms = 0;
    WindowLayout layout;
};

[[noreturn]] void giveUp(const std::string &why)
{
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(1);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

const char *verdict(bool met)
{
    return met ? "met" : "not met";
}

// The environment of a program started on that desktop with that bus.
Environment sessionOf(const QTemporaryDir &folder, const Desktop &desktop, const SessionBus &bus)
{
    Environment environment(folder.filePath("home").toStdString(),
                            folder.filePath("runtime").toStdString());
    desktop.addSessionTo(environment);
    bus.addSessionTo(environment);
    return environment;
}

Shown show(Desktop &desktop, const Program &program, Environment environment,
           const std::string &log = "/dev/null")
{
    for (const auto &[name, value] : program.variables)
        environment.set(name, value);
    desktop.expectNewWindow();
    Shown shown;
    const Clock::time_point start = Clock::now();
    shown.pid = launch(program.command, environment, log);
    while (Clock::now() - start < std::chrono::seconds(20)) {
        if (const std::optional<Picture> picture = desktop.newWindow()) {
            shown.layout = windowLayout(*picture);
            if (shown.layout.drawn) {
                shown.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                return shown;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    stop(shown.pid);
    giveUp(program.name + " showed no window with its bar and button on " + desktop.name()
           + " within 20 s.");
}

struct StartFigures
{
    std::vector<std::vector<double>> ms; // a row a program, a column a round
    std::vector<std::vector<Memory>> memory;
};

// Round after round, each program in turn, in an order that turns each round.
StartFigures startRounds(Desktop &desktop, const Environment &session,
                         const std::vector<Program> &programs, int rounds, bool withMemory)
{
    StartFigures figures;
    figures.ms.resize(programs.size());
    figures.memory.resize(programs.size());
    for (const Program &program : programs)
        stop(show(desktop, program, session).pid); // warms the file cache and the session
    for (int round = 0; round < rounds; ++round) {
        std::fprintf(stderr, "%s: round %d of %d\n", desktop.name(), round + 1, rounds);
        for (std::size_t i = 0; i < programs.size(); ++i) {
            const std::size_t which = (i + std::size_t(round)) % programs.size();
            const Shown shown = show(desktop, programs[which], session);
            figures.ms[which].push_back(shown.ms);
            if (withMemory) {
                cpuUntilIdle(shown.pid, 0);
                figures.memory[which].push_back(memoryOf(shown.pid));
            }
            stop(shown.pid);
        }
    }
    return figures;
}

double medianRatio(const std::vector<double> &numerators, const std::vector<double> &denominators)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < numerators.size(); ++i)
        ratios.push_back(numerators[i] / denominators[i]);
    return median(ratios);
}

template<typename Field> double medianOf(const std::vector<Memory> &samples, Field field)
{
    std::vector<double> values;
    for (const Memory &memory : samples)
        values.push_back(memory.*field);
    return median(values);
}

// The files of a selection, empty, made once in `dir`, named by nameOf from their number; their
// URIs. D-Bus holds an array of at most 64 MiB, which a million URIs fill at 67 bytes each: the
// folder's path is kept short.
QStringList makeFiles(const QString &dir, int count, const std::function<QString(int)> &nameOf)
{
    QStringList uris;
    uris.reserve(count);
    qsizetype arrayBytes = 0;
    for (int i = 0; i < count; ++i) {
        const QString path = dir + QLatin1Char('/') + nameOf(i);
        const int fd = open(path.toUtf8().constData(), O_WRONLY | O_CREAT, 0600);
        if (fd < 0)
            giveUp("The files of the selection cannot be made in " + dir.toStdString() + ".");
        close(fd);
        uris.append(QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()));
        arrayBytes += (4 + uris.back().size() + 1 + 3) / 4 * 4; // length, text, NUL, padding
    }
    if (arrayBytes > 64 * 1024 * 1024)
        giveUp("The URIs of " + std::to_string(count) + " files in " + dir.toStdString()
               + " do not fit in one D-Bus message: set TMPDIR to a shorter folder.");
    return uris;
}

// How long the log line of those files is at least: "[File: 'path', ...]".
long long logLineSize(const QStringList &uris)
{
    long long size = 0; // "[" and "]" stand where the last ", " would
    for (const QString &uri : uris)
        size += QUrl(uri).toLocalFile().toUtf8().size() + 8 + 2;
    return size;
}

long long fileSize(const std::string &path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_size : 0;
}

struct SelectionFigures
{
    double takeMs = 0;
    // None where the field never rests between keys: QLineEdit's blinking cursor lays out the
    // whole text, which from 100,000 files on keeps a CPU busy on its own.
    std::optional<double> keyMs;
};

// Starts the program, has its button ask the portal, answers with the files and types keys at
// the end of the text; CPU times of the program, medians.
SelectionFigures select(X11Desktop &desktop, const Environment &session, FakePortal &portal,
                        const Program &program, const QStringList &uris, int rounds, int keys,
                        const std::string &log)
{
    constexpr double keyLimitSeconds = 30;
    const auto always = [] { return true; };
    std::vector<double> take, key;
    bool rests = true;
    const long long logSize = logLineSize(uris);
    for (int round = 0; round < rounds; ++round) {
        std::fprintf(stderr, "%s, %lld files: round %d of %d\n", program.name.c_str(),
                     static_cast<long long>(uris.size()), round + 1, rounds);
        const Shown shown = show(desktop, program, session, log);
        cpuUntilIdle(shown.pid, 0);
        desktop.click(shown.layout.button);
        if (!portal.waitForRequest())
            giveUp(program.name + " asked the portal for no dialog when its button was clicked.");
        cpuUntilIdle(shown.pid, 0);
        const double before = cpuMs(shown.pid);
        portal.choose(uris);
        take.push_back(cpuUntilIdle(shown.pid, before, [&] { return fileSize(log) >= logSize; }));
        if (take.back() < 0)
            giveUp(program.name + " did not log the selection within 120 s; its log is " + log
                   + ".");

        desktop.click(shown.layout.field);
        rests = rests && cpuUntilIdle(shown.pid, 0, always, keyLimitSeconds) >= 0;
        desktop.pressKey("End");
        rests = rests && cpuUntilIdle(shown.pid, 0, always, keyLimitSeconds) >= 0;
        for (int i = 0; rests && i < keys; ++i) {
            const double since = cpuMs(shown.pid);
            desktop.pressKey("x");
            const double ms = cpuUntilIdle(shown.pid, since, always, keyLimitSeconds);
            rests = ms >= 0;
            if (rests)
                key.push_back(ms);
        }
        stop(shown.pid);
    }
    SelectionFigures figures { median(take), std::nullopt };
    if (rests)
        figures.keyMs = median(key);
    return figures;
}

struct Options
{
    std::string program, widgetsWindow, gtkWindow;
    int rounds = 21;
    int mostFiles = 1000000;
};

Options options(int argc, char *argv[])
{
    Options options;
    std::vector<std::string> programs;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--rounds" && i + 1 < argc)
            options.rounds = std::max(1, std::atoi(argv[++i]));
        else if (argument == "--up-to" && i + 1 < argc)
            options.mostFiles = std::atoi(argv[++i]);
        else
            programs.push_back(argument);
    }
    if (programs.size() != 3) {
        std::fprintf(stderr,
                     "usage: %s [--rounds N] [--up-to FILES] PROGRAM WIDGETS_WINDOW GTK_WINDOW\n",
                     argv[0]);
        std::exit(2);
    }
    options.program = programs[0];
    options.widgetsWindow = programs[1];
    options.gtkWindow = programs[2];
    return options;
}

// The targets, each printed beside its figure.
namespace Target {
    constexpr double toWidgetsWindow = 1.10; // first frame, ours / the Qt Widgets window's
    constexpr double toGtkWindow = 1.0; // first frame, ours / the GTK 3 window's
    constexpr double onGnome = 1.10; // first frame and memory, ours on GNOME / ours elsewhere
    constexpr double rssMb = 32;
    constexpr double privateDirtyMb = 4;
    constexpr int largestSelection = 1000000;
    constexpr double takeMs = 1500; // at the largest selection
    constexpr double keyMs = 16; // at the largest selection
} // namespace Target

std::string beside(double value, const char *unit, double target)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f %s (<= %g: %s)", value, unit, target,
                  verdict(value <= target));
    return text;
}

void printStart(const StartFigures &onX11, const StartFigures &onWayland, int rounds)
{
    std::printf("First frame with content: median of %d interleaved rounds; ratios are medians of "
                "per-round ratios\n\n",
                rounds);
    std::printf("| %-27s | %10s | %10s | %-8s | %-17s |\n", "figure", "X11", "Wayland", "target",
                "result");
    std::printf("|-----------------------------|------------|------------|----------|-----------"
                "--------|\n");
    const char *names[] = { "ours", "Qt Widgets window", "GTK 3 window" };
    for (std::size_t i = 0; i < 3; ++i)
        std::printf("| %-27s | %7.1f ms | %7.1f ms | %-8s | %-17s |\n", names[i],
                    median(onX11.ms[i]), median(onWayland.ms[i]), "", "");
    for (const auto &[name, reference, target] :
         { std::tuple { "ours / Qt Widgets window", std::size_t(1), Target::toWidgetsWindow },
           std::tuple { "ours / GTK 3 window", std::size_t(2), Target::toGtkWindow } }) {
        const double x = medianRatio(onX11.ms[0], onX11.ms[reference]);
        const double w = medianRatio(onWayland.ms[0], onWayland.ms[reference]);
        const std::string result = std::string(verdict(x <= target)) + " / " + verdict(w <= target);
        std::printf("| %-27s | %9.2fx | %9.2fx | <= %.2fx | %-17s |\n", name, x, w, target,
                    result.c_str());
    }
    const double gnome = medianRatio(onX11.ms[3], onX11.ms[0]);
    std::printf("| %-27s | %9.2fx | %10s | <= %.2fx | %-17s |\n", "ours on GNOME / elsewhere",
                gnome, "", Target::onGnome, verdict(gnome <= Target::onGnome));
}

void printMemory(const StartFigures &onX11, int rounds)
{
    std::printf("\nMemory on X11 once the window shows and has settled: median of %d rounds\n\n",
                rounds);
    std::printf("| %-17s | %-26s | %-26s |\n", "program", "RSS", "private dirty");
    std::printf(
        "|-------------------|----------------------------|----------------------------|\n");
    const char *names[] = { "ours", "Qt Widgets window", "GTK 3 window", "ours on GNOME" };
    for (std::size_t i = 0; i < 4; ++i) {
        const double rss = medianOf(onX11.memory[i], &Memory::rssMb);
        const double dirty = medianOf(onX11.memory[i], &Memory::privateDirtyMb);
        char rssText[32], dirtyText[32];
        std::snprintf(rssText, sizeof rssText, "%.1f MB", rss);
        std::snprintf(dirtyText, sizeof dirtyText, "%.1f MB", dirty);
        const bool targeted = i == 0;
        std::printf("| %-17s | %-26s | %-26s |\n", names[i],
                    targeted ? beside(rss, "MB", Target::rssMb).c_str() : rssText,
                    targeted ? beside(dirty, "MB", Target::privateDirtyMb).c_str() : dirtyText);
    }
    // GNOME's name must not load Qt's GTK theme, nor anything else.
    const auto ratio = [&](double Memory::*field) {
        return medianOf(onX11.memory[3], field) / medianOf(onX11.memory[0], field);
    };
    char rssRatio[48], dirtyRatio[48];
    std::snprintf(rssRatio, sizeof rssRatio, "%.2fx (<= %.2fx: %s)", ratio(&Memory::rssMb),
                  Target::onGnome, verdict(ratio(&Memory::rssMb) <= Target::onGnome));
    std::snprintf(dirtyRatio, sizeof dirtyRatio, "%.2fx (<= %.2fx: %s)",
                  ratio(&Memory::privateDirtyMb), Target::onGnome,
                  verdict(ratio(&Memory::privateDirtyMb) <= Target::onGnome));
    std::printf("| %-17s | %-26s | %-26s |\n", "GNOME / elsewhere", rssRatio, dirtyRatio);
    std::fflush(stdout);
}

void printSelection(const QString &files, bool targeted, const SelectionFigures &mine,
                    const SelectionFigures &reference)
{
    const auto ms = [](const std::optional<double> &value) {
        char text[32];
        if (value)
            std::snprintf(text, sizeof text, "%.1f ms", *value);
        else
            std::snprintf(text, sizeof text, "never rests");
        return std::string(text);
    };
    std::string take = ms(mine.takeMs), key = ms(mine.keyMs);
    if (targeted) {
        take = beside(mine.takeMs, "ms", Target::takeMs);
        if (mine.keyMs)
            key = beside(*mine.keyMs, "ms", Target::keyMs);
    }
    std::printf("| %-17s | %-28s | %12s | %-24s | %12s |\n", files.toUtf8().constData(),
                take.c_str(), ms(reference.takeMs).c_str(), key.c_str(),
                ms(reference.keyMs).c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const Options given = options(argc, argv);
    QTemporaryDir folder;
    // sway runs as a user of its own where the bench is root, and must reach its folder here.
    chmod(folder.path().toLocal8Bit().constData(), 0711);
    for (const char *sub : { "home", "runtime", "x11", "wayland", "portal" })
        mkdir(folder.filePath(QString::fromLatin1(sub)).toLocal8Bit().constData(), 0700);
    const auto path
        = [&](const char *name) { return folder.filePath(QLatin1String(name)).toStdString(); };
    // A session bus for each desktop, started with the desktop's display as a session starts it.
    const auto busOn = [&](const Desktop &desktop, const char *name) {
        Environment environment(path("home"), path("runtime"));
        desktop.addSessionTo(environment);
        return std::make_unique<SessionBus>(path(name), environment);
    };

    const Program ours { "the program", { given.program } };
    const Program widgets { "the Qt Widgets window", { given.widgetsWindow } };
    const Program gtk { "the GTK 3 window", { given.gtkWindow } };
    const Program oursOnGnome { "the program on GNOME",
                                { given.program },
                                { { "XDG_CURRENT_DESKTOP", "GNOME" } } };

    X11Desktop x11;
    StartFigures onX11, onWayland;
    {
        const std::unique_ptr<SessionBus> bus = busOn(x11, "x11");
        onX11 = startRounds(x11, sessionOf(folder, x11, *bus), { ours, widgets, gtk, oursOnGnome },
                            given.rounds, true);
    }
    {
        WaylandDesktop wayland(folder.path().toStdString());
        const std::unique_ptr<SessionBus> bus = busOn(wayland, "wayland");
        onWayland = startRounds(wayland, sessionOf(folder, wayland, *bus), { ours, widgets, gtk },
                                given.rounds, false);
    }
    printStart(onX11, onWayland, given.rounds);
    printMemory(onX11, given.rounds);

    // Large selections, through a portal of the bench's own on a bus of its own.
    const std::unique_ptr<SessionBus> bus = busOn(x11, "portal");
    FakePortal portal(QString::fromStdString(bus->address()));
    const Environment session = sessionOf(folder, x11, *bus);
    const QTemporaryDir filesFolder(QDir::tempPath() + QStringLiteral("/pb-XXXXXX"));
    const QString dir = filesFolder.filePath(QStringLiteral("Pakbonnen 2026"));
    mkdir(dir.toUtf8().constData(), 0700);
    std::fprintf(stderr, "Making %d files...\n", given.mostFiles);
    const QStringList allUris = makeFiles(dir, given.mostFiles, [](int i) {
        return QStringLiteral("%1.xlsx").arg(i, 7, 10, QLatin1Char('0'));
    });
    // Names of characters that take no room unless drawn as marks: the field must not lay out
    // the whole text for them either.
    const QStringList zeroWidthUris = makeFiles(dir, 4200, [](int i) {
        return QStringLiteral("%1%2.xlsx")
            .arg(i, 4, 10, QLatin1Char('0'))
            .arg(QString(78, QChar(0x200b)));
    });
    std::printf("\nLarge selections on X11, through a portal of the bench's own: the program's CPU "
                "time to take the portal's answer (reading it, checking each file, the log line, "
                "the field drawn) and for one key typed at the end of the text; medians\n\n");
    std::printf("| %-17s | %-28s | %-12s | %-24s | %-12s |\n", "files", "ours: take the answer",
                "QLineEdit", "ours: one key", "QLineEdit");
    std::printf("|-------------------|------------------------------|--------------|---------------"
                "-----------|--------------|\n");
    const auto row = [&](const QString &files, const QStringList &uris, bool targeted) {
        // QLineEdit takes seconds a key from 100,000 files on.
        const qsizetype count = uris.size();
        const int rounds = count >= 100000 ? 3 : 5;
        const int keys = count >= 1000000 ? 3 : count >= 100000 ? 5 : 9;
        const SelectionFigures mine
            = select(x11, session, portal, ours, uris, rounds, keys, path("portal") + "/ours.log");
        const SelectionFigures reference = select(x11, session, portal, widgets, uris, rounds, keys,
                                                  path("portal") + "/widgets.log");
        printSelection(files, targeted, mine, reference);
    };
    for (const int count : { 1000, 10000, 100000, 1000000 }) {
        if (count <= given.mostFiles)
            row(QStringLiteral("%L1").arg(count), allUris.mid(0, count),
                count == Target::largestSelection);
    }
    row(QStringLiteral("4,200 zero-width"), zeroWidthUris, false);
    std::printf("\n4,200 zero-width: names of 78 U+200B each, 327,600 in the text.\nnever rests: "
                "the field's blinking cursor alone keeps a CPU busy (QLineEdit lays "
                "out the whole text at each blink), so no key can be told apart.\n");
    return 0;
}
