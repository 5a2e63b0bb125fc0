#pragma once

#include <QString>
#include <QStringList>

// The X keysym of a key name ("ctrl", "Return", "Escape", ...) or of one character.
quint32 keysymOf(const QString &name);

// Presses each chord ("ctrl+a") as a hand does: its keys down in order, then up in reverse.
template<typename Press> void pressChords(const QStringList &chords, Press press)
{
    for (const QString &chord : chords) {
        const QStringList parts = chord.split(QLatin1Char('+'));
        for (const QString &part : parts)
            press(part, true);
        for (auto part = parts.crbegin(); part != parts.crend(); ++part)
            press(*part, false);
    }
}

// Types the text a character at a time, each its keysym's press and release.
template<typename Key> void typeByKeysym(const QString &text, Key key)
{
    for (const QChar c : text) {
        key(keysymOf(c), true);
        key(keysymOf(c), false);
    }
}
