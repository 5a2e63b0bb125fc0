#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <string>
#include <string_view>
#include <vector>

// What a path names, links followed.
enum class FileKind { Missing, Regular, Other };

// The kinds of many files at once. Where file names are the bytes of their UTF-8 (Linux, the
// BSDs), the files of a folder that holds many of them, as those chosen in one dialog do, are
// found in one reading of that folder: a look-up a file costs several times as much. Only the
// links among them, entries of no known type and names the folder does not list are looked up
// one by one, so the answer is what a look-up of each file gives. A folder is read only as far
// as that pays: one file in a folder of 100,000 costs one look-up.
class FileKinds
{
public:
    // Room for that many files of about that many bytes in all, so that adding them copies none.
    void reserve(qsizetype files, qsizetype bytes);
    // A path, and the bytes the file system knows it by (no NUL among them).
    void add(const QString &path, QByteArrayView bytes);
    // The kinds of the files, in the order they were added.
    std::vector<FileKind> lookUp() const;

private:
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    struct Path
    {
        qsizetype start; // in _bytes
        int size;
        int nameAt; // where its last part starts: its name in its folder
    };
    std::string_view bytesOf(const Path &path) const;
    std::string_view nameOf(int file) const;
    void readFolder(const std::string &folder, const std::vector<int> &files,
                    std::vector<FileKind> &kinds, std::vector<bool> &known) const;

    // The paths one after another, each ended by a NUL.
    QByteArray _bytes;
    std::vector<Path> _paths;
#else
    QList<QString> _paths;
#endif
};
