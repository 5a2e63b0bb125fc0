#pragma once

// How long a test waits for a state it expects before it calls the state missing. Qt Test's
// default of 5 s is short for a window or a menu on a machine busy with a parallel run, and a
// state that comes ends the wait at once.
inline constexpr int waitMs = 20000;

// How long a test waits for a program's first window: a start from a cold disk, while other
// suites install, build and start desktops beside it, was seen to take longer than waitMs.
inline constexpr int firstWindowMs = 3 * waitMs;
