#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// The text with every character that could steer a terminal, end or reorder a log line, or hide
// in it written out visibly, so that two different texts never log alike: C0 and C1 controls
// and DEL as \xHH; line and paragraph separators and format characters (bidi controls, soft
// hyphen, zero-width space, byte order mark, tags, ...) and lone surrogates as \uHHHH or
// \UHHHHHHHH. A backslash that would read as the start of such an escape is written \x5c; every
// other backslash stays as it is, so Windows paths read unchanged.
QString visibleInLog(const QString &text);

// The character sets a log can be written in: UTF-8, or where the locale's is another, ASCII,
// each other character written as its escape (\u00e9, \U0001f600), as controls are.
enum class LogCharset { Utf8, Ascii };

// The locale's: UTF-8 where its character set is, else ASCII.
LogCharset localeLogCharset();

// A line of the log as bytes in that character set, without its line end. A character that
// visibleInLog() escapes and that is still there, as in a file name that Qt's own warnings
// quote, is escaped too; backslashes stay as they are, so text already made visible is kept.
QByteArray encodedForLog(QStringView text, LogCharset charset);
