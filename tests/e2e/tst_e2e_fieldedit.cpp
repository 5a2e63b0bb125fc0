/*
 * Drives the running program with keys and clicks, and judges its field from outside: by the text
 * read back, the clipboard and pictures of the window. initTest() launches the program and then
 * fills _picture, through which later shots are searched for a selection, the accent frame or the
 * cursor. What takes a moment to show is polled with waitUntil().
 */
#include "desktopsuite.h"
#include "x11desktop.h"

#include <QTest>

#include <algorithm>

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

    bool showsASelection() { return _picture.showsASelection(_desktop.windowPicture()); }

protected:
    void initTest() override
    {
        QVERIFY2(_desktop.launch(DialogKind::Qt), "The program should show its window.");
        // Taken after launch() has succeeded, as the selection, frame and cursor checks all go
        // through this picture.
        _picture = _desktop.drawnPicture();
    }

private slots:
    void selectionGoesWithTheFocusAndComesWholeWithTab()
    {
        _desktop.typeIntoField(QStringLiteral("alpha beta"));
        _desktop.keys({ "Home", "ctrl+shift+Right" });
        QVERIFY2(waitUntil([this] { return showsASelection(); }), "The word should be selected.");
        _desktop.keys({ "Tab" });
        QVERIFY2(waitUntil([this] { return !showsASelection(); }),
                 "The selection should go when the button takes the focus, as in QLineEdit.");
        // Coming back with shift+Tab should select the whole text, so the Z replaces "alpha beta".
        // With no selection, or just the first word selected, more than "Z" would be left.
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
        // Taking the focus away first makes the frame start at 0 accent rows, so the 2 awaited
        // below must come from the click or shift+Tab under test.
        _desktop.keys({ "Tab" });
        QVERIFY2(
            waitUntil([this] { return _picture.accentFrameRows(_desktop.windowPicture()) == 0; }),
            "The frame should lose the accent colour when the button takes the focus.");
        if (byClick) {
            _desktop.clickAt(_picture.fieldCentre());
        } else {
            _desktop.keys({ "shift+Tab" });
        }
        // The pointer goes to the screen's corner, so the frame is judged by the focus and not by
        // hovering.
        _desktop.tool("xdotool", { "mousemove", "0", "0" });
        QVERIFY2(
            waitUntil([this] { return _picture.accentFrameRows(_desktop.windowPicture()) == 2; }),
            "The focused field's frame should turn the accent colour.");

        bool cursorShown = false;
        bool cursorHidden = false;
        // The lowest count over all the shots, which go on until the cursor was seen both shown
        // and hidden. One shot with a single edge makes this 1 for good, even if later shots show
        // 2.
        int thinnest = 2;
        QVERIFY2(waitUntil([&] {
                     const QImage shot = _desktop.windowPicture();
                     (_picture.showsTheCursor(shot) ? cursorShown : cursorHidden) = true;
                     thinnest = std::min(thinnest, _picture.accentFrameRows(shot));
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
        // Left puts the cursor before the last "e", so a cut that went only to the line's start
        // would give "een twe" and leave "e" behind.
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
        // One undo has to take back both the typing and the removal; if they were separate steps,
        // it would leave the field empty.
        _desktop.keys({ "ctrl+z" });
        QCOMPARE(_desktop.fieldText(), QStringLiteral("one two"));
    }

    void ctrlHomeIsLeftToTheWindow()
    {
        _desktop.typeIntoField(QStringLiteral("abc"));
        // Were ctrl+Home taken by the field, the cursor would go to the start and the X would give
        // "Xabc".
        _desktop.keys({ "End", "ctrl+Home" });
        _desktop.type(QStringLiteral("X"));
        QCOMPARE(_desktop.fieldText(), QStringLiteral("abcX"));
    }
};

QTEST_GUILESS_MAIN(TestFieldEditEndToEnd)
#include "tst_e2e_fieldedit.moc"
