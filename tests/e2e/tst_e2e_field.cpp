/*
 * Sends the text field mouse and key input and judges the outcome from outside the program, by the
 * X selections and the text read back. Every expectation assumes that the field starts out holding
 * "een twee drie". The pixel offsets into the text depend on that too, so another text or font
 * means choosing them again.
 */
#include "typedfieldsuite.h"

#include <QTest>

// The field in a real X window: the primary selection, multi-clicks and the X11 keys.
class TestFieldEndToEnd : public TypedFieldSuite
{
    Q_OBJECT

private slots:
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
        // Offset 50 has to fall inside "twee" for the double-click row; the triple-click row takes
        // the whole text wherever it lands.
        _desktop.multiClickAt(_picture.inFieldText(50), clicks);
        QVERIFY2(waitUntil([&] { return _desktop.primarySelection() == selected; }, 5000),
                 qPrintable("The primary selection should be \"" + selected + "\", not \""
                            + _desktop.primarySelection() + "\"."));
    }

    void dragAfterADoubleClickSelectsWholeWords()
    {
        const QPoint inTwee = _picture.inFieldText(50);
        const QPoint inDrie = _picture.inFieldText(88);
        const QString window = _desktop.windowId();
        // One full click and then a press that stays down make the double-click, so the move to
        // "drie" extends the selection by words. Chaining it all in one call keeps the two presses
        // close enough together to count as one.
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
        // Button 2 at the text's left edge puts the paste before the first letter, and the
        // trailing space in "elders " keeps the words apart.
        clickIn(1, 2);
        QCOMPARE(_desktop.fieldText(), QStringLiteral("elders een twee drie"));
    }

    void ctrlKCutsToTheEndOfTheLine()
    {
        // Home and two Rights leave the cursor after "ee", so "n twee drie" is cut and "ee" stays.
        _desktop.keys({ "Home", "Right", "Right", "ctrl+k" });
        QVERIFY2(waitUntil([&] { return _desktop.clipboard() == QLatin1String("n twee drie"); }),
                 "Ctrl+K should cut from the cursor to the end, as in Qt's line edit.");
        QCOMPARE(_desktop.fieldText(), QStringLiteral("ee"));
    }
};

QTEST_GUILESS_MAIN(TestFieldEndToEnd)
#include "tst_e2e_field.moc"
