/*
 * Queues log lines under a lock and drains the queue into a descriptor as far as it takes bytes
 * without blocking. A call on the object's own thread drains at once, while other threads only
 * queue and post a wake-up to that thread. When the descriptor is full, a write notifier resumes
 * the draining from the event loop, and flush() does the same with poll() where no event loop can
 * be relied on. The lock is held through each round of writing, so chunks from different threads
 * never mix.
 */
#include "logwriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>

namespace {

QByteArray leftOutLine(qsizetype count)
{
    return "brenvo.pakbon.log: " + QByteArray::number(count) + (count == 1 ? " line" : " lines")
        + " of the log left out: its reader fell behind\n";
}

bool sameFile(int one, int other)
{
    // Device and inode together identify a file, which shows whether a reopened path still leads
    // to what the descriptor has open.
    struct stat a = {};
    struct stat b = {};
    return fstat(one, &a) == 0 && fstat(other, &b) == 0 && a.st_dev == b.st_dev
        && a.st_ino == b.st_ino;
}

// The descriptor's terminal or pipe opened anew, not blocking; -1 where it cannot be.
int openOwnDescription(int descriptor)
{
    QByteArray path;
    if (isatty(descriptor))
        path = ttyname(descriptor);
#ifdef Q_OS_LINUX
    else
        path = "/proc/self/fd/" + QByteArray::number(descriptor);
#endif
    if (path.isEmpty())
        return -1;
    // O_NONBLOCK belongs to the open file description, so setting it on a fresh one leaves the
    // shared one blocking as before. O_NOCTTY keeps a terminal from becoming the controlling one.
    const int own = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own >= 0 && !sameFile(own, descriptor)) {
        ::close(own);
        return -1;
    }
    return own;
}

// Writes without letting a reader that has gone end the program: SIGPIPE is held back for the
// call, and one that it raised is taken before the mask is put back.
template<typename Write> ssize_t withoutSigpipe(Write write)
{
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    ssize_t written = -1;
    do {
        written = write();
    } while (written < 0 && errno == EINTR);
    // The signal calls below may change errno, which put() reads to tell a full descriptor from a
    // failed one.
    const int error = errno;
    sigset_t pending;
    sigpending(&pending);
    // Where the caller had SIGPIPE blocked already, a pending one is left for the caller.
    // Otherwise sigwait() returns at once, because the signal is known to be pending.
    if (sigismember(&pending, SIGPIPE) == 1 && sigismember(&previous, SIGPIPE) == 0) {
        int taken = 0;
        sigwait(&pipeSignal, &taken);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

} // namespace

LogWriter::LogWriter(int descriptor, qsizetype bound)
    : LogWriter(descriptor, wayFor(descriptor), bound)
{ }

LogWriter::LogWriter(int descriptor, Way way, qsizetype bound)
    : _descriptor(descriptor)
    , _way(way)
    , _bound(bound)
{
    if (_way == Way::OwnDescription) {
        _own = openOwnDescription(descriptor);
        if (_own < 0)
            _way = Way::Guarded;
    }
}

LogWriter::~LogWriter()
{
    // The notifier may be watching _own, so it goes before that descriptor is closed.
    delete _notifier;
    if (_own >= 0)
        ::close(_own);
}

LogWriter::Way LogWriter::wayFor(int descriptor)
{
    struct stat status = {};
    if (fstat(descriptor, &status) != 0)
        return Way::Direct; // nothing to write to: every write fails at once
    if (S_ISSOCK(status.st_mode))
        return Way::Socket;
    if (S_ISFIFO(status.st_mode) || isatty(descriptor))
        return Way::OwnDescription;
    return Way::Direct;
}

void LogWriter::write(const QByteArray &lines)
{
    {
        const QMutexLocker locker(&_lock);
        if (_broken)
            return;
        admit(lines);
        if (QThread::currentThread() != thread()) {
            // The event loop writes it: one wake-up at a time.
            if (!_wakeUpPosted) {
                _wakeUpPosted = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        {
                            // Cleared before writing, so a line queued from another thread during
                            // writeOut() posts a wake-up of its own and cannot be stranded.
                            const QMutexLocker wakeUpLocker(&_lock);
                            _wakeUpPosted = false;
                        }
                        writeOut();
                    },
                    Qt::QueuedConnection);
            }
            return;
        }
    }
    // Called with the lock released, since writeWhatFits() takes it again and the mutex is not
    // recursive.
    writeOut();
}

void LogWriter::admit(const QByteArray &lines)
{
    if (lines.isEmpty())
        return;
    // A line comes whole or not at all; one that finds nothing waiting always comes.
    if (_waiting > 0 && _waiting + lines.size() > _bound) {
        ++_leftOut;
        return;
    }
    // The count goes in ahead of the new lines, so the log reports the gap where it occurred. With
    // a bound of 100 and 90 bytes waiting, 20 more are left out; once 50 wait, the same 20 are
    // taken, after the note.
    noteLeftOut();
    _queue.push_back(lines);
    _waiting += lines.size();
}

void LogWriter::noteLeftOut()
{
    if (_leftOut == 0)
        return;
    _queue.push_back(leftOutLine(_leftOut));
    _waiting += _queue.back().size();
    _leftOut = 0;
}

// Makes one attempt, with the lock held by the caller, and returns the bytes taken, 0 when the
// descriptor is full for now, or -1 when it has failed for good.
qsizetype LogWriter::put(const char *data, qsizetype size) const
{
    const auto length = size_t(size);
    ssize_t written = -1;
    switch (_way) {
    case Way::Direct:
        written = withoutSigpipe([&] { return ::write(_descriptor, data, length); });
        break;
    case Way::OwnDescription:
        written = withoutSigpipe([&] { return ::write(_own, data, length); });
        break;
    case Way::Socket:
        written = withoutSigpipe([&] { return ::send(_descriptor, data, length, MSG_DONTWAIT); });
        break;
    case Way::Guarded: {
        // A pipe that poll() finds writable takes PIPE_BUF bytes without blocking.
        pollfd ready { _descriptor, POLLOUT, 0 };
        if (::poll(&ready, 1, 0) < 1)
            return 0;
        // Woken without POLLOUT, the descriptor reports only an error or a hang-up.
        if ((ready.revents & POLLOUT) == 0)
            return -1;
        written = withoutSigpipe(
            [&] { return ::write(_descriptor, data, std::min(length, size_t(PIPE_BUF))); });
        break;
    }
    }
    if (written < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    return qsizetype(written);
}

bool LogWriter::writeWhatFits()
{
    const QMutexLocker locker(&_lock);
    while (!_broken) {
        // Lines left out after the last queued one are reported here, even if no further line ever
        // arrives.
        if (_queue.empty())
            noteLeftOut(); // with room again at last
        if (_queue.empty())
            return false;
        const QByteArray &chunk = _queue.front();
        const qsizetype written = put(chunk.constData() + _written, chunk.size() - _written);
        if (written == 0)
            return true;
        if (written < 0) {
            // The reader has gone for good, and nothing will take the log again.
            _broken = true;
            _queue.clear();
            _waiting = 0;
            return false;
        }
        // A chunk may go out in pieces: if 60 of 100 bytes are taken, _written becomes 60 and the
        // next put() starts there with the remaining 40. The chunk stays at the front until its
        // last byte is out, which keeps the order.
        _written += written;
        _waiting -= written;
        if (_written == chunk.size()) {
            _queue.pop_front();
            _written = 0;
        }
    }
    return false;
}

void LogWriter::writeOut()
{
    const bool blocked = writeWhatFits();
    // Past the application's end the event loop that the notifier needs is gone.
    if (!QCoreApplication::instance())
        return;
    if (blocked && !_notifier) {
        _notifier
            = new QSocketNotifier(_own >= 0 ? _own : _descriptor, QSocketNotifier::Write, this);
        connect(_notifier, &QSocketNotifier::activated, this, &LogWriter::writeOut);
    }
    // Enabled only while something waits: a descriptor with room counts as writable all the time
    // and would keep waking the event loop for nothing.
    if (_notifier)
        _notifier->setEnabled(blocked);
}

void LogWriter::flush(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (writeWhatFits()) {
        // The time left is worked out anew each round, so a reader that takes the log in small
        // bites cannot stretch the total wait. An interrupted poll() simply goes round again.
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0)
            return;
        pollfd ready { _own >= 0 ? _own : _descriptor, POLLOUT, 0 };
        if (::poll(&ready, 1, int(left)) < 0 && errno != EINTR)
            return;
    }
}

qsizetype LogWriter::waiting() const
{
    const QMutexLocker locker(&_lock);
    return _waiting;
}
