/*
 * Writes log lines into a real pipe, socket or terminal whose reader the test controls, and
 * compares what arrives with what was written. While nobody reads, the lines wait inside
 * LogWriter; the event loop, run by QTest::qWaitFor(), writes them out as reading makes room. So a
 * test first writes, then reads in a wait, and only then compares. The tests also cover lines from
 * a second thread, lines past the bound and a reader that has gone.
 */
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <logwriter.h>
#include <statewait.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

// Lets a way be stored in a test data column.
Q_DECLARE_METATYPE(LogWriter::Way)

namespace {

enum class Reader { Pipe, Socket, Terminal };

// Both ends of what the log is written into; the reader's end does not block.
struct Ends
{
    // -1 means not open, so the destructor can run after an open() that failed halfway.
    int writer = -1;
    int reader = -1;

    Ends() = default;
    // A copy would close the same descriptors a second time.
    Ends(const Ends &) = delete;
    Ends &operator=(const Ends &) = delete;
    ~Ends()
    {
        for (const int end : { writer, reader }) {
            if (end >= 0)
                ::close(end);
        }
    }

    // On failure it returns at once and leaves whatever end is already stored for the destructor
    // to close.
    bool open(Reader kind)
    {
        int pair[2] = { -1, -1 };
        switch (kind) {
        case Reader::Pipe:
            if (::pipe(pair) != 0)
                return false;
            reader = pair[0];
            writer = pair[1];
            break;
        case Reader::Socket:
            if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
                return false;
            reader = pair[0];
            writer = pair[1];
            break;
        case Reader::Terminal: {
            // The controlling side of the pseudo-terminal reads, and the side a program would have
            // as its terminal writes. O_NOCTTY keeps it from becoming the controlling terminal of
            // the test.
            reader = ::posix_openpt(O_RDWR | O_NOCTTY);
            if (reader < 0 || ::grantpt(reader) != 0 || ::unlockpt(reader) != 0)
                return false;
            writer = ::open(::ptsname(reader), O_RDWR | O_NOCTTY);
            termios raw = {};
            // Raw, so that the terminal hands on the bytes as they were written.
            if (writer < 0 || ::tcgetattr(writer, &raw) != 0)
                return false;
            ::cfmakeraw(&raw);
            if (::tcsetattr(writer, TCSANOW, &raw) != 0)
                return false;
            break;
        }
        }
        // The present flags are read first, so that O_NONBLOCK is added to them and replaces none.
        return ::fcntl(reader, F_SETFL, ::fcntl(reader, F_GETFL) | O_NONBLOCK) == 0;
    }

    // Whatever the reader's end holds now.
    QByteArray read() const
    {
        QByteArray taken;
        char buffer[65536];
        // Ends on 0, when the writer's end is closed, and on -1, when nothing is there for now.
        // Without O_NONBLOCK on this end the last call would wait for ever.
        for (ssize_t got = 0; (got = ::read(reader, buffer, sizeof buffer)) > 0;)
            taken.append(buffer, got);
        return taken;
    }
};

QByteArray line(int number)
{
    return "line " + QByteArray::number(number) + ' ' + QByteArray(1000, 'x') + '\n';
}

} // namespace

// The log on a descriptor whose reader may be slow or gone: the program never waits for it, and
// loses no line until the bound.
class TestLogWriter : public QObject
{
    Q_OBJECT

private:
    // Reads until `size` bytes have come, letting the writer's event loop run meanwhile.
    static QByteArray readAll(const Ends &ends, qsizetype size)
    {
        QByteArray taken;
        // What has not come by then fails the comparison after.
        [[maybe_unused]] const bool complete = QTest::qWaitFor(
            [&] {
                // Each round empties the reader's end, which gives the writer room for its next
                // bytes when the event loop runs again.
                taken += ends.read();
                return taken.size() >= size;
            },
            waitMs);
        return taken;
    }

private slots:
    void choosesAWayThatNeverWaits_data()
    {
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<LogWriter::Way>("way");

        QTest::newRow("a pipe") << Reader::Pipe << LogWriter::Way::OwnDescription;
        QTest::newRow("a socket") << Reader::Socket << LogWriter::Way::Socket;
        QTest::newRow("a terminal") << Reader::Terminal << LogWriter::Way::OwnDescription;
    }

    void choosesAWayThatNeverWaits()
    {
        QFETCH(Reader, reader);
        QFETCH(LogWriter::Way, way);
        Ends ends;
        QVERIFY2(ends.open(reader), "The reader's end should be made.");
        QCOMPARE(LogWriter(ends.writer).way(), way);

        const int devNull = ::open("/dev/null", O_WRONLY);
        // A write to /dev/null never has to wait, so no precaution is needed.
        QCOMPARE(LogWriter(devNull).way(), LogWriter::Way::Direct);
        ::close(devNull);
    }

    void neverWaitsForItsReaderAndKeepsEveryLineInOrder_data()
    {
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<LogWriter::Way>("way");

        QTest::newRow("a pipe, opened anew") << Reader::Pipe << LogWriter::Way::OwnDescription;
        // The way is given here, because a pipe would otherwise get OwnDescription, as the test
        // above shows. A pipe takes a write of at most PIPE_BUF bytes whole or not at all.
        QTest::newRow("a pipe, in PIPE_BUF steps") << Reader::Pipe << LogWriter::Way::Guarded;
        QTest::newRow("a socket") << Reader::Socket << LogWriter::Way::Socket;
        QTest::newRow("a terminal, opened anew")
            << Reader::Terminal << LogWriter::Way::OwnDescription;
    }

    void neverWaitsForItsReaderAndKeepsEveryLineInOrder()
    {
        QFETCH(Reader, reader);
        QFETCH(LogWriter::Way, way);
        Ends ends;
        QVERIFY2(ends.open(reader), "The reader's end should be made.");
        // These flags belong to the open file description, which other descriptors and processes
        // may share. Setting O_NONBLOCK on it would change their writes too.
        const int sharedFlags = ::fcntl(ends.writer, F_GETFL);
        LogWriter writer(ends.writer, way, LogWriter::defaultBound);
        QCOMPARE(writer.way(), way);

        // Far more than any of them holds: a writer that waited would never come back.
        QByteArray expected;
        // Comes to about 4 MB, and no event loop runs meanwhile. The default bound has to hold
        // nearly all of it, or lines would be left out.
        for (int i = 0; i < 4000; ++i) {
            writer.write(line(i));
            expected += line(i);
        }
        QVERIFY2(writer.waiting() > 0, "Lines should wait while nobody reads.");
        QVERIFY2(::fcntl(ends.writer, F_GETFL) == sharedFlags,
                 "The description that others share should keep its flags.");

        const QByteArray taken = readAll(ends, expected.size());
        QVERIFY2(taken == expected,
                 qPrintable(QStringLiteral("Every line should come, in order: %1 of %2 bytes")
                                .arg(taken.size())
                                .arg(expected.size())));
        // Nothing may stay behind in the queue once every byte has been read.
        QCOMPARE(writer.waiting(), 0);
    }

    // A plugin may log from a thread of its own: those lines wait with the others, and the
    // window's event loop writes them out.
    void takesLinesFromAnotherThreadWhileItsReaderWaits()
    {
        Ends ends;
        QVERIFY2(ends.open(Reader::Pipe), "The reader's end should be made.");
        LogWriter writer(ends.writer, LogWriter::Way::OwnDescription, LogWriter::defaultBound);
        const auto lineOf = [](const char *from, int number) {
            return QByteArray(from) + ' ' + QByteArray::number(number) + ' ' + QByteArray(500, 'x')
                + '\n';
        };
        constexpr int lines = 2000;
        // The lambda uses the writer and lineOf by reference, so the thread has to end before they
        // do.
        std::unique_ptr<QThread> other(QThread::create([&] {
            for (int i = 0; i < lines; ++i)
                writer.write(lineOf("other", i));
        }));
        other->start();
        for (int i = 0; i < lines; ++i)
            writer.write(lineOf("main", i));
        // The main thread runs no event loop while it waits here, so write() in the other thread
        // must return without help from it.
        QVERIFY2(other->wait(waitMs), "The other thread should never wait for the reader.");

        const QByteArray taken = readAll(ends, 2 * lines * lineOf("other", 0).size());
        QList<QByteArray> fromMain;
        QList<QByteArray> fromOther;
        // The threads' lines may be mixed in any way, so they are sorted by their first word and
        // compared thread by thread. A line torn by the other thread would match neither list. The
        // piece after the last newline is empty and is passed over.
        for (const QByteArray &each : taken.split('\n')) {
            if (!each.isEmpty())
                (each.startsWith("main") ? fromMain : fromOther).append(each + '\n');
        }
        QList<QByteArray> expectedMain;
        QList<QByteArray> expectedOther;
        for (int i = 0; i < lines; ++i) {
            expectedMain.append(lineOf("main", i));
            expectedOther.append(lineOf("other", i));
        }
        QVERIFY2(fromMain == expectedMain && fromOther == expectedOther,
                 qPrintable(QStringLiteral("Every line of each thread should come whole, in its "
                                           "order: %1 and %2 of %3 each")
                                .arg(fromMain.size())
                                .arg(fromOther.size())
                                .arg(lines)));
    }

    void leavesOutWholeLinesPastItsBoundAndSaysHowMany()
    {
        Ends ends;
        QVERIFY2(ends.open(Reader::Pipe), "The pipe should be made.");
        // Room for about 101 lines of some 1010 bytes, besides what the pipe itself takes; 400
        // lines are far more than that.
        constexpr qsizetype bound = 100 * 1024;
        LogWriter writer(ends.writer, bound);
        constexpr int written = 400;
        for (int i = 0; i < written; ++i)
            writer.write(line(i));
        QVERIFY2(writer.waiting() <= bound, "No more than the bound should wait.");

        QByteArray taken;
        // The note can only be written after reading has made room. The wait may end with just
        // part of it read; the wait for the last line takes in the rest.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         taken += ends.read();
                         return taken.contains("left out");
                     },
                     waitMs),
                 "A line should say that lines were left out, once there is room.");
        // Written only once the note has been seen, so it must come after the note and cannot be
        // among the lines left out.
        writer.write("after\n");
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         taken += ends.read();
                         return taken.endsWith("after\n");
                     },
                     waitMs),
                 "A line after that should come as well.");

        const QList<QByteArray> lines = taken.split('\n');
        int kept = 0;
        while (kept < lines.size() && lines.at(kept) + '\n' == line(kept))
            ++kept;
        QVERIFY2(kept > 0 && kept < written, "The first lines should come whole and in order.");
        // The number must match what is missing: if 165 of the 400 lines came, the note has to say
        // 235.
        const QByteArray note = "brenvo.pakbon.log: " + QByteArray::number(written - kept)
            + " lines of the log left out: its reader fell behind";
        // The empty last item is what split() gives after the final newline.
        QCOMPARE(lines.mid(kept), QList<QByteArray>({ note, "after", "" }));
    }

    void givesUpOnAReaderThatHasGone()
    {
        Ends ends;
        QVERIFY2(ends.open(Reader::Pipe), "The pipe should be made.");
        ::close(ends.reader);
        // Keeps the destructor from closing a number that may stand for another descriptor by
        // then.
        ends.reader = -1;
        LogWriter writer(ends.writer, LogWriter::Way::Guarded, LogWriter::defaultBound);
        // SIGPIPE would end the test here.
        writer.write(line(1));
        // A second line after the failed one must be harmless too.
        writer.write(line(2));
        // Nobody will ever read these lines, so keeping them would only use memory.
        QCOMPARE(writer.waiting(), 0);
    }
};

// The waiting lines are written from an event loop, which needs an application object, though no
// window.
QTEST_GUILESS_MAIN(TestLogWriter)
#include "tst_logwriter.moc"
