#pragma once

#include "desktop.h"
#include "desktopuser.h"
#include "filechoosermonitor.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

// One window as KWin has it.
struct KdeWindow
{
    QString caption;
    qint64 pid = 0;
    bool active = false;
    bool modal = false;
    bool wayland = false; // a Wayland client of its own, not one through Xwayland
    QString parentCaption; // of the window it is transient for
    QRect frame;
};

// A virtual KWin on Wayland with a session bus of its own, its desktop portal and KDE's back end,
// run as an unprivileged user: KWin offers its fake input to such clients only. Keys and the
// pointer go through a helper speaking that protocol; the window list comes from a KWin script.
class KdeDesktop : public Desktop
{
public:
    KdeDesktop();
    ~KdeDesktop() override;

    // Starts the desktop; says why not where it does not start.
    QString start() override;
    // Starts the program on it, as the desktop's user, and waits for its field to have the
    // keyboard; without the portal, the program finds no session bus and shows Qt's widget
    // dialog.
    bool launch(bool withPortal);
    void quit() override;
    qint64 appPid() const;

    QList<KdeWindow> windows();
    KdeWindow window();
    // The windows whose caption starts with the dialog's title (KDE may add its own suffix).
    QList<KdeWindow> dialogs();

    void clickAt(const QPoint &screenPoint);
    // "ctrl+o" style chords of key names and lower-case characters, pressed together.
    void keys(const QStringList &chords) override;
    void type(const QString &text) override;
    bool dialogShown() override;
    bool dialogHasTheKeyboard() override;

    // Whether the program's field shows that it has the keyboard, where KWin takes pictures;
    // where not, whether KWin has made the window active. KWin gives the window the keyboard
    // before Qt takes it: keys that come in between reach no control.
    bool fieldHasTheKeyboard();
    // Copies the program's field out through the clipboard, as a person would.
    QString fieldText();
    // What the monitor saw of the program's calls to the portal's FileChooser, once it asked.
    QString fileChooserCalls();
    // Whether the portal has sent its answer for every dialog the program asked it for.
    bool portalAnsweredEveryCall();
    QString filesFolder() const;

private:
    QStringList environment() const;
    QStringList asUser(const QStringList &command) const;
    bool send(const QString &command);
    void key(int code, bool down);
    bool offersPictures();
    // The active window as KWin draws it, without its frame; null where KWin gives none.
    QImage activeWindowPicture();

    DesktopUser _user;
    QTemporaryDir _root;
    QProcess _sessionBus;
    QProcess _kwin;
    QProcess _input;
    FileChooserMonitor _monitor;
    QString _kwinOutput;
    int _queries = 0;
    std::optional<bool> _offersPictures;
};
