#include "desktopsuite.h"
#include "x11desktop.h"

#include <QTest>

#include <algorithm>

namespace {

bool isAccent(const QColor &c)
{
    return c.blue() - c.red() > 100 && c.blue() > 200;
}

} // namespace

// The field's last details as QLineEdit has them, by mouse and keyboard in a real X window.
class TestFieldEditEndToEnd : public DesktopSuite
{
    Q_OBJECT

public:
    TestFieldEditEndToEnd()
        : DesktopSuite(_desktop)
    { }

private:
    X11Desktop _desktop;
    Picture _picture;

    // Whether the field's text line shows the accent colour of a selection.
    bool showsASelection()
    {
        const QImage shot = _desktop.screenshot(_desktop.window());
        const int y = _picture.content.center().y();
        for (int x = _picture.content.left(); x < _picture.content.left() + 190; ++x) {
            if (isAccent(shot.pixelColor(x, y)))
                return true;
        }
        return false;
    }

    // How many rows of the field's frame show the accent colour, right of any text: its top and
    // bottom edge while the field has the focus.
    int accentFrameRows(const QImage &shot) const
    {
        const int x = _picture.content.left() + 190;
        int rows = 0;
        for (int y = _picture.content.top(); y <= _picture.content.bottom() + 2; ++y)
            rows += isAccent(shot.pixelColor(x, y)) ? 1 : 0;
        return rows;
    }

    // Whether the empty field shows its cursor, drawn in the text's colour, at the start of the
    // text line, inside the frame.
    bool showsTheCursor(const QImage &shot) const
    {
        const int y = _picture.content.center().y();
        for (int x = _picture.content.left(); x < _picture.content.left() + 8; ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() < 80 && c.green() < 80 && c.blue() < 80)
                return true;
        }
        return false;
    }

private slots:
    void init()
    {
        QVERIFY2(_desktop.launch(DialogKind::Qt), "The program should show its window.");
        _picture = _desktop.drawnPicture();
    }

    void selectionGoesWithTheFocusAndComesWholeWithTab()
    {
        _desktop.typeIntoField(QStringLiteral("alpha beta"));
        _desktop.keys({ "Home", "ctrl+shift+Right" });
        QVERIFY2(waitUntil([this] { return showsASelection(); }), "The word should be selected.");
        _desktop.keys({ "Tab" });
        QVERIFY2(waitUntil([this] { return !showsASelection(); }),
                 "The selection should go when the button takes the focus, as in QLineEdit.");
        _desktop.keys({ "shift+Tab" });
        _desktop.type(QStringLiteral("Z"));
        QCOMPARE(_desktop.fieldText(), QStringLiteral("Z"));
    }

    void focusFrameStaysWholeWithThePointerAway_data()
    {
        QTest::addColumn<bool>("byClick");
        QTest::newRow("after a click") << true;
        QTest::newRow("after Tab") << false;
    }

    // As QLineEdit's: the frame in the accent colour for as long as the field has the focus,
    // through the cursor's blinking, which redraws the text line inside it.
    void focusFrameStaysWholeWithThePointerAway()
    {
        QFETCH(bool, byClick);
        _desktop.keys({ "Tab" });
        QVERIFY2(waitUntil([this] {
                     return accentFrameRows(_desktop.screenshot(_desktop.window())) == 0;
                 }),
                 "The frame should lose the accent colour when the button takes the focus.");
        if (byClick) {
            const QPoint inField = _picture.fieldCentre();
            _desktop.clickAt(inField.x(), inField.y());
        } else {
            _desktop.keys({ "shift+Tab" });
        }
        _desktop.tool("xdotool", { "mousemove", "0", "0" });
        QVERIFY2(waitUntil([this] {
                     return accentFrameRows(_desktop.screenshot(_desktop.window())) == 2;
                 }),
                 "The focused field's frame should turn the accent colour.");

        bool cursorShown = false;
        bool cursorHidden = false;
        int thinnest = 2;
        QVERIFY2(waitUntil([&] {
                     const QImage shot = _desktop.screenshot(_desktop.window());
                     (showsTheCursor(shot) ? cursorShown : cursorHidden) = true;
                     thinnest = std::min(thinnest, accentFrameRows(shot));
                     return cursorShown && cursorHidden;
                 }),
                 "The focused field's cursor should blink.");
        QVERIFY2(thinnest == 2,
                 qPrintable(QStringLiteral("The frame should stay whole while the cursor "
                                           "blinks, but %1 of its 2 edges showed.")
                                .arg(thinnest)));
    }

    void ctrlUCutsTheWholeLine()
    {
        _desktop.typeIntoField(QStringLiteral("een twee"));
        _desktop.keys({ "Left", "ctrl+u" });
        QVERIFY2(waitUntil([this] { return _desktop.clipboard() == QLatin1String("een twee"); }),
                 "Ctrl+U should cut the whole line to the clipboard, as QLineEdit does on X11.");
        _desktop.type(QStringLiteral("x"));
        QCOMPARE(_desktop.fieldText(), QStringLiteral("x"));
    }

    void undoBringsBackWhatASelectionRemovalAndTypingTook()
    {
        _desktop.typeIntoField(QStringLiteral("one two"));
        _desktop.keys({ "ctrl+a", "BackSpace" });
        _desktop.type(QStringLiteral("xyz"));
        _desktop.keys({ "ctrl+z" });
        QCOMPARE(_desktop.fieldText(), QStringLiteral("one two"));
    }

    void ctrlHomeIsLeftToTheWindow()
    {
        _desktop.typeIntoField(QStringLiteral("abc"));
        _desktop.keys({ "End", "ctrl+Home" });
        _desktop.type(QStringLiteral("X"));
        QCOMPARE(_desktop.fieldText(), QStringLiteral("abcX"));
    }
};

QTEST_GUILESS_MAIN(TestFieldEditEndToEnd)
#include "tst_e2e_fieldedit.moc"
