#pragma once

#include "launch.h"

#include <string>

// A session bus of the bench's own, as a desktop session starts one: the services it starts on
// demand (the accessibility bus, the portal) see the desktop's display.
class SessionBus
{
public:
    SessionBus(const std::string &folder, const Environment &environment);
    ~SessionBus();
    SessionBus(const SessionBus &) = delete;
    SessionBus &operator=(const SessionBus &) = delete;

    const std::string &address() const { return _address; }
    void addSessionTo(Environment &environment) const;

private:
    pid_t _daemon = 0;
    std::string _address;
};
