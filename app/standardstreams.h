#pragma once

// Makes the standard streams safe to use and sends the log (every message, Qt's own too) to
// standard error. Called first in main, before anything opens a descriptor.
//
// Linux and macOS: descriptors 0, 1 and 2 that were closed are opened on /dev/null, so that
// nothing written to them reaches a socket or file opened later in their place; and the log never
// waits for its reader (LogWriter), in the locale's character set (UTF-8, else escaped ASCII).
// Windows, where the program has no console of its own: the log goes to the console of the
// program that started it, or where standard error was redirected, and to the debugger.
void setUpStandardStreams();
