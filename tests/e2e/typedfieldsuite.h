#pragma once

#include "desktopsuite.h"
#include "x11desktop.h"

// A suite on the field of a program that each test starts anew on X11, with "een twee drie"
// typed into the field after a click in it.
class TypedFieldSuite : public DesktopSuite
{
    Q_OBJECT

protected:
    TypedFieldSuite()
        : DesktopSuite(_desktop)
    { }

    void initTest() override;
    // A click `x` pixels into the field's text.
    void clickIn(int x, int button = 1) { _desktop.clickAt(_picture.inFieldText(x), button); }

    X11Desktop _desktop;
    // The window as first drawn, which tells where the field stands.
    Picture _picture;
};
