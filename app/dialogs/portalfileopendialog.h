#pragma once

#include "fileopendialog.h"

#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtGlobal>

#include <memory>

class WaylandWindowExport;
class WindowInputBlock;

// The desktop's own open dialog through the desktop portal's FileChooser (org.freedesktop.portal
// over the session bus): GNOME's, GTK's or KDE's dialog, drawn by the portal and attached to our
// window on X11 and on Wayland. One dialog at a time: a request while it is open chooses nothing.
class PortalFileOpenDialog final : public QObject, public FileOpenDialog
{
    Q_OBJECT

public:
    explicit PortalFileOpenDialog(QObject *parent = nullptr);
    ~PortalFileOpenDialog() override;

    void open(const FileTypeGroup &group, Chosen chosen, Failed failed) override;

    // Whether a portal with a FileChooser answers on the session bus.
    static bool isAvailable();

    // What the request is made of, apart from the bus.
    static QVariantMap openFileOptions(const FileTypeGroup &group, const QString &startFolder,
                                       const QString &token);
    static QString parentHandle(const QString &platformName, quintptr x11Window,
                                const QString &waylandHandle);
    static QString requestPath(const QString &uniqueBusName, const QString &token);
    static QStringList pathsOf(const QVariantMap &results);

private slots:
    void onResponse(uint response, const QVariantMap &results);

private:
    void listenAt(const QString &path);
    void finish();

    Chosen _chosen;
    Failed _failed;
    QString _requestPath;
    QString _lastFolder;
    std::unique_ptr<WaylandWindowExport> _export;
    std::unique_ptr<WindowInputBlock> _block;
    // A portal that goes away answers nothing: the window must not wait for it for good.
    QDBusServiceWatcher _portalWatch;
    uint _requests = 0;
};
