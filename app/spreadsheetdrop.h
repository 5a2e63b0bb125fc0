#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUrl>

// The paths of dragged items, in the drag's order and with native separators, when every item
// is an existing local file with one of the extensions (in any letter case); otherwise none,
// so that a drag holding anything else is refused whole. The items are read from the drag's
// text/uri-list bytes (comment lines left out), each with fileOfUri(); where the platform hands
// over URL objects only (Windows), from their encoded form.
QStringList droppedSpreadsheetPaths(const QByteArray &uriList, const QList<QUrl> &urls,
                                    const QStringList &extensions);
