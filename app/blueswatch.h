#pragma once

#include <QColor>

// The shades of Material Design's Blue swatch in the window's look.
namespace BlueSwatch {

// The app bar and the drop highlight.
inline const QColor shade500(0x21, 0x96, 0xf3);
// Selected text, under white: 4.6:1.
inline const QColor shade700(0x19, 0x76, 0xd2);
// The button's label and links, on the light body: 5.5:1.
inline const QColor shade800(0x15, 0x65, 0xc0);
// Visited links.
inline const QColor shade900(0x0d, 0x47, 0xa1);

} // namespace BlueSwatch
