#pragma once

#include "fileopendialog.h"

#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtGlobal>

#include <functional>
#include <memory>

class DialogFolder;
class QDBusMessage;
class WaylandWindowExport;
class WindowInputBlock;

// The desktop's own open dialog through the desktop portal's FileChooser (org.freedesktop.portal
// over the session bus): GNOME's, GTK's or KDE's dialog, drawn by the portal and attached to our
// window on X11 and on Wayland. One dialog at a time: a request while it is open chooses nothing.
// Whatever the portal answers, and in whatever order, a request ends once: the first answer,
// error, loss of the portal or change of its name's owner ends it, and whatever follows is
// ignored. It starts in the folder it is given, and tells that folder where the user chose.
class PortalFileOpenDialog final : public QObject, public FileOpenDialog
{
    Q_OBJECT

public:
    // The window's export, where one was made already, serves the first request for its window.
    explicit PortalFileOpenDialog(DialogFolder &folder,
                                  std::shared_ptr<WaylandWindowExport> windowExport = {},
                                  QObject *parent = nullptr);
    ~PortalFileOpenDialog() override;

    // Asks the session bus whether a portal with a FileChooser answers there, and passes that on
    // once, unless the context goes first. A bus that does not answer in time says no.
    static void askAvailable(QObject *context, std::function<void(bool available)> answer);

    // What the request is made of, apart from the bus.
    static QVariantMap openFileOptions(const FileTypeGroup &group, const QString &startFolder,
                                       const QString &token);
    static QString parentHandle(const QString &platformName, quintptr x11Window,
                                const QString &waylandHandle);
    static QString requestPath(const QString &uniqueBusName, const QString &token);

protected:
    void show(QWindow *window, const FileTypeGroup &group, Chosen chosen, Failed failed) override;

private slots:
    // Takes every Response on the request's path, whatever its signature, so that a malformed
    // one ends the request too.
    void onResponse(const QDBusMessage &response);

private:
    void onOpenFileReply(uint request, const QDBusMessage &reply);
    void onEscape();
    void listenAt(const QString &path);
    void choose(const QStringList &uris);
    void fail(const QString &reason);
    void finish();

    Chosen _chosen;
    Failed _failed;
    QStringList _extensions;
    // The request that is open, 0 for none; each request has a number of its own.
    uint _pending = 0;
    bool _replied = false;
    // The portal's unique name on the bus, once it has replied.
    QString _owner;
    QString _requestPath;
    DialogFolder &_folder;
    std::shared_ptr<WaylandWindowExport> _export;
    std::unique_ptr<WindowInputBlock> _block;
    // A portal that goes away answers nothing, and one that takes its name knows nothing of the
    // request: the window must not wait for either.
    QDBusServiceWatcher _portalWatch;
    uint _requests = 0;
};
