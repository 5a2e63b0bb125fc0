#pragma once

#include <sys/types.h>

#include <functional>

// What a running process costs, read from /proc.
struct Memory
{
    double rssMb = 0;
    double privateDirtyMb = 0;
};

// The CPU time all the process's threads have run, in milliseconds, to the nanosecond.
double cpuMs(pid_t pid);
Memory memoryOf(pid_t pid);

// Waits until the work given to the process shows (`shows`) and the process is idle again: it
// used next to no CPU over a while. Returns the CPU time it used from `since` until then, or a
// negative number if it was not done within the limit.
double cpuUntilIdle(
    pid_t pid, double since, const std::function<bool()> &shows = [] { return true; },
    double limitSeconds = 120);
