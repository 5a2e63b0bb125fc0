#pragma once

#include <cstdint>
#include <vector>

// A picture of a window or a screen, 0xRRGGBB a pixel.
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const
    {
        return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
};

struct Point
{
    int x = 0;
    int y = 0;
};

// Where the measured window's parts are, read from its pixels: every program measured shows the
// same layout, a Blue 500 bar along the top and, centred below it, a field left of a flat button
// whose label is drawn in the Blue swatch. Nothing here knows the toolkit.
struct WindowLayout
{
    // The first frame with content: the bar and the button's label are drawn.
    bool drawn = false;
    Point button; // the middle of the label
    Point field; // a point inside the field, left of the button
};

WindowLayout windowLayout(const Picture &picture);
