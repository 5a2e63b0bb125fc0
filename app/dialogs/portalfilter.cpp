/*
 * Writes a filter to a D-Bus argument and reads it back, in the same order both ways.
 * registerTypes has to run before a filter travels inside a QVariant, since Qt D-Bus finds these
 * operators through it.
 */
#include "portalfilter.h"

#include <QDBusMetaType>

namespace {

// The kind of pattern in (us): 0 is a glob, 1 a MIME type.
constexpr uint globKind = 0;

} // namespace

void PortalFilter::registerTypes()
{
    // The pair needs registering too: beginArray looks up its signature.
    qDBusRegisterMetaType<QPair<uint, QString>>();
    qDBusRegisterMetaType<PortalFilter>();
    qDBusRegisterMetaType<PortalFilters>();
}

QDBusArgument &operator<<(QDBusArgument &argument, const PortalFilter &filter)
{
    argument.beginStructure();
    argument << filter.label;
    // The element type is named up front, so that even a filter without globs has a complete
    // signature.
    argument.beginArray(QMetaType::fromType<QPair<uint, QString>>());
    for (const QString &glob : filter.globs) {
        argument.beginStructure();
        argument << globKind << glob;
        argument.endStructure();
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalFilter &filter)
{
    // Drops what the filter held before, as the globs below are appended.
    filter = {};
    argument.beginStructure();
    argument >> filter.label;
    argument.beginArray();
    while (!argument.atEnd()) {
        uint kind = 0;
        QString pattern;
        argument.beginStructure();
        argument >> kind >> pattern;
        argument.endStructure();
        // The entry is read in full before it is judged, so the next one starts in the right
        // place: (0, *.csv) and (1, text/csv) leave only *.csv.
        if (kind == globKind)
            filter.globs.append(pattern);
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}
