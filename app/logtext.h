#pragma once

#include <QString>

// The text with every character that could steer a terminal, end or reorder a log line, or hide
// in it written out visibly, so that two different texts never log alike: C0 and C1 controls
// and DEL as \xHH; line and paragraph separators and format characters (bidi controls, soft
// hyphen, zero-width space, byte order mark, tags, ...) and lone surrogates as \uHHHH or
// \UHHHHHHHH. A backslash that would read as the start of such an escape is written \x5c; every
// other backslash stays as it is, so Windows paths read unchanged.
QString visibleInLog(const QString &text);
