#pragma once

#include <QIcon>

#include <functional>

// An icon that is made only when it is first drawn, measured or asked for its pixmaps, and then
// kept: for an icon that is costly to find and that a platform may never draw at all.
QIcon deferredIcon(std::function<QIcon()> make);
