#pragma once

#include <QPointer>
#include <QString>
#include <QWindow>

#include <cstdint>

struct wl_event_queue;
struct zxdg_exporter_v1;
struct zxdg_exported_v1;
struct zxdg_exporter_v2;
struct zxdg_exported_v2;

// A Wayland window made known to other programs through xdg-foreign, so that a dialog drawn by
// another process can be attached to it. The handle holds while this object lives.
class WaylandWindowExport
{
public:
    explicit WaylandWindowExport(QWindow *window);
    ~WaylandWindowExport();
    WaylandWindowExport(const WaylandWindowExport &) = delete;
    WaylandWindowExport &operator=(const WaylandWindowExport &) = delete;

    // Empty where the window is no Wayland window or the compositor exports none.
    const QString &handle() const { return _handle; }
    QWindow *window() const { return _window; }

    // Wayland listeners are plain C callbacks; these take their answers.
    void offerGlobal(const char *interface, uint32_t name);
    void setHandle(const char *handle) { _handle = QString::fromUtf8(handle); }

private:
    QPointer<QWindow> _window;
    wl_event_queue *_queue = nullptr;
    // The compositor's names of the two versions of the exporter; 0 where it offers none.
    uint32_t _exporterV1Name = 0;
    uint32_t _exporterV2Name = 0;
    zxdg_exporter_v1 *_exporterV1 = nullptr;
    zxdg_exported_v1 *_exportedV1 = nullptr;
    zxdg_exporter_v2 *_exporterV2 = nullptr;
    zxdg_exported_v2 *_exportedV2 = nullptr;
    QString _handle;
};
