/*
 * Turns a group's extensions into glob patterns that, on Unix other than Darwin, spell out both
 * cases of a letter.
 */
#include "filepatterns.h"

namespace {

QString caseFolded(const QString &extension)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    QString pattern;
    for (const QChar c : extension) {
        const QChar upper = c.toUpper();
        // An upper-case letter also stays bare and matches only itself: xls gives [xX][lL][sS],
        // but XLS stays XLS.
        if (upper == c)
            pattern += c;
        else
            pattern += QLatin1Char('[') + c + upper + QLatin1Char(']');
    }
    return pattern;
#else
    return extension;
#endif
}

} // namespace

QStringList globPatterns(const FileTypeGroup &group)
{
    QStringList patterns;
    for (const QString &extension : group.extensions)
        patterns.append(QLatin1String("*.") + caseFolded(extension));
    return patterns;
}
