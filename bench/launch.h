#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

// The environment a measured program starts in, built from nothing: the bench's own session
// (its display, bus, desktop, Qt or GTK settings) never reaches it, only what is set here.
class Environment
{
public:
    // PATH and the language from the bench's own environment, and the bench's folders as home
    // and runtime directory.
    Environment(const std::string &home, const std::string &runtimeDir);

    void set(const std::string &name, const std::string &value) { _variables[name] = value; }
    std::vector<std::string> entries() const;

private:
    std::map<std::string, std::string> _variables;
};

// Starts the command with exactly that environment and its output to the file (or /dev/null).
pid_t launch(const std::vector<std::string> &command, const Environment &environment,
             const std::string &outputFile = "/dev/null");
// Ends a process this bench started, and waits for it.
void stop(pid_t pid);
