/*
 * Turns key names and single characters into X keysyms.
 */
#include "keysyms.h"

#include <QHash>

quint32 keysymOf(const QString &name)
{
    static const QHash<QString, quint32> named {
        { "ctrl", 0xffe3 },   { "shift", 0xffe1 },  { "alt", 0xffe9 }, { "Return", 0xff0d },
        { "Escape", 0xff1b }, { "Delete", 0xffff }, { "Tab", 0xff09 }, { "BackSpace", 0xff08 },
    };
    if (named.contains(name))
        return named.value(name);
    const uint code = name.at(0).unicode();
    // Latin-1 characters are their own keysym; others are offset, so U+20AC gives 0x010020ac.
    return code < 0x100 ? code : 0x01000000 + code;
}
