#pragma once

#include "desktop.h"
#include "desktopfolders.h"
#include "desktopuser.h"
#include "filechoosermonitor.h"
#include "privatebus.h"

#include <QFile>
#include <QImage>
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QProcess>
#include <QStringList>

#include <optional>

// A virtual KWin on Wayland with a session bus of its own, its desktop portal and KDE's back end,
// run as the desktop's user: KWin offers its fake input to such clients only. Keys and the
// pointer go through a helper speaking that protocol; the window list comes from a KWin script,
// pictures of the active window from KWin, where it offers them.
class KdeDesktop : public Desktop
{
public:
    KdeDesktop();
    ~KdeDesktop() override;

    QString start() override;
    QString cannotRunTheProgram() const override;
    // KDE's dialog through the portal, or Qt's where the program finds no session bus.
    bool launch(DialogKind kind, const QStringList &arguments = {},
                const QStringList &environment = {}) override;
    void quit() override;
    Window window() override;
    // The windows whose caption starts with the dialog's title (KDE may add its own suffix).
    QList<Window> dialogs() override;
    void clickAt(const QPoint &inWindow, int button = 1) override;
    // "ctrl+o" style chords of key names and lower-case characters, pressed together.
    void keys(const QStringList &chords) override;
    void type(const QString &text) override;
    // The active window, where KWin gives pictures; it gives no picture of the whole screen.
    QImage windowPicture() override;
    QImage screenPicture() override;
    QString copySelection() override;
    // Where KWin gives no picture, whether it has made the window active: there KWin's word is
    // all there is.
    bool fieldHasTheKeyboard() override;
    void focusDialog() override;
    FileChooserMonitor *portal() override;
    QString homePath() const override { return _folders.home(); }
    QString filesFolder() const override { return _folders.files(); }
    QStringList logs() const override;
    QString ended() const override;

private:
    QList<Window> windows();
    QStringList asUser(const QStringList &command) const;
    bool send(const QString &command);
    void key(int code, bool down);
    bool offersPictures();

    DesktopUser _user;
    DesktopFolders _folders;
    PrivateBus _sessionBus;
    QProcess _kwin;
    QProcess _input;
    FileChooserMonitor _monitor;
    bool _withPortal = false;
    QString _kwinOutput;
    QFile _kwinLog;
    int _queries = 0;
    std::optional<bool> _offersPictures;
    // How far a window's content stands inside its frame, as seen in the program's picture:
    // KWin 5's scripts tell the frame alone.
    QMargins _frameInset;
};
