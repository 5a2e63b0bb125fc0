#pragma once

#include <QString>

// The text with every character that could steer a terminal or split or reorder a log line
// written out visibly: \t, \n and \r as such, other C0 and C1 controls and DEL as \xHH, and the
// bidirectional formatting characters as \uHHHH. Everything else stays as it is, backslashes
// included, so Windows paths read unchanged.
QString visibleInLog(const QString &text);
