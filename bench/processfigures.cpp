#include "processfigures.h"

#include <dirent.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Less CPU than this over the quiet period counts as idle: a blinking cursor costs about that.
constexpr double idleCpuMs = 1.0;
constexpr auto quietPeriod = std::chrono::milliseconds(150);

} // namespace

double cpuMs(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(tasks.c_str());
    if (!dir)
        return 0;
    double ns = 0;
    while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        // The first field of schedstat is the time on a CPU, in nanoseconds.
        std::ifstream schedstat(tasks + '/' + entry->d_name + "/schedstat");
        double taskNs = 0;
        if (schedstat >> taskNs)
            ns += taskNs;
    }
    closedir(dir);
    return ns / 1e6;
}

Memory memoryOf(pid_t pid)
{
    Memory memory;
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    rollup.ignore(1 << 10, '\n'); // the range it sums up
    for (std::string name; rollup >> name;) {
        double kb = 0;
        if (!(rollup >> kb))
            break;
        if (name == "Rss:")
            memory.rssMb = kb / 1024;
        else if (name == "Private_Dirty:")
            memory.privateDirtyMb = kb / 1024;
        rollup.ignore(1 << 10, '\n');
    }
    return memory;
}

double cpuUntilIdle(pid_t pid, double since, const std::function<bool()> &shows,
                    double limitSeconds)
{
    const Clock::time_point limit
        = Clock::now() + std::chrono::milliseconds(long(limitSeconds * 1000));
    double quietStart = cpuMs(pid);
    Clock::time_point quietSince = Clock::now();
    while (Clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const double now = cpuMs(pid);
        if (now - quietStart > idleCpuMs) {
            quietStart = now;
            quietSince = Clock::now();
        } else if (Clock::now() - quietSince >= quietPeriod && quietStart > since && shows()) {
            return quietStart - since;
        }
    }
    return -1;
}
