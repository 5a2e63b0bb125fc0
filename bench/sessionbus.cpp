/*
 * Runs a private dbus-daemon for as long as a SessionBus lives. The constructor returns only once
 * the daemon's socket accepts a connection, so programs started afterwards with the address from
 * addSessionTo find a bus that already listens.
 */
#include "sessionbus.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

bool listens(const std::string &socketPath)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    const bool connected
        = connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

} // namespace

SessionBus::SessionBus(const std::string &folder, const Environment &environment)
{
    const std::string socketPath = folder + "/bus";
    unlink(socketPath.c_str());
    _address = "unix:path=" + socketPath;
    // With --nofork the daemon stays in the launched process, so _daemon is the process that the
    // destructor has to stop.
    _daemon
        = launch({ "dbus-daemon", "--session", "--nofork", "--nosyslog", "--address=" + _address },
                 environment, folder + "/bus.log");
    // Up to 2000 sleeps of 10 ms give the daemon about 20 s to start listening.
    for (int tries = 0; tries < 2000 && !listens(socketPath); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!listens(socketPath)) {
        std::fprintf(stderr, "The session bus did not start; its log is %s/bus.log.\n",
                     folder.c_str());
        std::exit(1);
    }
}

SessionBus::~SessionBus()
{
    stop(_daemon);
}

void SessionBus::addSessionTo(Environment &environment) const
{
    environment.set("DBUS_SESSION_BUS_ADDRESS", _address);
}
