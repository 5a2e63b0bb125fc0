#pragma once

#include <QString>

// The open dialog's title in every back end: the button's own words.
inline QString dialogTitle()
{
    return QStringLiteral("Kies de files");
}
