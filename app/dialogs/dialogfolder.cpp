/*
 * Remembers the folder of the last choice and checks that it still exists whenever a start is
 * asked for.
 */
#include "dialogfolder.h"

#include <QDir>
#include <QFileInfo>

QString DialogFolder::start() const
{
    for (const QString &folder : { _last, QDir::homePath() }) {
        // Before any choice _last is empty, hence not absolute, and home is tried.
        if (QDir::isAbsolutePath(folder) && QFileInfo(folder).isDir())
            return QDir(folder).absolutePath();
    }
    return QDir::rootPath();
}

void DialogFolder::remember(const QStringList &chosenPaths)
{
    if (!chosenPaths.isEmpty())
        _last = QFileInfo(chosenPaths.constFirst()).absolutePath();
}
