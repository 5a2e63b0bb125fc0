#include "waylandwindowexport.h"

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>
#include <xdg-foreign-unstable-v2-client-protocol.h>

#include <cstring>

namespace {

void onGlobal(void *data, wl_registry *registry, uint32_t name, const char *interface,
              uint32_t /*version*/)
{
    if (std::strcmp(interface, zxdg_exporter_v2_interface.name) == 0) {
        static_cast<WaylandWindowExport *>(data)->setExporter(static_cast<zxdg_exporter_v2 *>(
            wl_registry_bind(registry, name, &zxdg_exporter_v2_interface, 1)));
    }
}

void onGlobalRemoved(void *, wl_registry *, uint32_t) { }

const wl_registry_listener registryListener { onGlobal, onGlobalRemoved };

void onHandle(void *data, zxdg_exported_v2 *, const char *handle)
{
    static_cast<WaylandWindowExport *>(data)->setHandle(handle);
}

const zxdg_exported_v2_listener exportedListener { onHandle };

} // namespace

WaylandWindowExport::WaylandWindowExport(QWindow *window)
{
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    if (!window || !native || !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    auto *display = static_cast<wl_display *>(native->nativeResourceForIntegration("wl_display"));
    auto *surface = static_cast<wl_surface *>(native->nativeResourceForWindow("surface", window));
    if (!display || !surface)
        return;

    // A queue of our own, so that waiting for the answers dispatches nothing of Qt's.
    _queue = wl_display_create_queue(display);
    auto *wrapped = static_cast<wl_display *>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(wrapped), _queue);
    wl_registry *registry = wl_display_get_registry(wrapped);
    wl_proxy_wrapper_destroy(wrapped);
    wl_registry_add_listener(registry, &registryListener, this);
    wl_display_roundtrip_queue(display, _queue);
    wl_registry_destroy(registry);
    if (!_exporter)
        return;

    _exported = zxdg_exporter_v2_export_toplevel(_exporter, surface);
    zxdg_exported_v2_add_listener(_exported, &exportedListener, this);
    wl_display_roundtrip_queue(display, _queue);
}

WaylandWindowExport::~WaylandWindowExport()
{
    if (_exported)
        zxdg_exported_v2_destroy(_exported);
    if (_exporter)
        zxdg_exporter_v2_destroy(_exporter);
    if (_queue) {
        auto *display = static_cast<wl_display *>(
            QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("wl_display"));
        wl_display_flush(display);
        wl_event_queue_destroy(_queue);
    }
}
