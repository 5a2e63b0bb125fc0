#pragma once

#include "launch.h"
#include "windowpicture.h"

#include <sys/types.h>

#include <optional>
#include <set>
#include <string>

typedef struct _XDisplay Display;

// A display of the bench's own on which one measured window at a time is shown and read back.
class Desktop
{
public:
    Desktop() = default;
    virtual ~Desktop() = default;
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

    virtual const char *name() const = 0;
    // What a program needs to show a window here, as a session of this desktop would give it.
    virtual void addSessionTo(Environment &environment) const = 0;
    // Called before each launch: the next window read is one that shows after this.
    virtual void expectNewWindow() = 0;
    // A picture of the window shown since expectNewWindow(), if there is one.
    virtual std::optional<Picture> newWindow() = 0;
};

// Xvfb with no window manager, as the end-to-end sessions have; input through XTest.
class X11Desktop final : public Desktop
{
public:
    X11Desktop();
    ~X11Desktop() override;

    const char *name() const override { return "X11"; }
    void addSessionTo(Environment &environment) const override;
    void expectNewWindow() override;
    std::optional<Picture> newWindow() override;

    void click(Point at);
    void pressKey(const char *keysymName);

private:
    pid_t _xvfb = 0;
    std::string _displayName;
    Display *_display = nullptr;
    std::set<unsigned long> _windowsBefore;
};

// A headless sway, as a user of its own where the bench runs as root, read back with grim.
class WaylandDesktop final : public Desktop
{
public:
    explicit WaylandDesktop(const std::string &folder);
    ~WaylandDesktop() override;

    const char *name() const override { return "Wayland"; }
    void addSessionTo(Environment &environment) const override;
    void expectNewWindow() override;
    std::optional<Picture> newWindow() override;

private:
    std::optional<Picture> screen() const;

    std::string _folder;
    pid_t _sway = 0;
    std::string _socket;
};
