#include "typedfieldsuite.h"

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

// The field's edit menu in a real X window, as QLineEdit's: by the mouse and by the keyboard.
class TestEditMenuEndToEnd : public TypedFieldSuite
{
    Q_OBJECT

private:
    // Less than the edit menu's seven rows and two separators are high.
    static constexpr int menuHeight = 120;

    QImage _withoutMenu;

    // Opens the edit menu with a right-click, or the menu key, and says where it stands once it
    // has faded in.
    QRect openMenu(bool withMenuKey = false)
    {
        _withoutMenu = _desktop.windowPicture();
        if (withMenuKey)
            _desktop.keys({ "Menu" });
        else
            clickIn(30, 3);
        QImage shown = _withoutMenu;
        waitUntil([&] {
            shown = _desktop.windowPicture();
            return changedBlock(_withoutMenu, shown).height() > menuHeight;
        });
        waitUntil([&] {
            const QImage next = _desktop.windowPicture();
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
        _desktop.clickAt(QPoint(sheet.left() + 40, y));
        return waitUntil([&] {
            return changedBlock(_withoutMenu, _desktop.windowPicture()).height() < menuHeight;
        });
    }

private slots:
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
        QVERIFY2(waitUntil([&] {
                     return changedBlock(_withoutMenu, _desktop.windowPicture()).height()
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
        // A menu is a window of its own, which a picture of the window leaves black.
        saveForTheRecord(_desktop.screenPicture(), "edit-menu");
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

QTEST_GUILESS_MAIN(TestEditMenuEndToEnd)
#include "tst_e2e_editmenu.moc"
