#pragma once

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// One file filter as the desktop portal takes it, (sa(us)): a label and its glob patterns.
struct PortalFilter
{
    QString label;
    QStringList globs;

    bool operator==(const PortalFilter &other) const
    {
        return label == other.label && globs == other.globs;
    }

    // Makes the filter and a list of them known to Qt D-Bus; safe to call more than once.
    static void registerTypes();
};

using PortalFilters = QList<PortalFilter>;

QDBusArgument &operator<<(QDBusArgument &argument, const PortalFilter &filter);
const QDBusArgument &operator>>(const QDBusArgument &argument, PortalFilter &filter);

Q_DECLARE_METATYPE(PortalFilter)
