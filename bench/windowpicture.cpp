#include "windowpicture.h"

#include <algorithm>

namespace {

constexpr std::uint32_t blue500 = 0x2196f3;

// A pixel of text drawn in one of the Blue swatch's shades on a light ground, antialiased or not.
bool isBlueInk(std::uint32_t pixel)
{
    const int r = int(pixel >> 16 & 0xff), g = int(pixel >> 8 & 0xff), b = int(pixel & 0xff);
    return b - r > 100 && b > 150 && b >= g;
}

struct Box
{
    int left = 0, top = 0, right = -1, bottom = -1, count = 0;
    void add(int x, int y)
    {
        if (count++ == 0) {
            left = right = x;
            top = bottom = y;
        }
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
};

} // namespace

WindowLayout windowLayout(const Picture &picture)
{
    WindowLayout layout;
    if (picture.width < 64 || picture.height < 64 || picture.at(picture.width - 4, 4) != blue500)
        return layout;
    int barBottom = 4;
    while (barBottom < picture.height && picture.at(picture.width - 4, barBottom) == blue500)
        ++barBottom;

    // Blue ink below the bar, by column. A focused field may draw a blue frame or line as well:
    // the label is the rightmost group of columns, apart from the field by the layout's spacing.
    std::vector<int> columnInk(std::size_t(picture.width), 0);
    for (int y = barBottom; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x)
            columnInk[std::size_t(x)] += isBlueInk(picture.at(x, y)) ? 1 : 0;
    }
    int right = picture.width - 1;
    while (right >= 0 && columnInk[std::size_t(right)] == 0)
        --right;
    if (right < 0)
        return layout;
    constexpr int widestGapInLabel = 12;
    int left = right;
    for (int x = right, gap = 0; x >= 0 && gap <= widestGapInLabel; --x) {
        gap = columnInk[std::size_t(x)] == 0 ? gap + 1 : 0;
        if (gap == 0)
            left = x;
    }
    Box label;
    for (int y = barBottom; y < picture.height; ++y) {
        for (int x = left; x <= right; ++x) {
            if (isBlueInk(picture.at(x, y)))
                label.add(x, y);
        }
    }
    // Text, not a line: a label's ink is several pixels tall.
    if (label.count < 20 || label.bottom - label.top < 5)
        return layout;
    layout.drawn = true;
    layout.button = { (label.left + label.right) / 2, (label.top + label.bottom) / 2 };
    // The 200-px field stands left of the button, past the button's margin and the spacing.
    layout.field = { label.left - 110, layout.button.y };
    return layout;
}
