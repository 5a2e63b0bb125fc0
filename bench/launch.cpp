/*
 * Starts programs with a chosen environment and ends them again. launch() returns without waiting
 * for the program, and its pid goes to stop(), which also reaps it.
 */
#include "launch.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

Environment::Environment(const std::string &home, const std::string &runtimeDir)
{
    const char *path = std::getenv("PATH");
    const char *language = std::getenv("LANG");
    set("PATH", path ? path : "/usr/bin:/bin");
    set("LANG", language && *language ? language : "C.UTF-8");
    set("HOME", home);
    set("XDG_RUNTIME_DIR", runtimeDir);
}

std::vector<std::string> Environment::entries() const
{
    std::vector<std::string> entries;
    for (const auto &[name, value] : _variables)
        entries.push_back(name + '=' + value);
    return entries;
}

pid_t launch(const std::vector<std::string> &command, const Environment &environment,
             const std::string &outputFile)
{
    // Built before the fork: the child only execs.
    std::vector<std::string> entries = environment.entries();
    // These point into command and entries, which must stay unchanged until the exec.
    std::vector<char *> argv, envp;
    for (const std::string &part : command)
        argv.push_back(const_cast<char *>(part.c_str()));
    argv.push_back(nullptr);
    for (std::string &entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        // Nothing the bench started outlives it, however it ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int output = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int nothing = open("/dev/null", O_RDONLY);
        if (output >= 0 && nothing >= 0) {
            dup2(nothing, STDIN_FILENO);
            dup2(output, STDOUT_FILENO);
            dup2(output, STDERR_FILENO);
        }
        // Looks the program up in the bench's own PATH, not the one in envp.
        execvpe(argv[0], argv.data(), envp.data());
        // Reached when the exec failed: the caller still gets a valid pid, of a child that ends
        // with 127.
        _exit(127);
    }
    return pid;
}

void stop(pid_t pid)
{
    // launch() returns -1 when fork fails, and kill() would take 0 or -1 as a whole group of
    // processes.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    // A program that does not end on TERM within seconds is made to.
    for (int tries = 0; tries < 500; ++tries) {
        // 500 tries 10 ms apart give it about five seconds.
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}
