#include "spreadsheetdrop.h"

#include "fileuri.h"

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

} // namespace

QStringList droppedSpreadsheetPaths(const QByteArray &uriList, const QList<QUrl> &urls,
                                    const QStringList &extensions)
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
        if (file.path.isEmpty())
            return {};
        paths.append(file.path);
    }
    return paths;
}
