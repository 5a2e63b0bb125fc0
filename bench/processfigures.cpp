#include "processfigures.h"

#include <dirent.h>

#include <chrono>
#include <deque>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// A process that used less than this share of a CPU over the quiet period is idle: a blinking
// cursor costs a little, in a field that lays out a long text more than a little.
constexpr double idleShare = 0.1;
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
    const Clock::time_point start = Clock::now();
    const Clock::time_point limit = start + std::chrono::milliseconds(long(limitSeconds * 1000));
    const double idleMs
        = idleShare * std::chrono::duration<double, std::milli>(quietPeriod).count();
    // The CPU time read every few milliseconds, as far back as the quiet period.
    std::deque<std::pair<Clock::time_point, double>> samples { { start, cpuMs(pid) } };
    while (Clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const Clock::time_point now = Clock::now();
        samples.emplace_back(now, cpuMs(pid));
        while (samples.size() > 2 && now - samples[1].first >= quietPeriod)
            samples.pop_front();
        const bool quiet = now - samples.front().first >= quietPeriod
            && samples.back().second - samples.front().second < idleMs;
        if (quiet && shows())
            return samples.back().second - since;
    }
    return -1;
}
