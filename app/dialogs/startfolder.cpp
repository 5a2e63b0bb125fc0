/*
 * The first candidate that is absolute and a folder wins; an empty lastFolder is not absolute and
 * falls through.
 */
#include "startfolder.h"

#include <QDir>
#include <QFileInfo>

QString startFolder(const QString &lastFolder)
{
    for (const QString &folder : { lastFolder, QDir::homePath() }) {
        if (QDir::isAbsolutePath(folder) && QFileInfo(folder).isDir())
            return QDir(folder).absolutePath();
    }
    return QDir::rootPath();
}
