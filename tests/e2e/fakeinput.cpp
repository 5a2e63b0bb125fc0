// Keys and the pointer for KWin through its fake-input protocol, which KWin offers only to
// clients that do not run as root. Reads one command a line from standard input and answers
// "ok" once KWin has it, or "no fake input" and ends where KWin offers none:
//   key CODE 1|0        an evdev key code, pressed or released
//   button CODE 1|0     an evdev button code
//   move X Y            the pointer to that point of the screen

#include <fake-input-client-protocol.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>

namespace {

org_kde_kwin_fake_input *fakeInput = nullptr;

void onGlobal(void *, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
        fakeInput = static_cast<org_kde_kwin_fake_input *>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
    }
}

void onGlobalRemoved(void *, wl_registry *, uint32_t) { }

const wl_registry_listener registryListener { onGlobal, onGlobalRemoved };

} // namespace

int main()
{
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        std::puts("no display");
        return 1;
    }
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, nullptr);
    wl_display_roundtrip(display);
    if (!fakeInput) {
        std::puts("no fake input");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fakeInput, "brenvo e2e", "end-to-end tests");
    wl_display_roundtrip(display);
    std::puts("ok");
    std::fflush(stdout);

    char command[16] = {};
    long a = 0;
    long b = 0;
    while (std::scanf("%15s %ld %ld", command, &a, &b) == 3) {
        if (std::strcmp(command, "key") == 0)
            org_kde_kwin_fake_input_keyboard_key(fakeInput, uint32_t(a), uint32_t(b));
        else if (std::strcmp(command, "button") == 0)
            org_kde_kwin_fake_input_button(fakeInput, uint32_t(a), uint32_t(b));
        else if (std::strcmp(command, "move") == 0)
            org_kde_kwin_fake_input_pointer_motion_absolute(fakeInput, wl_fixed_from_int(int(a)),
                                                            wl_fixed_from_int(int(b)));
        wl_display_roundtrip(display);
        std::puts("ok");
        std::fflush(stdout);
    }
    wl_display_disconnect(display);
    return 0;
}
