#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

// URIs of names built byte by byte, each with the one file it must give (by the bytes of its
// name) or none. The same rows go through the portal's answer and through a drop.
namespace UriNameCases {

// Makes a file whose name is exactly these bytes, which QFile cannot spell for invalid UTF-8.
inline bool makeFile(const QByteArray &path)
{
#ifdef Q_OS_UNIX
    const int descriptor = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
    return descriptor >= 0 && ::close(descriptor) == 0;
#else
    QFile file(QString::fromUtf8(path));
    return file.open(QIODevice::WriteOnly);
#endif
}

// The files the rows name, in `folder`.
inline bool makeFiles(const QString &folder)
{
    bool made = QDir(folder).mkdir(QStringLiteral("map.csv"))
        && QDir(folder).mkdir(QStringLiteral("sub")) && QDir(folder).mkdir(QStringLiteral("k"));
    QList<QByteArray> names {
        "ok.csv",  "notes.txt",      "u\xef\xbf\xbd.csv", "n\xef\xbf\xbe.csv", "n\xef\xbf\xbf.csv",
        "k/b.csv", "caf\xc3\xa9.csv"
    };
    names.append({ ".ok.csv", "..ok.csv" }); // names that only start as . and .. do
#ifndef Q_OS_WIN
    names.append("k\\b.csv"); // a backslash is a character like any other here
#endif
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    names.append("u\xff.csv"); // other file systems take valid UTF-8 names only
#endif
    for (const QByteArray &name : names)
        made = made && makeFile(QFile::encodeName(folder) + '/' + name);
    return made;
}

// Removes what QTemporaryDir cannot: a file whose name is not valid UTF-8.
inline void removeFiles(const QString &folder)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    ::unlink((QFile::encodeName(folder) + "/u\xff.csv").constData());
#else
    Q_UNUSED(folder);
#endif
}

// Adds the columns "uri" (the URI's bytes) and "chosen" (the file's path, empty for none).
inline void addRows(const QString &folder)
{
    QTest::addColumn<QByteArray>("uri");
    QTest::addColumn<QString>("chosen");

    const QByteArray base = QUrl::toPercentEncoding(QDir::fromNativeSeparators(folder), "/");
    const QByteArray in = (base.startsWith('/') ? "file://" : "file:///") + base + '/';
    const auto exact = [&](const QByteArray &name) {
        return QDir::toNativeSeparators(folder + QLatin1Char('/') + QString::fromUtf8(name));
    };
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    QTest::newRow("0xFF, next to a file named with U+FFFD") << in + "u%FF.csv" << QString();
#endif
    QTest::newRow("a letter written as itself, not encoded")
        << in + "caf\xc3\xa9.csv" << exact("caf\xc3\xa9.csv");
    QTest::newRow("U+FFFD itself") << in + "u%EF%BF%BD.csv" << exact("u\xef\xbf\xbd.csv");
    QTest::newRow("U+FFFE") << in + "n%EF%BF%BE.csv" << exact("n\xef\xbf\xbe.csv");
    QTest::newRow("U+FFFF, in lower-case hex")
        << in + "n%ef%bf%bf.csv" << exact("n\xef\xbf\xbf.csv");
    QTest::newRow("an encoded surrogate") << in + "n%ED%A0%80.csv" << QString();
    QTest::newRow("%00") << in + "ok%00.csv" << QString();
    QTest::newRow("a % that starts no escape") << in + "ok%G0.csv" << QString();
    QTest::newRow("an encoded / inside a name, next to that subfolder's file")
        << in + "k%2Fb.csv" << QString();
    QTest::newRow("an encoded / in lower-case hex") << in + "k%2fb.csv" << QString();
#ifdef Q_OS_WIN
    QTest::newRow("an encoded \\, a separator on Windows") << in + "k%5Cb.csv" << QString();
#else
    QTest::newRow("an encoded \\, a character of the name")
        << in + "k%5Cb.csv" << exact("k\\b.csv");
#endif
    QTest::newRow("the subfolder's file, named with a plain /")
        << in + "k/b.csv" << exact("k/b.csv");
    QTest::newRow("..") << in + "sub/../ok.csv" << QString();
    QTest::newRow(".") << in + "./ok.csv" << QString();
    QTest::newRow("a name that starts with .") << in + ".ok.csv" << exact(".ok.csv");
    QTest::newRow("a name that starts with ..") << in + "..ok.csv" << exact("..ok.csv");
    QTest::newRow("a query") << in + "ok.csv?q=1" << QString();
    QTest::newRow("a fragment") << in + "ok.csv#f" << QString();
    QTest::newRow("another host") << "file://elsewhere" + in.mid(7) + "ok.csv" << QString();
    QTest::newRow("localhost") << "file://localhost" + in.mid(7) + "ok.csv" << exact("ok.csv");
    QTest::newRow("no authority") << "file:" + in.mid(7) + "ok.csv" << exact("ok.csv");
    QTest::newRow("the scheme in capitals") << "FILE:" + in.mid(5) + "ok.csv" << exact("ok.csv");
    QTest::newRow("a folder named like a spreadsheet") << in + "map.csv" << QString();
    QTest::newRow("another type") << in + "notes.txt" << QString();
    QTest::newRow("a file that does not exist") << in + "gone.csv" << QString();
    QTest::newRow("a remote URL") << QByteArray("https://example.org/ok.csv") << QString();
}

} // namespace UriNameCases
