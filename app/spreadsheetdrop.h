#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

// The paths of dragged items, in the drag's order and with native separators, when every item
// is an existing local file with one of the extensions (in any letter case); otherwise none,
// so that a drag holding anything else is refused whole.
QStringList droppedSpreadsheetPaths(const QList<QUrl> &urls, const QStringList &extensions);
