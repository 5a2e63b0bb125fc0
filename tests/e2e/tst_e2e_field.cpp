#include "desktopsuite.h"
#include "x11desktop.h"

#include <QTest>

namespace {

// The box around every pixel that differs between two pictures in rows and columns where many
// do: a menu sheet, not the blinking cursor.
QRect changedBlock(const QImage &before, const QImage &after)
{
    QRect block;
    for (int y = 0; y < std::min(before.height(), after.height()); ++y) {
        int changed = 0;
        int left = -1;
        int right = -1;
        for (int x = 0; x < std::min(before.width(), after.width()); ++x) {
            if (before.pixel(x, y) != after.pixel(x, y)) {
                ++changed;
                left = left < 0 ? x : left;
                right = x;
            }
        }
        if (changed > 100)
            block |= QRect(left, y, right - left + 1, 1);
    }
    return block;
}

} // namespace

// The field in a real X window: the primary selection, multi-clicks and the edit menu.
class TestFieldEndToEnd : public DesktopSuite
{
    Q_OBJECT

public:
    TestFieldEndToEnd()
        : DesktopSuite(_desktop)
    { }

private:
    // Less than the edit menu's seven rows and two separators are high.
    static constexpr int menuHeight = 120;

    X11Desktop _desktop;
    Picture _picture;
    QImage _withoutMenu;

    // A point in the field's text line, this many pixels from its left edge.
    QPoint inText(int x) const
    {
        return QPoint(_picture.content.left() + x, _picture.content.center().y());
    }

    void clickIn(int x, int button = 1)
    {
        const QPoint point = inText(x);
        _desktop.clickAt(point.x(), point.y(), button);
    }

    // Opens the edit menu with a right-click, or the menu key, and says where it stands once it
    // has faded in.
    QRect openMenu(bool withMenuKey = false)
    {
        _withoutMenu = _desktop.screenshot(_desktop.window());
        if (withMenuKey)
            _desktop.keys({ "Menu" });
        else
            clickIn(30, 3);
        QImage shown = _withoutMenu;
        waitUntil([&] {
            shown = _desktop.screenshot(_desktop.window());
            return changedBlock(_withoutMenu, shown).height() > menuHeight;
        });
        waitUntil([&] {
            const QImage next = _desktop.screenshot(_desktop.window());
            const bool settled = changedBlock(shown, next).isEmpty();
            shown = next;
            return settled;
        });
        return changedBlock(_withoutMenu, shown);
    }

    // Picks the menu's first or last item and waits until the menu has gone.
    bool pick(const QRect &sheet, bool first)
    {
        // Rows of QMenu's, over 20 pixels high, inside a frame of a pixel or two.
        const int y = first ? sheet.top() + 11 : sheet.bottom() - 11;
        _desktop.clickAt(sheet.left() + 40, y);
        return waitUntil([&] {
            return changedBlock(_withoutMenu, _desktop.screenshot(_desktop.window())).height()
                < menuHeight;
        });
    }

private slots:
    void init()
    {
        QVERIFY2(_desktop.launch(DialogKind::Qt), "The program should show its window.");
        _picture = _desktop.drawnPicture();
        clickIn(100);
        _desktop.type(QStringLiteral("een twee drie"));
    }

    void selectsByClicking_data()
    {
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QString>("selected");
        QTest::newRow("double-click: a word") << 2 << "twee";
        QTest::newRow("triple-click: everything") << 3 << "een twee drie";
    }

    void selectsByClicking()
    {
        QFETCH(int, clicks);
        QFETCH(QString, selected);
        const QPoint inTwee = inText(50);
        _desktop.multiClickAt(inTwee.x(), inTwee.y(), clicks);
        QVERIFY2(waitUntil([&] { return _desktop.primarySelection() == selected; }, 5000),
                 qPrintable("The primary selection should be \"" + selected + "\", not \""
                            + _desktop.primarySelection() + "\"."));
    }

    void dragAfterADoubleClickSelectsWholeWords()
    {
        const QPoint inTwee = inText(50);
        const QPoint inDrie = inText(88);
        const QString window = _desktop.window();
        _desktop.tool("xdotool",
                      { "mousemove", "--window", window, QString::number(inTwee.x()),
                        QString::number(inTwee.y()), "click", "1", "mousedown", "1", "mousemove",
                        "--window", window, QString::number(inDrie.x()),
                        QString::number(inDrie.y()), "mouseup", "1" });
        QVERIFY2(waitUntil([&] { return _desktop.primarySelection() == "twee drie"; }, 5000),
                 qPrintable("Dragging on from a double-clicked word should select whole words, "
                            "not \""
                            + _desktop.primarySelection() + "\"."));
    }

    void middleClickPastesThePrimarySelection()
    {
        _desktop.setPrimarySelection(QStringLiteral("elders "));
        clickIn(1, 2);
        QCOMPARE(_desktop.fieldText(), QStringLiteral("elders een twee drie"));
    }

    void ctrlKCutsToTheEndOfTheLine()
    {
        _desktop.keys({ "Home", "Right", "Right", "ctrl+k" });
        QVERIFY2(waitUntil([&] { return _desktop.clipboard() == QLatin1String("n twee drie"); }),
                 "Ctrl+K should cut from the cursor to the end, as in Qt's line edit.");
        QCOMPARE(_desktop.fieldText(), QStringLiteral("ee"));
    }

    void editMenuWorksFromTheKeyboard_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("inMenu");
        QTest::addColumn<QString>("typedAfter");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clipboard");

        // As in QMenu: nothing is current in a fresh menu, so Up goes round to the last row.
        QTest::newRow("Up, Enter: Select All")
            << QStringList() << QStringList { "Up", "Return" } << "vijf"
            << "vijf"
            << "";
        QTest::newRow("Down, keypad Enter: Undo")
            << QStringList { "Home", "n", "u", "l" } << QStringList { "Down", "KP_Enter" } << ""
            << "een twee drie"
            << "";
        QTest::newRow("t: Cut") << QStringList { "ctrl+a" } << QStringList { "t" } << ""
                                << ""
                                << "een twee drie";
    }

    // The edit menu as QLineEdit's, by the keyboard alone: the menu key, arrows, Enter and the
    // underlined letters.
    void editMenuWorksFromTheKeyboard()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, inMenu);
        QFETCH(QString, typedAfter);
        QFETCH(QString, text);
        QFETCH(QString, clipboard);
        _desktop.keys(before);
        const QRect sheet = openMenu(true);
        QVERIFY2(sheet.height() > menuHeight, "The menu key should open the edit menu.");
        // Seven rows of a touch menu's 48 pixels would make a sheet of over 336.
        QVERIFY2(sheet.top() > _picture.content.top() && sheet.height() < 7 * 40,
                 "The menu should open with compact rows at the cursor, not moved up over the "
                 "field.");
        _desktop.keys(inMenu);
        QVERIFY2(
            waitUntil([&] {
                return changedBlock(_withoutMenu, _desktop.screenshot(_desktop.window())).height()
                    < menuHeight;
            }),
            "The chosen row should close the menu.");
        if (!clipboard.isEmpty())
            QVERIFY2(waitUntil([&] { return _desktop.clipboard() == clipboard; }),
                     "The row should have put the text on the clipboard.");
        _desktop.type(typedAfter);
        QCOMPARE(_desktop.fieldText(), text);
    }

    void editMenuDoesWhatItSays()
    {
        _desktop.keys({ "Home" });
        _desktop.type(QStringLiteral("nul "));
        QRect sheet = openMenu();
        QVERIFY2(sheet.height() > menuHeight, "A right-click should open the edit menu.");
        saveForTheRecord(_desktop.screenshot(_desktop.window()), "edit-menu");
        QVERIFY2(pick(sheet, true), "A picked item should close the menu.");
        QVERIFY2(_desktop.fieldText() == QLatin1String("een twee drie"),
                 "Undo, the menu's first item, should take back the last typing.");

        _desktop.keys({ "End" });
        sheet = openMenu();
        QVERIFY2(pick(sheet, false), "A picked item should close the menu.");
        _desktop.type(QStringLiteral("vijf"));
        QVERIFY2(_desktop.fieldText() == QLatin1String("vijf"),
                 "Select All, the menu's last item, should select the whole text.");
    }
};

QTEST_GUILESS_MAIN(TestFieldEndToEnd)
#include "tst_e2e_field.moc"
