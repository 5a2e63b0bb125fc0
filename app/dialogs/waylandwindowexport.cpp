/*
 * Asks the compositor, over Qt's own Wayland connection, for a handle to the window's surface. The
 * constructor does it all in two blocking round trips: the first collects the exporters through
 * offerGlobal(), the second brings the handle to setHandle(). Leaving early or finding no exporter
 * keeps the handle empty. The exported object must stay alive as long as the handle is in use.
 */
#include "waylandwindowexport.h"

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>
#include <xdg-foreign-unstable-v1-client-protocol.h>
#include <xdg-foreign-unstable-v2-client-protocol.h>

#include <cstring>

namespace {

void onGlobal(void *data, wl_registry *, uint32_t name, const char *interface, uint32_t /*version*/)
{
    static_cast<WaylandWindowExport *>(data)->offerGlobal(interface, name);
}

// Needed though it does nothing: libwayland calls through the listener's entry when a global goes.
void onGlobalRemoved(void *, wl_registry *, uint32_t) { }

const wl_registry_listener registryListener { onGlobal, onGlobalRemoved };

void onHandleV1(void *data, zxdg_exported_v1 *, const char *handle)
{
    static_cast<WaylandWindowExport *>(data)->setHandle(handle);
}

void onHandleV2(void *data, zxdg_exported_v2 *, const char *handle)
{
    static_cast<WaylandWindowExport *>(data)->setHandle(handle);
}

const zxdg_exported_v1_listener exportedV1Listener { onHandleV1 };
const zxdg_exported_v2_listener exportedV2Listener { onHandleV2 };

} // namespace

WaylandWindowExport::WaylandWindowExport(QWindow *window)
    : _window(window)
{
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    // Leaving here or below comes before the queue is made, so the destructor finds only null
    // pointers.
    if (!window || !native || !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    auto *display = static_cast<wl_display *>(native->nativeResourceForIntegration("wl_display"));
    auto *surface = static_cast<wl_surface *>(native->nativeResourceForWindow("surface", window));
    if (!display || !surface)
        return;

    // A queue of our own, so that waiting for the answers dispatches nothing of Qt's.
    _queue = wl_display_create_queue(display);
    // A new proxy takes the queue of the one it is made from. The wrapper carries ours, so the
    // registry is on it from the start and the display's own queue is untouched.
    auto *wrapped = static_cast<wl_display *>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(wrapped), _queue);
    wl_registry *registry = wl_display_get_registry(wrapped);
    wl_proxy_wrapper_destroy(wrapped);
    wl_registry_add_listener(registry, &registryListener, this);
    // Returns once the compositor has announced its globals, so both names are settled below.
    wl_display_roundtrip_queue(display, _queue);

    // Version 2 where there is one; mutter up to 44 has only version 1, which GTK 3 uses too.
    if (_exporterV2Name != 0) {
        _exporterV2 = static_cast<zxdg_exporter_v2 *>(
            wl_registry_bind(registry, _exporterV2Name, &zxdg_exporter_v2_interface, 1));
        // The exported object inherits the queue through the registry and the exporter. Its
        // listener must be set before the next round trip, or the handle would be dropped.
        _exportedV2 = zxdg_exporter_v2_export_toplevel(_exporterV2, surface);
        zxdg_exported_v2_add_listener(_exportedV2, &exportedV2Listener, this);
    } else if (_exporterV1Name != 0) {
        _exporterV1 = static_cast<zxdg_exporter_v1 *>(
            wl_registry_bind(registry, _exporterV1Name, &zxdg_exporter_v1_interface, 1));
        _exportedV1 = zxdg_exporter_v1_export(_exporterV1, surface);
        zxdg_exported_v1_add_listener(_exportedV1, &exportedV1Listener, this);
    }
    wl_registry_destroy(registry);
    if (_exportedV1 || _exportedV2)
        wl_display_roundtrip_queue(display, _queue);
}

WaylandWindowExport::~WaylandWindowExport()
{
    // Proxies go before the queue they are attached to, each exported object before its exporter.
    if (_exportedV2)
        zxdg_exported_v2_destroy(_exportedV2);
    if (_exporterV2)
        zxdg_exporter_v2_destroy(_exporterV2);
    if (_exportedV1)
        zxdg_exported_v1_destroy(_exportedV1);
    if (_exporterV1)
        zxdg_exporter_v1_destroy(_exporterV1);
    if (_queue) {
        auto *display = static_cast<wl_display *>(
            QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("wl_display"));
        // The destroy requests are only buffered until a flush sends them.
        wl_display_flush(display);
        wl_event_queue_destroy(_queue);
    }
}

void WaylandWindowExport::offerGlobal(const char *interface, uint32_t name)
{
    if (std::strcmp(interface, zxdg_exporter_v2_interface.name) == 0)
        _exporterV2Name = name;
    else if (std::strcmp(interface, zxdg_exporter_v1_interface.name) == 0)
        _exporterV1Name = name;
}
