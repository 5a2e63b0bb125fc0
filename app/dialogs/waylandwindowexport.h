#pragma once

#include <QString>

class QWindow;
struct wl_event_queue;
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

    // Wayland listeners are plain C callbacks; these take their answers.
    void setExporter(zxdg_exporter_v2 *exporter) { _exporter = exporter; }
    void setHandle(const char *handle) { _handle = QString::fromUtf8(handle); }

private:
    wl_event_queue *_queue = nullptr;
    zxdg_exporter_v2 *_exporter = nullptr;
    zxdg_exported_v2 *_exported = nullptr;
    QString _handle;
};
