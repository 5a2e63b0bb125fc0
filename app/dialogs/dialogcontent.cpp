/*
 * Gives the open dialog its title and turns a group's extensions into glob patterns, one for each,
 * in the group's order.
 */
#include "dialogcontent.h"

namespace {

QString caseFolded(const QString &extension)
{
#ifdef BRENVO_FREEDESKTOP
    QString pattern;
    for (const QChar c : extension) {
        const QChar upper = c.toUpper();
        // A character without a separate upper case stays bare: mp3 becomes [mM][pP]3.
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

QString dialogTitle()
{
    return QStringLiteral("Kies de files");
}

QStringList globPatterns(const FileTypeGroup &group)
{
    QStringList patterns;
    for (const QString &extension : group.extensions)
        patterns.append(QLatin1String("*.") + caseFolded(extension));
    return patterns;
}
