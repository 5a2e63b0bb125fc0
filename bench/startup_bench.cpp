// Start-up of the built program under Xvfb against a minimal X11 client (xmessage) as the
// floor: time from exec to the first frame with the window's content drawn, and resident
// memory once it shows; and the same on a GNOME desktop, whose platform theme would load GTK.
// Prints medians and ratios; never fails on a slow machine.
#include "sessionvariables.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using DrawnTest = std::function<bool(XImage *)>;

struct Sample
{
    double ms = 0;
    double rssMb = 0;
};

// Starts the command in a child process and returns its pid. The environment is changed after the
// fork, so the benchmark's own stays as it was; a null desktop leaves XDG_CURRENT_DESKTOP out of
// what is set here.
pid_t spawn(const std::vector<std::string> &command, const std::string &display,
            const char *desktop)
{
    const pid_t pid = fork();
    if (pid == 0) {
        // Clearing comes before setting, so that the values set below survive whatever the list
        // names.
        for (const char *name : sessionVariables)
            unsetenv(name);
        setenv("DISPLAY", display.c_str(), 1);
        if (desktop)
            setenv("XDG_CURRENT_DESKTOP", desktop, 1);
        std::vector<char *> argv;
        for (const std::string &part : command)
            argv.push_back(const_cast<char *>(part.c_str()));
        // execvp finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        freopen("/dev/null", "w", stderr);
        execvp(argv[0], argv.data());
        // Reached only if execvp fails. _exit leaves without flushing the stdio buffers copied
        // from the parent, which would print their text twice.
        _exit(127);
    }
    return pid;
}

// Lets Xvfb pick a free display number and returns it as a display name. The caller owns the
// process put in xvfb and has to end it.
std::string startXvfb(pid_t &xvfb)
{
    int fds[2];
    if (pipe(fds) != 0)
        std::exit(1);
    xvfb = fork();
    if (xvfb == 0) {
        close(fds[0]);
        freopen("/dev/null", "w", stderr); // it reports every display number already taken
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten",
               "tcp", static_cast<char *>(nullptr));
        _exit(127);
    }
    // The parent must give up its write end: if Xvfb exits without writing, read then returns 0
    // instead of waiting forever.
    close(fds[1]);
    char buffer[16] = {};
    // Blocks until Xvfb reports its number, which it does once it is ready for clients. One byte
    // is held back, so the zeroed buffer stays terminated.
    const ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
    close(fds[0]);
    if (n <= 0) {
        std::fprintf(stderr, "Xvfb did not start\n");
        std::exit(1);
    }
    // Cuts at the newline: "99\n" becomes ":99".
    return ":" + std::string(buffer, buffer + std::strcspn(buffer, "\n"));
}

// Collects the root's direct children that are on screen and wider than 16 pixels, so tiny helper
// windows do not count as a program's window.
std::set<Window> viewableTopLevels(Display *display)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::set<Window> windows;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes)
                && attributes.map_state == IsViewable && attributes.width > 16)
                windows.insert(children[i]);
        }
        XFree(children);
    }
    return windows;
}

// Reads the resident size from /proc, or gives 0 if the process or its VmRSS line is gone. The
// kernel counts in kB: "VmRSS: 51200 kB" gives 50.
double residentMb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0;
}

// Starts the command and polls the display until a new window passes the drawn test, then notes
// time and memory and ends the program. Without such a window in 20 s the whole benchmark exits.
Sample measure(Display *display, const std::string &displayName,
               const std::vector<std::string> &command, const DrawnTest &drawn,
               const char *desktop = nullptr)
{
    // Windows already present are remembered before the start, so that only one that appears later
    // can end the measurement.
    const std::set<Window> before = viewableTopLevels(display);
    // The clock starts before the fork, so creating the process is part of the figure.
    const Clock::time_point start = Clock::now();
    const pid_t pid = spawn(command, displayName, desktop);
    Sample sample;
    while (Clock::now() - start < std::chrono::seconds(20)) {
        for (const Window window : viewableTopLevels(display)) {
            if (before.count(window))
                continue;
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, window, &attributes))
                continue;
            XImage *image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                                      unsigned(attributes.height), AllPlanes, ZPixmap);
            // XGetImage gives null when the window vanished in between; that counts as not drawn,
            // and the next poll tries again.
            const bool done = image && drawn(image);
            if (image)
                XDestroyImage(image);
            if (done) {
                sample.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                // Memory must be read before the kill, since an ended process has no VmRSS line
                // any more.
                sample.rssMb = residentMb(pid);
                kill(pid, SIGTERM);
                // Waiting here keeps a program that is still shutting down from slowing the next
                // start.
                waitpid(pid, nullptr, 0);
                return sample;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::fprintf(stderr, "%s drew nothing within 20 s\n", command.front().c_str());
    std::exit(1);
}

unsigned long rgb(int r, int g, int b)
{
    return static_cast<unsigned long>(r << 16 | g << 8 | b);
}

// Counts the pixels from row top downwards whose colour matches; match receives only the low 24
// bits, as 0xRRGGBB.
int countPixels(XImage *image, int top, const std::function<bool(unsigned long)> &match)
{
    int count = 0;
    for (int y = top; y < image->height; y += 1) {
        for (int x = 0; x < image->width; ++x)
            count += match(XGetPixel(image, x, y) & 0xffffff) ? 1 : 0;
    }
    return count;
}

// Our window is drawn once the blue app bar and the blue button label are on it.
bool brenvoDrawn(XImage *image)
{
    // One pixel near the top right corner settles most polls cheaply, before the full count below.
    if ((XGetPixel(image, image->width - 4, 4) & 0xffffff) != rgb(0x21, 0x96, 0xf3))
        return false;
    // Counting from row 60 leaves the bar out. Blue 500 passes with 243 - 33 = 210, white fails
    // with 0, and an even blend of the two at a glyph's edge still passes with 249 - 144 = 105.
    return countPixels(image, 60,
                       [](unsigned long p) {
                           const int r = int(p >> 16 & 0xff), b = int(p & 0xff);
                           return b - r > 100 && b > 200;
                       })
        > 20;
}

// xmessage is drawn once its text is.
bool xmessageDrawn(XImage *image)
{
    // Only pure black counts, and more than 20 such pixels are needed, so a few stray dots are not
    // taken for text.
    return countPixels(image, 0, [](unsigned long p) { return (p & 0xffffff) == 0; }) > 20;
}

// Sorts its own copy, so the caller's order stays. The values must not be empty; an even number
// gives the upper middle one, index 2 of 4.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string program = argv[1];
    const int runs = argc > 2 ? std::atoi(argv[2]) : 9;

    pid_t xvfb = 0;
    const std::string displayName = startXvfb(xvfb);
    Display *display = XOpenDisplay(displayName.c_str());
    if (!display)
        return 1;
    // Windows come and go while we look at them; a vanished one is simply skipped.
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });

    // One unmeasured start of each warms the file cache.
    measure(display, displayName, { "xmessage", "Brenvo - pakbon" }, xmessageDrawn);
    measure(display, displayName, { program }, brenvoDrawn);
    measure(display, displayName, { program }, brenvoDrawn, "GNOME");

    std::vector<double> floorMs, ourMs, ourRss, floorRss, gnomeMs, gnomeRss;
    // The three kinds of start alternate within each round, so a machine that slows down over time
    // affects them alike.
    for (int i = 0; i < runs; ++i) {
        const Sample floor
            = measure(display, displayName, { "xmessage", "Brenvo - pakbon" }, xmessageDrawn);
        const Sample ours = measure(display, displayName, { program }, brenvoDrawn);
        const Sample gnome = measure(display, displayName, { program }, brenvoDrawn, "GNOME");
        floorMs.push_back(floor.ms);
        floorRss.push_back(floor.rssMb);
        ourMs.push_back(ours.ms);
        ourRss.push_back(ours.rssMb);
        gnomeMs.push_back(gnome.ms);
        gnomeRss.push_back(gnome.rssMb);
    }
    // The connection closes before the server stops, because Xlib ends the process when it finds
    // its connection broken, and the figures are not printed yet.
    XCloseDisplay(display);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);

    // This is a ratio of two medians, not a median of ratios: 120 ms over 100 ms gives 1.20, which
    // meets the 1.3 target.
    const double ratio = median(ourMs) / median(floorMs);
    std::printf("Start-up under Xvfb, median of %d runs (floor: xmessage)\n\n", runs);
    std::printf("| %-28s | %12s | %12s | %-7s |\n", "figure", "value", "target", "result");
    std::printf("|------------------------------|--------------|--------------|---------|\n");
    std::printf("| %-28s | %9.1f ms | %12s | %-7s |\n", "floor: first drawn frame", median(floorMs),
                "", "");
    std::printf("| %-28s | %9.1f ms | %12s | %-7s |\n", "ours: first drawn frame", median(ourMs),
                "", "");
    std::printf("| %-28s | %10.2fx | %10.2fx | %-7s |\n", "ours / floor", ratio, 1.3,
                ratio <= 1.3 ? "met" : "not met");
    std::printf("| %-28s | %9.1f MB | %12s | %-7s |\n", "floor: resident memory", median(floorRss),
                "", "");
    std::printf("| %-28s | %9.1f MB | %9.0f MB | %-7s |\n", "ours: resident memory", median(ourRss),
                50.0, median(ourRss) <= 50 ? "met" : "not met");
    // The GNOME figures are set against the same program without a desktop name, not against
    // xmessage, so they show only what the name adds.
    const double gnomeTime = median(gnomeMs) / median(ourMs);
    const double gnomeMemory = median(gnomeRss) / median(ourRss);
    std::printf("| %-28s | %9.1f ms | %12s | %-7s |\n", "GNOME: first drawn frame", median(gnomeMs),
                "", "");
    std::printf("| %-28s | %10.2fx | %10.2fx | %-7s |\n", "GNOME / elsewhere: time", gnomeTime, 1.1,
                gnomeTime <= 1.1 ? "met" : "not met");
    std::printf("| %-28s | %9.1f MB | %12s | %-7s |\n", "GNOME: resident memory", median(gnomeRss),
                "", "");
    std::printf("| %-28s | %10.2fx | %10.2fx | %-7s |\n", "GNOME / elsewhere: memory", gnomeMemory,
                1.1, gnomeMemory <= 1.1 ? "met" : "not met");
    // Missed targets show in the table alone; the exit code stays 0.
    return 0;
}
