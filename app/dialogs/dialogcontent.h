#pragma once

#include "fileopendialog.h"

#include <QString>
#include <QStringList>

// What the open dialog shows alike in every back end.

// The dialog's title: the button's own words.
QString dialogTitle();

// The group's extensions as glob patterns ("*.xlsx"). On Linux and the BSDs each letter matches
// either case: GTK's dialog and the desktop portal match by case, and REPORT.XLSX is a
// spreadsheet too. macOS and Windows ignore case already, and Windows takes no bracket patterns.
QStringList globPatterns(const FileTypeGroup &group);
