/*
 * Gives the bench a private display, under Xvfb or a headless sway, and reads windows back from it
 * as 0xRRGGBB pixels. A constructor starts its server and returns once the display answers, or
 * ends the bench with a message. For each launch, addSessionTo() fills the program's environment
 * and expectNewWindow() has to come before the start; newWindow() does not wait, so it is asked
 * again until a picture shows the window. X11 tells a new window by its id, Wayland by first
 * waiting for an empty output.
 */
#include "desktops.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dirent.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

namespace {

[[noreturn]] void giveUp(const std::string &why)
{
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(1);
}

// Asks done() about every 5 ms. The limit is looked at between calls, so a slow done() can overrun
// it; false means the time ran out.
template<typename Done>
bool waitFor(Done done, std::chrono::seconds limit = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

Picture pictureOf(XImage *image)
{
    Picture picture;
    picture.width = image->width;
    picture.height = image->height;
    picture.pixels.resize(std::size_t(image->width) * std::size_t(image->height));
    for (int y = 0; y < image->height; ++y) {
        std::uint32_t *row = &picture.pixels[std::size_t(y) * std::size_t(image->width)];
        if (image->bits_per_pixel == 32) {
            // Copied row by row, since bytes_per_line may include padding after the last pixel.
            std::memcpy(row, image->data + std::ptrdiff_t(y) * image->bytes_per_line,
                        std::size_t(image->width) * 4);
            // The top byte carries no colour and may hold anything; cleared, equal colours compare
            // equal.
            for (int x = 0; x < image->width; ++x)
                row[x] &= 0xffffff;
        } else {
            for (int x = 0; x < image->width; ++x)
                row[x] = std::uint32_t(XGetPixel(image, x, y) & 0xffffff);
        }
    }
    return picture;
}

// A binary PPM (P6, 8 bits a channel), as grim writes it.
std::optional<Picture> readPpm(FILE *input)
{
    int width = 0, height = 0, maximum = 0;
    // fscanf stops right after the maximum; fgetc takes the one whitespace byte that ends the
    // header, without which every channel would shift by a byte.
    if (std::fscanf(input, "P6 %d %d %d", &width, &height, &maximum) != 3 || maximum != 255
        || std::fgetc(input) == EOF || width <= 0 || height <= 0)
        return std::nullopt;
    std::vector<unsigned char> bytes(std::size_t(width) * std::size_t(height) * 3);
    if (std::fread(bytes.data(), 1, bytes.size(), input) != bytes.size())
        return std::nullopt;
    Picture picture { width, height, {} };
    picture.pixels.resize(std::size_t(width) * std::size_t(height));
    // Bytes 33, 150, 243 become 0x2196f3, the same form pictureOf() gives.
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i]
            = std::uint32_t(bytes[3 * i] << 16 | bytes[3 * i + 1] << 8 | bytes[3 * i + 2]);
    return picture;
}

} // namespace

X11Desktop::X11Desktop()
{
    // Xvfb picks a free display number itself and writes it here when it is ready, so the read
    // below both waits for the server and learns its name.
    int fds[2];
    if (pipe(fds) != 0)
        giveUp("No pipe for Xvfb's display number.");
    _xvfb = fork();
    if (_xvfb == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        std::freopen("/dev/null", "w", stderr); // it reports every display number already taken
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten",
               "tcp", static_cast<char *>(nullptr));
        // Not exit(): the forked copy must not run the bench's exit handlers or flush its buffered
        // output a second time.
        _exit(127);
    }
    // With the parent's write end left open, read() would wait forever if Xvfb died without
    // writing; closed, it returns 0.
    close(fds[1]);
    char buffer[16] = {};
    const ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
    close(fds[0]);
    if (n <= 0)
        giveUp("Xvfb did not start.");
    // "99\n" becomes ":99".
    _displayName = ":" + std::string(buffer, buffer + std::strcspn(buffer, "\n"));
    _display = XOpenDisplay(_displayName.c_str());
    if (!_display)
        giveUp("Xvfb's display cannot be opened.");
    // Windows come and go while they are read; a vanished one is simply skipped.
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
}

X11Desktop::~X11Desktop()
{
    // Closed while the server still runs: Xlib ends the whole program when it finds a connection
    // broken.
    XCloseDisplay(_display);
    stop(_xvfb);
}

void X11Desktop::addSessionTo(Environment &environment) const
{
    environment.set("DISPLAY", _displayName);
    environment.set("XDG_SESSION_TYPE", "x11");
}

void X11Desktop::expectNewWindow()
{
    // Without a window manager a program's top-level windows are direct children of the root, so
    // their ids are enough. If the query fails the set stays empty and every window counts as new.
    _windowsBefore.clear();
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(_display, DefaultRootWindow(_display), &root, &parent, &children, &count)) {
        _windowsBefore.insert(children, children + count);
        XFree(children);
    }
}

std::optional<Picture> X11Desktop::newWindow()
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(_display, DefaultRootWindow(_display), &root, &parent, &children, &count))
        return std::nullopt;
    std::unique_ptr<Window, int (*)(void *)> owned(children, XFree);
    // Skips windows that were there before, have vanished, are not on screen yet, or are at most
    // 64 pixels wide; the first one left is the answer.
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (_windowsBefore.count(children[i])
            || !XGetWindowAttributes(_display, children[i], &attributes)
            || attributes.map_state != IsViewable || attributes.width <= 64)
            continue;
        XImage *image = XGetImage(_display, children[i], 0, 0, unsigned(attributes.width),
                                  unsigned(attributes.height), AllPlanes, ZPixmap);
        // The window may have gone since its attributes were read; the error handler set in the
        // constructor lets the call return null instead of ending the bench.
        if (!image)
            continue;
        Picture picture = pictureOf(image);
        XDestroyImage(image);
        return picture;
    }
    return std::nullopt;
}

void X11Desktop::click(Point at)
{
    // The position counts from the root window's corner, not the program's. The last argument is a
    // delay in milliseconds, and CurrentTime is 0: no delay.
    XTestFakeMotionEvent(_display, 0, at.x, at.y, CurrentTime);
    XTestFakeButtonEvent(_display, 1, True, CurrentTime);
    XTestFakeButtonEvent(_display, 1, False, CurrentTime);
    XFlush(_display);
}

void X11Desktop::pressKey(const char *keysymName)
{
    // Presses the bare key without modifiers, so a symbol that needs Shift arrives as the key's
    // unshifted one.
    const KeyCode code = XKeysymToKeycode(_display, XStringToKeysym(keysymName));
    XTestFakeKeyEvent(_display, code, True, CurrentTime);
    XTestFakeKeyEvent(_display, code, False, CurrentTime);
    XFlush(_display);
}

WaylandDesktop::WaylandDesktop(const std::string &folder)
    : _folder(folder + "/sway")
{
    mkdir(_folder.c_str(), 0700);
    {
        std::ofstream config(_folder + "/config");
        // One output the size of the windows, each window filling it without a border.
        config << "output HEADLESS-1 resolution 800x600\nxwayland disable\ndefault_border none\n";
    }
    std::vector<std::string> command { "sway", "-c", _folder + "/config" };
    // sway will not run as root: where the bench is root, a user of its own runs it.
    if (geteuid() == 0) {
        // The folder changes owner because sway, running as this user, creates its socket in it.
        const passwd *user = getpwnam("nobody");
        if (!user || chown(_folder.c_str(), user->pw_uid, user->pw_gid) != 0)
            giveUp("sway's folder cannot be handed to the user nobody.");
        // setpriv replaces itself with sway, so the pid that launch() returns is still the one to
        // stop.
        command.insert(command.begin(),
                       { "setpriv", "--reuid", std::to_string(user->pw_uid), "--regid",
                         std::to_string(user->pw_gid), "--clear-groups" });
    }
    // The folder is also the runtime directory, which is where sway puts its socket and the loop
    // below looks for it.
    Environment environment(_folder, _folder);
    environment.set("WLR_BACKENDS", "headless");
    environment.set("WLR_RENDERER", "pixman");
    environment.set("WLR_LIBINPUT_NO_DEVICES", "1");
    _sway = launch(command, environment, _folder + "/log");
    const bool started = waitFor([this] {
        DIR *dir = opendir(_folder.c_str());
        if (!dir)
            return false;
        while (const dirent *entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // Takes "wayland-1" but not its lock file "wayland-1.lock".
            if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos)
                _socket = _folder + '/' + name;
        }
        closedir(dir);
        // The socket can exist before sway has an output to show, so a screenshot must succeed
        // too.
        return !_socket.empty() && screen().has_value();
    });
    if (!started)
        giveUp("sway made no Wayland display; its log is " + _folder + "/log.");
}

WaylandDesktop::~WaylandDesktop()
{
    stop(_sway);
}

void WaylandDesktop::addSessionTo(Environment &environment) const
{
    // The socket's path rather than its bare name, so the program's own XDG_RUNTIME_DIR may be
    // another folder.
    environment.set("WAYLAND_DISPLAY", _socket);
    environment.set("XDG_SESSION_TYPE", "wayland");
    environment.set("XDG_CURRENT_DESKTOP", "sway");
}

std::optional<Picture> WaylandDesktop::screen() const
{
    const std::string command = "WAYLAND_DISPLAY='" + _socket + "' grim -t ppm - 2>/dev/null";
    FILE *grim = popen(command.c_str(), "r");
    if (!grim)
        return std::nullopt;
    // When grim fails it writes no image, and readPpm() turns that into no picture.
    std::optional<Picture> picture = readPpm(grim);
    pclose(grim);
    return picture;
}

void WaylandDesktop::expectNewWindow()
{
    // The last window's frame stays on the output until sway draws the next one.
    waitFor([this] {
        const std::optional<Picture> picture = screen();
        return picture && !windowLayout(*picture).drawn;
    });
}

std::optional<Picture> WaylandDesktop::newWindow()
{
    // Gives the output even when no window is on it, so a picture alone does not prove that one is
    // drawn.
    return screen();
}
