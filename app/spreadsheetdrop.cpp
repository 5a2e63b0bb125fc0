#include "spreadsheetdrop.h"

#include "fileuri.h"

#include <QDir>
#include <QMimeData>

namespace {

// The URIs of a text/uri-list: one a line, lines that begin with '#' are comments.
QList<QByteArray> urisOf(QByteArray uriList)
{
    if (uriList.endsWith('\0'))
        uriList.chop(1); // some sources end the list as a C string
    QList<QByteArray> uris;
    for (const QByteArray &line : uriList.split('\n')) {
        const QByteArray uri = line.trimmed();
        if (!uri.isEmpty() && !uri.startsWith('#'))
            uris.append(uri);
    }
    return uris;
}

// The paths of the drag's items, or none, and whether an item is refused for being missing.
QStringList readPaths(const QByteArray &uriList, const QList<QUrl> &urls,
                      const QStringList &extensions, bool *missing = nullptr)
{
    QList<QByteArray> uris = urisOf(uriList);
    if (uriList.isEmpty()) {
        for (const QUrl &url : urls)
            uris.append(url.toEncoded());
    }
    QStringList paths;
    paths.reserve(uris.size());
    for (const QByteArray &uri : uris) {
        const UriFile file = fileOfUri(uri, extensions);
        if (file.path.isEmpty()) {
            if (missing)
                *missing = file.missing;
            return {};
        }
        paths.append(file.path);
    }
    return paths;
}

const QString uriListFormat = QStringLiteral("text/uri-list");
const QString transferKeyFormat = QStringLiteral("application/vnd.portal.filetransfer");

} // namespace

QStringList droppedSpreadsheetPaths(const QByteArray &uriList, const QList<QUrl> &urls,
                                    const QStringList &extensions)
{
    return readPaths(uriList, urls, extensions);
}

SpreadsheetDrop readSpreadsheetDrop(const QMimeData &data, const QStringList &extensions)
{
    // Read first: a Qt that takes the portal's key itself gives the sandbox's paths here.
    const QByteArray uriList = data.data(uriListFormat);
    SpreadsheetDrop drop;
    drop.paths = readPaths(uriList, uriList.isEmpty() ? data.urls() : QList<QUrl>(), extensions,
                           &drop.missingHere);
    if (drop.paths.isEmpty() && data.hasFormat(transferKeyFormat)) {
        QByteArray key = data.data(transferKeyFormat);
        while (key.endsWith('\0'))
            key.chop(1); // GTK ends it as a C string
        drop.transferKey = QString::fromUtf8(key);
    }
    return drop;
}

QByteArray uriListOf(const QStringList &paths)
{
    QByteArray uriList;
    for (const QString &path : paths) {
        const QString absolute = QDir::fromNativeSeparators(path);
        uriList += (absolute.startsWith(QLatin1Char('/')) ? "file://" : "file:///")
            + QUrl::toPercentEncoding(absolute, "/") + "\r\n";
    }
    return uriList;
}
