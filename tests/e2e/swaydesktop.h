#pragma once

#include "desktop.h"
#include "desktopfolders.h"
#include "desktopuser.h"
#include "portalsession.h"

#include <QImage>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStringList>

#include <memory>

// A headless sway, run as the desktop's user since sway refuses root, with wayvnc giving it a
// keyboard and a pointer, which the harness works through the VNC protocol; the program started
// on it with no X display, pictures from grim.
class SwayDesktop : public Desktop
{
public:
    SwayDesktop();
    ~SwayDesktop() override;

    QString start() override;
    QString cannotRunTheProgram() const override;
    bool launch(DialogKind kind, const QStringList &arguments = {},
                const QStringList &environment = {}) override;
    void quit() override;
    Window window() override;
    QList<Window> dialogs() override;
    void clickAt(const QPoint &inWindow, int button = 1) override;
    void keys(const QStringList &chords) override;
    void type(const QString &text) override;
    QImage windowPicture() override;
    QImage screenPicture() override;
    QString copySelection() override;
    void focusDialog() override;
    bool movesWindows() const override { return true; }
    bool moveDialogAside() override;
    FileChooserMonitor *portal() override;
    QString homePath() const override { return _folders.home(); }
    QString filesFolder() const override { return _folders.files(); }
    QStringList logs() const override;
    QString ended() const override;

protected:
    void movePointerAway() override;

private:
    QList<Window> views();
    QString sway(const QStringList &arguments);
    QImage picture(const QRect &area);
    // Asks wayvnc for a picture and reads up to its answer; false where it sends none or one the
    // harness cannot read.
    bool vncHasTakenAllSent();
    QByteArray readRfb(qint64 size);
    QString greetVnc();
    void key(quint32 keysym, bool down);
    // The pointer at a place of the screen with these buttons down, through wayvnc.
    void pointer(const QPoint &screenPoint, quint8 buttons);
    QProcessEnvironment clientEnvironment() const;

    DesktopUser _user;
    DesktopFolders _folders;
    QString _clientRuntime;
    QProcess _sway;
    QProcess _vnc;
    QLocalSocket _rfb;
    int _bytesPerPixel = 4;
    QString _waylandSocket;
    QString _swaySocket;
    std::unique_ptr<PortalSession> _portal;
};
