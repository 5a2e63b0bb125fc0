#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class QMimeData;

// The paths of dragged items, in the drag's order and with native separators, when every item
// is an existing local file with one of the extensions (in any letter case); otherwise none,
// so that a drag holding anything else is refused whole. The items are read from the drag's
// text/uri-list bytes (comment lines left out), each with fileOfUri(); where the platform hands
// over URL objects only (Windows), from their encoded form.
QStringList droppedSpreadsheetPaths(const QByteArray &uriList, const QList<QUrl> &urls,
                                    const QStringList &extensions);

// What a drag offers the window.
struct SpreadsheetDrop
{
    QStringList paths; // as droppedSpreadsheetPaths() reads the drag's text/uri-list or URLs
    QString transferKey; // the file transfer portal's key, where the drag offers one
    bool missingHere = false; // refused for a spreadsheet that does not exist here
};

SpreadsheetDrop readSpreadsheetDrop(const QMimeData &data, const QStringList &extensions);

// The text/uri-list of the paths, to be read as a drag's.
QByteArray uriListOf(const QStringList &paths);
