#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QPointer>

#include <deque>

class QSocketNotifier;

// Writes the log to a descriptor without ever waiting for its reader: what the descriptor cannot
// take at once waits, in order, and goes out from the event loop as the reader takes it. Past
// `bound` bytes waiting, whole lines are left out, and one line says how many once there is room
// again. A terminal or pipe is written through a description of its own, so the one that the
// shell shares with other programs keeps its flags.
class LogWriter final : public QObject
{
    Q_OBJECT

public:
    // How the descriptor is written without waiting.
    enum class Way {
        Direct, // a file or a device that never waits, such as /dev/null
        OwnDescription, // a terminal or pipe, opened anew without blocking
        Socket, // each send told not to wait
        Guarded, // a pipe that cannot be opened anew: at most PIPE_BUF bytes once poll() allows
    };

    static constexpr qsizetype defaultBound = 64 * 1024 * 1024;

    explicit LogWriter(int descriptor, qsizetype bound = defaultBound);
    LogWriter(int descriptor, Way way, qsizetype bound);
    ~LogWriter() override;

    static Way wayFor(int descriptor);
    Way way() const { return _way; }

    // Takes one or more whole lines, from any thread, and returns at once.
    void write(const QByteArray &lines);
    // Writes what waits, waiting at most `timeoutMs` for the reader: for the program's end, and
    // for a fatal message, after which nothing runs.
    void flush(int timeoutMs);
    qsizetype waiting() const;

private:
    // Writes what the descriptor takes now; true where some of it has to wait.
    bool writeWhatFits();
    void writeOut();
    qsizetype put(const char *data, qsizetype size) const;
    void admit(const QByteArray &lines);
    // Queues the line that says how many were left out, if any were.
    void noteLeftOut();

    int _descriptor;
    int _own = -1; // the description of our own, where there is one
    Way _way;
    qsizetype _bound;
    mutable QMutex _lock;
    std::deque<QByteArray> _queue;
    qsizetype _written = 0; // of the queue's first chunk
    qsizetype _waiting = 0;
    qsizetype _leftOut = 0;
    bool _broken = false; // the reader has gone: nothing is written any more
    bool _wakeUpPosted = false;
    QPointer<QSocketNotifier> _notifier;
};
