#include "spreadsheetdrop.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

bool hasExtension(const QString &path, const QStringList &extensions)
{
    return std::any_of(extensions.cbegin(), extensions.cend(), [&](const QString &extension) {
        return path.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive);
    });
}

} // namespace

QStringList droppedSpreadsheetPaths(const QList<QUrl> &urls, const QStringList &extensions)
{
    QStringList paths;
    paths.reserve(urls.size());
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            return {};
        const QString path = url.toLocalFile();
        if (!hasExtension(path, extensions) || !QFileInfo(path).isFile())
            return {};
        paths.append(QDir::toNativeSeparators(path));
    }
    return paths;
}
