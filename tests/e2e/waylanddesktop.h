#pragma once

#include "desktop.h"

#include <QImage>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class PortalSession;

// One window as the compositor has it.
struct WaylandView
{
    QString title;
    qint64 pid = 0;
    QRect surface; // where its content is on the screen
    bool floating = false; // sway floats a toplevel that has a parent
    bool native = false; // an xdg_shell client, not one through Xwayland
    bool focused = false; // it has the keyboard
};

// A headless sway, started as an unprivileged user since sway refuses root, with wayvnc giving
// it a keyboard, which the harness works through the VNC protocol, and a pointer, which sway's
// own seat commands move and press; the program started on it with no X display.
class WaylandDesktop : public Desktop
{
public:
    WaylandDesktop();
    ~WaylandDesktop() override;

    QString start() override;

    // Starts the program as X11Desktop::launch does, on sway, and waits for its window.
    bool launch(DialogKind kind);
    void quit() override;
    PortalSession *portal() const { return _portal.get(); }

    QList<WaylandView> views();
    WaylandView window();
    // The views with the dialog's title.
    QList<WaylandView> dialogs();
    QString sway(const QStringList &arguments);
    QImage screenshot(const QRect &area);

    void clickAt(const QPoint &screenPoint);
    // X keysyms: "ctrl+l" style chords are pressed together.
    void keys(const QStringList &chords) override;
    void type(const QString &text) override;
    bool dialogShown() override;
    bool dialogHasTheKeyboard() override;

    // Where the button stands on the screen, from a picture that two in a row agree on.
    QPoint buttonCentre();
    // Presses the button and waits for the dialog to come up with keyboard focus.
    bool openDialog();
    bool waitForDialogToClose();

private:
    // Keeps a picture of the whole screen beside the test's results, named for what went wrong.
    void recordScreen(const QString &failure);
    // Where the button stands in one picture of the window; none where it is not drawn.
    QPoint buttonInPicture();
    QByteArray readRfb(qint64 size);
    // Asks wayvnc for a picture and reads up to its answer; false where it sends none or one the
    // harness cannot read.
    bool vncHasTakenAllSent();
    void key(quint32 keysym, bool down);
    // The pointer at a place with these buttons down, through wayvnc.
    void pointer(const QPoint &screenPoint, quint8 buttons);
    QProcessEnvironment clientEnvironment() const;

    QTemporaryDir _swayRuntime;
    QTemporaryDir _runtime;
    QTemporaryDir _home;
    QProcess _sway;
    QProcess _vnc;
    QLocalSocket _rfb;
    int _bytesPerPixel = 4;
    QString _waylandSocket;
    QString _swaySocket;
    std::unique_ptr<PortalSession> _portal;
};
