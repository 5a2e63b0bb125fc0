#pragma once

#include <QString>

// The X keysym of a key name ("ctrl", "Return", "Escape", ...) or of one character.
quint32 keysymOf(const QString &name);
