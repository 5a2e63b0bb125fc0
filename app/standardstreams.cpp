#include "standardstreams.h"

#include "logtext.h"

#include <QString>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include "logwriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#endif

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace {

#ifdef Q_OS_UNIX

// What still waits at the end has this long to go out.
constexpr int flushAtExitMs = 1000;

void openClosedStandardDescriptors()
{
    // open() takes the lowest free descriptor: the first that is closed.
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF)
            ::open("/dev/null", O_RDWR);
    }
}

// Never destroyed: Qt may log while static objects are destroyed.
LogWriter *logWriter = nullptr;

void writeToLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // As Qt's own handler: QT_MESSAGE_PATTERN applies, and a message it empties is no line.
    const QString line = qFormatLogMessage(type, context, message);
    if (line.isNull())
        return;
    QByteArray bytes = encodedForLog(line, localeLogCharset());
    bytes += '\n';
    logWriter->write(bytes);
    if (type == QtFatalMsg)
        logWriter->flush(flushAtExitMs); // the program ends when this returns
}

#elif defined(Q_OS_WIN)

// Standard error where it was redirected, else the console of the program that started this one.
HANDLE logHandle = INVALID_HANDLE_VALUE;

void writeToLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString formatted = qFormatLogMessage(type, context, message);
    if (formatted.isNull())
        return;
    // The console takes Unicode; what a terminal would take as a control is escaped all the same.
    const QString line
        = QString::fromUtf8(encodedForLog(formatted, LogCharset::Utf8)) + QLatin1Char('\n');
    const auto *wide = reinterpret_cast<const wchar_t *>(line.utf16());
    OutputDebugStringW(wide);
    if (logHandle == INVALID_HANDLE_VALUE)
        return;
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(logHandle, &mode)) {
        WriteConsoleW(logHandle, wide, DWORD(line.size()), &written, nullptr);
    } else {
        const QByteArray bytes = line.toUtf8();
        WriteFile(logHandle, bytes.constData(), DWORD(bytes.size()), &written, nullptr);
    }
}

#endif

} // namespace

void setUpStandardStreams()
{
#ifdef Q_OS_UNIX
    openClosedStandardDescriptors();
    logWriter = new LogWriter(STDERR_FILENO);
    std::atexit([] { logWriter->flush(flushAtExitMs); });
    qInstallMessageHandler(writeToLog);
#elif defined(Q_OS_WIN)
    // A program built for the window subsystem has no console: it writes to its parent's.
    logHandle = GetStdHandle(STD_ERROR_HANDLE);
    if ((logHandle == nullptr || logHandle == INVALID_HANDLE_VALUE)
        && AttachConsole(ATTACH_PARENT_PROCESS)) {
        logHandle = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                0, nullptr);
    }
    if (logHandle == nullptr)
        logHandle = INVALID_HANDLE_VALUE;
    qInstallMessageHandler(writeToLog);
#endif
}
