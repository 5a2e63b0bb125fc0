/*
 * Drives a LineInput with keys, mouse and input-method events, then checks the EditModel behind it
 * or the place where the field draws its cursor. A fresh model, window and field are built before
 * each test row and dropped after it, so no row sees another's text or undo history. The keyboard
 * tables share one body: a row gives a starting text, a list of keys, and the text, cursor and
 * selection expected at the end. The other tests set text straight on the model, send events to
 * the window or the field, and read the outcome back at once.
 */
#include "presskey.h"

#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QMetaEnum>
#include <QTest>

#include <lineinput.h>
#include <statewait.h>

#include <memory>

namespace {

// An entry is at least 40 characters long, so the 10000 of them make over 400,000 characters, far
// more than a field 200 pixels wide can show.
QString longSelection()
{
    QStringList entries;
    for (int i = 0; i < 10000; ++i)
        entries.append(QStringLiteral("File: '/home/an/Pakbonnen/pakbon-%1.xlsx'").arg(i));
    return entries.join(QLatin1String(", "));
}

} // namespace

// The field's text editing, driven from the keyboard in a window drawn offscreen.
class TestLineInput : public QObject
{
    Q_OBJECT

private:
    // Declared before the window, so that it also outlives the field when the fixture itself is
    // destroyed: members go in reverse order.
    std::unique_ptr<EditModel> _model;
    std::unique_ptr<QWidget> _window;
    // Owned by _window as its child. It dangles after cleanup() until the next init() sets it
    // again.
    LineInput *_input = nullptr;

    // Null until the window has been shown, because a top-level widget gets its native window only
    // then. Keys and clicks go in here, so they take Qt's usual route to the field.
    QWindow *window() const { return _window->windowHandle(); }

    // In the field, which stands at the window's top left.
    QRectF cursorRectangle() const
    {
        return _input->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
    }

    // The line view gives a box in the line's own coordinates, and adding the text area's corner
    // turns it into field coordinates. These serve as window coordinates for the mouse tests only
    // because init() puts the field at (0, 0).
    QPoint atCharacter(int position) const
    {
        return (_input->lineView().characterRectangle(position).center()
                + _input->textArea().topLeft())
            .toPoint();
    }

private slots:
    // Qt Test runs this before each row, not just once for each test function. A failed check in
    // here keeps the row from running.
    void init()
    {
        _model = std::make_unique<EditModel>();
        _window = std::make_unique<QWidget>();
        _window->resize(300, 60);
        _input = new LineInput(*_model, _window.get());
        _input->setGeometry(0, 0, 200, 40);
        // A size in pixels does not vary with the screen's resolution. Several tests below compare
        // distances in pixels, such as the 20 that a pre-edit must at least take up.
        QFont font;
        font.setPixelSize(16);
        _input->setFont(font);
        _window->show();
        _window->activateWindow();
        // A widget has the focus only while its window is active, so the wait has to come before
        // setFocus() and the check on it.
        QVERIFY(QTest::qWaitForWindowActive(_window.get(), waitMs));
        _input->setFocus();
        QVERIFY(_input->hasFocus());
    }

    void cleanup()
    {
        // The field works on the model by reference, so the window, which deletes the field, has
        // to go first.
        _window.reset();
        _model.reset();
    }

    // The columns shared by the keyboard tables. A row must stream its values in this order, and
    // editsFromTheKeyboard() fetches them by these names.
    static void addKeyColumns()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("after");
        // Counted in UTF-16 units, as QString does: after "a" and an emoji the cursor is at 3,
        // since the emoji takes two units.
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("selected");
    }

    // Every expectation below is what QLineEdit does with the same keys.
    void editsFromTheKeyboard_data()
    {
        addKeyColumns();
        QTest::newRow("typing goes at the end")
            << "abc" << QStringList { "d" } << "abcd" << 4 << "";
        QTest::newRow("Home, then typing")
            << "abc" << QStringList { "Home", "x" } << "xabc" << 1 << "";
        // Left puts the cursor at 3, Backspace takes the "c" and leaves it at 2, and Delete then
        // takes the "d" behind it.
        QTest::newRow("Backspace and Delete either side")
            << "abcd" << QStringList { "Left", "Backspace", "Delete" } << "ab" << 2 << "";
        QTest::newRow("typing replaces the selection")
            << "hello" << QStringList { "Home", "SelectNextChar", "SelectNextChar", "Y" } << "Yllo"
            << 1 << "";
        QTest::newRow("select all, then typing")
            << "File: '/a.xlsx'" << QStringList { "SelectAll", "x" } << "x" << 1 << "";
        // The text has four units: "a", "e", the accent and "b". The first Left goes from 4 to 3,
        // the second over letter and accent to 1, and the "x" typed there leaves the cursor at 2.
        QTest::newRow("a letter with its accent is one step")
            << QString("ae\u0301b") << QStringList { "Left", "Left", "x" } << QString("axe\u0301b")
            << 2 << "";
        QTest::newRow("Backspace takes a whole emoji")
            << QString("a\U0001F600") << QStringList { "Backspace" } << "a" << 1 << "";
        // Backspace is finer than Left and Delete here: it takes only the accent, from 3 to 2,
        // while the two halves of an emoji still go together.
        QTest::newRow("Backspace takes an accent without its letter")
            << QString("ae\u0301") << QStringList { "Backspace" } << "ae" << 2 << "";
        QTest::newRow("Delete takes a letter with its accent")
            << QString("ae\u0301b") << QStringList { "Home", "Right", "Delete" } << "ab" << 1 << "";
        QTest::newRow("an emoji is typed")
            << "a" << QStringList { "\U0001F600" } << QString("a\U0001F600") << 3 << "";
        QTest::newRow("a zero-width non-joiner is typed")
            << "a" << QStringList { "\u200c" } << QString("a\u200c") << 2 << "";
        QTest::newRow("a private-use character is typed")
            << "a" << QStringList { "\ue000" } << QString("a\ue000") << 2 << "";
        QTest::newRow("ctrl with a digit types nothing")
            << "a" << QStringList { "Ctrl+1" } << "a" << 1 << "";
        QTest::newRow("selection to the start, then Delete")
            << "abc" << QStringList { "Left", "SelectStartOfLine", "Delete" } << "c" << 0 << "";
        // The cursor is the moving end of a selection: it goes from 3 to 1 while the other end
        // stays at 3, which selects "bc".
        QTest::newRow("selecting backwards")
            << "abc" << QStringList { "SelectPreviousChar", "SelectPreviousChar" } << "abc" << 1
            << "bc";
        // As on macOS and Linux; QLineEdit on Windows steps on from the cursor instead.
        QTest::newRow("Left ends a selection at its start")
            << "abcd" << QStringList { "SelectPreviousChar", "SelectPreviousChar", "Left", "X" }
            << "abXcd" << 3 << "";
        QTest::newRow("Right ends a selection at its end")
            << "abcd" << QStringList { "SelectPreviousChar", "SelectPreviousChar", "Right", "X" }
            << "abcdX" << 5 << "";
#ifndef Q_OS_MACOS
        // QLineEdit goes to the start of the text for the document keys only on macOS.
        QTest::newRow("Ctrl+Home is left to the window")
            << "abc" << QStringList { "End", "Ctrl+Home" } << "abc" << 3 << "";
#endif
        // Not every platform binds a key to this action, and without one there is nothing to
        // press, so the row is added only where a binding exists.
        if (!QKeySequence::keyBindings(QKeySequence::DeleteCompleteLine).isEmpty()) {
            QTest::newRow("the whole line deleted (Ctrl+U)")
                << "een twee" << QStringList { "Left", "DeleteCompleteLine" } << "" << 0 << "";
        }
    }

    // Also the body of the other keyboard tables: QFETCH reads the row of whichever test function
    // is running, so a table needs only the same columns.
    void editsFromTheKeyboard()
    {
        QFETCH(QString, before);
        QFETCH(QStringList, keys);
        QFETCH(QString, after);
        QFETCH(int, cursor);
        QFETCH(QString, selected);

        // Leaves the cursor at the end of the text, which the rows count on: those that start
        // elsewhere begin with "Home" or "Left".
        _model->setText(before);
        for (const QString &key : keys)
            press(window(), key);

        QCOMPARE(_model->text(), after);
        QCOMPARE(_model->cursor(), cursor);
        QCOMPARE(_model->selectedText(), selected);
    }

    void walksAndDeletesWords_data()
    {
        addKeyColumns();
        QTest::newRow("ctrl+Right stops at the next word's start")
            << "een twee drie" << QStringList { "Home", "MoveToNextWord", "X" } << "een Xtwee drie"
            << 5 << "";
        QTest::newRow("ctrl+Left stops at the word's start")
            << "een twee" << QStringList { "MoveToPreviousWord", "x" } << "een xtwee" << 5 << "";
        // Only "drie" goes, from 13 back to 9. The space before it stays, so the text ends in a
        // space with the cursor behind it.
        QTest::newRow("ctrl+Backspace takes the word before")
            << "een twee drie" << QStringList { "DeleteStartOfWord" } << "een twee " << 9 << "";
        QTest::newRow("ctrl+Delete takes the word and the space after it")
            << "een twee drie" << QStringList { "Home", "DeleteEndOfWord" } << "twee drie" << 0
            << "";
        // The move stops at 9, before "drie". From there the deletion takes "twee" with the space
        // after it, from 9 back to 4, so that one space is left between the words.
        QTest::newRow("ctrl+Backspace after a word move")
            << "een twee drie" << QStringList { "MoveToPreviousWord", "DeleteStartOfWord" }
            << "een drie" << 4 << "";
        QTest::newRow("a dot parts the extension")
            << "/home/an/a.xlsx" << QStringList { "MoveToPreviousWord", "X" } << "/home/an/a.Xxlsx"
            << 12 << "";
        // From 15 the moves stop at 11, before "xlsx", then at 10, before the dot, and at 9,
        // before the "a". The dot is thus a stop of its own, and the typed "X" brings the cursor
        // to 10.
        QTest::newRow("slashes part the folders")
            << "/home/an/a.xlsx"
            << QStringList { "MoveToPreviousWord", "MoveToPreviousWord", "MoveToPreviousWord", "X" }
            << "/home/an/Xa.xlsx" << 10 << "";
        // A hundred letters without a break must be crossed with one key, from 100 to 0 or back. A
        // search for the word's edge that gave up partway would leave the "X" inside the word.
        const QString longWord(100, QLatin1Char('a'));
        QTest::newRow("ctrl+Left crosses a long word")
            << longWord << QStringList { "MoveToPreviousWord", "X" } << "X" + longWord << 1 << "";
        QTest::newRow("ctrl+Right crosses a long word")
            << longWord << QStringList { "Home", "MoveToNextWord", "X" } << longWord + "X" << 101
            << "";
        // One letter and its 100 accents are 101 units but a single step: Right goes from 0 to
        // 101, and the typed "X" makes it 102.
        const QString manyAccents = "a" + QString(100, QChar(0x301));
        QTest::newRow("Right steps over a letter with many accents")
            << manyAccents + "b" << QStringList { "Home", "Right", "X" } << manyAccents + "Xb"
            << 102 << "";
        // The second move lands on 6, before the opening quote, and not on 7, before the "a": a
        // quote counts as a stop too.
        QTest::newRow("punctuation of the text form")
            << "File: 'a b.csv', File: 'c'"
            << QStringList { "Home", "MoveToNextWord", "MoveToNextWord", "X" }
            << "File: X'a b.csv', File: 'c'" << 7 << "";
    }
    // Qt Test pairs a test with its table by name, the table's ending in _data. A table of its own
    // therefore needs a function of its own, even where the body is shared.
    void walksAndDeletesWords() { editsFromTheKeyboard(); }

    // The arrow keys go by what is seen. In right-to-left text Left moves on to higher positions
    // and Right moves back to lower ones, for single letters, words and selections alike.
    void walksRightToLeftText_data()
    {
        addKeyColumns();
        const QString shalom = QStringLiteral("\u05e9\u05dc\u05d5\u05dd");
        QTest::newRow("Left goes on to the next letter")
            << shalom << QStringList { "Home", "Left", "X" } << QString("\u05e9X\u05dc\u05d5\u05dd")
            << 2 << "";
        QTest::newRow("Right at the start stays there")
            << shalom << QStringList { "Home", "Right", "X" } << "X" + shalom << 1 << "";
        QTest::newRow("Right from the end goes back a letter")
            << shalom << QStringList { "Right", "X" } << QString("\u05e9\u05dc\u05d5X\u05dd") << 4
            << "";
        // From the end at 4 this key selects towards the right, which is back to 3, so it takes
        // the last letter instead of finding nothing ahead.
        QTest::newRow("selecting towards the right takes the last letter")
            << shalom << QStringList { "SelectNextChar" } << shalom << 3 << QString("\u05dd");
        QTest::newRow("ctrl+Left goes on to the next word")
            << shalom + " " + shalom << QStringList { "Home", "MoveToPreviousWord", "X" }
            << shalom + " X" + shalom << 6 << "";
        // The start is meant in text order: Left ends the selection at 0, although that is its
        // right-hand side on screen.
        QTest::newRow("Left ends a selection at its start")
            << shalom << QStringList { "SelectStartOfLine", "Left", "X" } << "X" + shalom << 1
            << "";
        QTest::newRow("typed into an empty field")
            << "" << QStringList { "\u05e9", "\u05dc", "Home", "Left", "X" }
            << QString("\u05e9X\u05dc") << 2 << "";
        // The "a" makes the text left-to-right at first. Once Delete has taken it, a Hebrew letter
        // decides, so Left has to go on from 0 to 1 rather than stay at the start.
        QTest::newRow("once the deciding letter is gone")
            << QString("a\u05e9\u05dc") << QStringList { "Home", "Delete", "Left", "X" }
            << QString("\u05e9X\u05dc") << 2 << "";
        // The mark is drawn as an arrow, without its effect.
        QTest::newRow("a right-to-left mark does not make the text right-to-left")
            << QString("\u200fabc") << QStringList { "Home", "Right", "X" } << QString("\u200fXabc")
            << 2 << "";
        QTest::newRow("text that starts left-to-right walks left-to-right")
            << "abc " + shalom << QStringList { "Left", "X" }
            << QString("abc \u05e9\u05dc\u05d5X\u05dd") << 8 << "";
    }
    void walksRightToLeftText() { editsFromTheKeyboard(); }

    void undoesAndRedoes_data()
    {
        addKeyColumns();
        QTest::newRow("a run of typing goes at once")
            << "abc" << QStringList { "d", "e", "f", "Undo" } << "abc" << 3 << "";
        // Typing "d", moving to 3 and typing "e" gives "abced". One Undo takes back only the "e"
        // and puts the cursor at 3, where it was typed.
        QTest::newRow("a cursor move ends the run")
            << "abc" << QStringList { "d", "Left", "e", "Undo" } << "abcd" << 3 << "";
        QTest::newRow("redo types it again")
            << "abc" << QStringList { "d", "e", "Undo", "Redo" } << "abcde" << 5 << "";
        QTest::newRow("a replaced selection comes back selected")
            << "hello" << QStringList { "SelectAll", "x", "Undo" } << "hello" << 5 << "hello";
        QTest::newRow("typing over a selection goes at once")
            << "hello" << QStringList { "SelectAll", "a", "b", "c", "Undo" } << "hello" << 5
            << "hello";
        QTest::newRow("and is replaced again")
            << "hello" << QStringList { "SelectAll", "x", "Undo", "Redo" } << "x" << 1 << "";
        QTest::newRow("Backspaces go at once")
            << "abcd" << QStringList { "Backspace", "Backspace", "Undo" } << "abcd" << 4 << "";
        QTest::newRow("Deletes go at once")
            << "abcd" << QStringList { "Home", "Delete", "Delete", "Undo" } << "abcd" << 0 << "";
        QTest::newRow("a new edit drops what could be redone")
            << "abc" << QStringList { "d", "Undo", "e", "Redo" } << "abce" << 4 << "";
        QTest::newRow("undo stops at the start of the history")
            << "abc" << QStringList { "d", "Undo", "Undo", "Undo" } << "abc" << 3 << "";
        // Word deletions do not join into one step as single Backspaces do. The first leaves "een
        // ", the second nothing, and Undo brings back only the second, selected and with the
        // cursor at its start.
        QTest::newRow("a deleted word comes back selected")
            << "een twee" << QStringList { "DeleteStartOfWord", "DeleteStartOfWord", "Undo" }
            << "een " << 0 << "een ";
        // Removing a selection and the typing that follows make one step, just as typing straight
        // over it does, so a single Undo restores the text and its selection.
        QTest::newRow("typing after a removed selection goes with it")
            << "one two" << QStringList { "SelectAll", "Backspace", "x", "y", "z", "Undo" }
            << "one two" << 7 << "one two";
        QTest::newRow("typing after a removed selection is redone with it")
            << "one two" << QStringList { "SelectAll", "Backspace", "x", "y", "Undo", "Redo" }
            << "xy" << 2 << "";
        QTest::newRow("typing, then a word deleted")
            << "een twee" << QStringList { "x", "DeleteStartOfWord", "Undo" } << "een tweex" << 4
            << "tweex";
    }
    void undoesAndRedoes() { editsFromTheKeyboard(); }

    void newTextClearsTheUndoHistory()
    {
        // As QLineEdit::setText() does: a new selection is not undone into the old one.
        _model->setText(QStringLiteral("File: '/a.xlsx'"));
        // Puts a step in the history first; without it the checks below would pass even if
        // setText() left the history alone.
        press(window(), "x");
        _model->setText(QStringLiteral("File: '/b.xlsx'"));
        press(window(), "Undo");
        QCOMPARE(_model->text(), QStringLiteral("File: '/b.xlsx'"));
        QVERIFY2(!_model->canUndo() && !_model->canRedo(), "Nothing should be left to undo.");
    }

    void copiesCutsAndPastesTheWholeText()
    {
        const QString text = longSelection();
        _model->setText(text);

        press(window(), "SelectAll");
        press(window(), "Copy");
        QVERIFY2(QGuiApplication::clipboard()->text() == text,
                 "Copy should take every entry, not just those in view.");

        // Copy leaves the selection standing, so Cut needs no new SelectAll. It also empties the
        // field, which is why the paste below must give exactly the clipboard's text.
        press(window(), "Cut");
        QVERIFY(_model->text().isEmpty());

        // As QLineEdit: a name with a line break in it stays the same name.
        QGuiApplication::clipboard()->setText(QStringLiteral("a\r\nb"));
        press(window(), "Paste");
        QVERIFY2(_model->text() == QLatin1String("a\r\nb"), "Pasted text should stay exact.");
    }

    void copiesTheExactNamesBehindTheMarks()
    {
        // The names hold control characters, a line break and U+202E, the right-to-left override.
        // Copied text must carry them unchanged, whatever the field draws in their place.
        const QString names
            = QStringLiteral("File: 'a\x1b]0;t\x07\n\t\x7f.csv', File: 'evil\u202excslx.csv'");
        _model->setText(names);
        press(window(), "SelectAll");
        press(window(), "Copy");
        QVERIFY2(QGuiApplication::clipboard()->text() == names,
                 "Copy should give the real names, not the marks drawn for their controls.");
    }

    // While composing, the pre-edit is drawn in the field but kept out of the model. The test
    // finds its underline by comparing pictures of the window from before and during composing.
    void drawsThePreeditUnderlinedAtTheCursor()
    {
        _model->setText(QStringLiteral("ab"));
        const QRectF before = cursorRectangle();
        const QImage plain = _window->grab().toImage();

        QInputMethodEvent composing(QStringLiteral("nihao"), {});
        QGuiApplication::sendEvent(_input, &composing);
        QCOMPARE(_model->text(), QStringLiteral("ab"));
        QVERIFY2(cursorRectangle().left() > before.left() + 20,
                 "The input method's window should open after the pre-edit, at its cursor.");

        // Below the pre-edit's letters, where nothing is drawn without it, runs the underline.
        const QImage composed = _window->grab().toImage();
        // Six rows of pixels around the cursor's bottom edge are searched, and one with a nearly
        // unbroken run of changed pixels is enough. For a pre-edit 40 pixels wide, 36 are looked
        // at, two being left off at either end, and 34 must differ.
        const int y0 = int(before.bottom()) - 4;
        bool underlined = false;
        for (int y = y0; y < y0 + 6 && !underlined; ++y) {
            int drawn = 0;
            for (int x = int(before.right()) + 2; x < int(cursorRectangle().left()) - 2; ++x)
                drawn += composed.pixelColor(x, y) != plain.pixelColor(x, y) ? 1 : 0;
            underlined = drawn >= cursorRectangle().left() - before.right() - 6;
        }
        QVERIFY2(underlined, "The pre-edit should be underlined along its whole width.");

        // A commit carries no pre-edit, so it ends the composing. Its two characters enter the
        // model behind "ab", which puts the cursor at 4.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("\u4f60\u597d"));
        QGuiApplication::sendEvent(_input, &commit);
        QCOMPARE(_model->text(), QStringLiteral("ab\u4f60\u597d"));
        QCOMPARE(_model->cursor(), 4);
    }

    void newTextEndsComposing()
    {
        _model->setText(QStringLiteral("xyz"));
        // Taken without a pre-edit, as the place to compare with. The later text has the same
        // three letters, so its end should fall on the same spot.
        const QRectF atTheEnd = cursorRectangle();
        // Takes the cursor away from the end, so that only the new text can bring it back there.
        _model->moveCursor(0, false);
        QInputMethodEvent composing(QStringLiteral("nihao"), {});
        QGuiApplication::sendEvent(_input, &composing);

        _model->setText(QStringLiteral("zyx"));
        QVERIFY2(cursorRectangle().left() == atTheEnd.left(),
                 "After a new text the cursor should stand at its end, with no pre-edit left.");
    }

    // The selection goes as soon as composing starts, not at the commit. The "n" is still only a
    // pre-edit, so the model is left empty.
    void composingReplacesTheSelection()
    {
        _model->setText(QStringLiteral("abc"));
        press(window(), "SelectAll");
        QInputMethodEvent composing(QStringLiteral("n"), {});
        QGuiApplication::sendEvent(_input, &composing);
        QCOMPARE(_model->text(), QString());
    }

    // Emoji start at even positions before the "b" at 100 and at odd ones after it. Text cut at an
    // even distance from the cursor thus starts inside an emoji when the cursor is at 101, and
    // ends inside one when it is at 100.
    void showsTheInputMethodWholeCharacters_data()
    {
        QTest::addColumn<int>("cursor");
        QTest::newRow("start in an emoji") << 101;
        QTest::newRow("end in an emoji") << 100;
    }

    void showsTheInputMethodWholeCharacters()
    {
        QFETCH(int, cursor);
        // Fifty null characters, each replaced by an emoji of two units, make 100 units on either
        // side of the "b".
        const QString emoji = QString(50, QChar()).replace(QChar(), QStringLiteral("\U0001F600"));
        _model->setText(emoji + "b" + emoji);
        _model->moveCursor(cursor, false);

        const QString around = _input->inputMethodQuery(Qt::ImSurroundingText).toString();
        const int at = _input->inputMethodQuery(Qt::ImCursorPosition).toInt();
        QVERIFY2(!around.front().isLowSurrogate() && !around.back().isHighSurrogate(),
                 "The text around the cursor should hold no half characters.");
        // The input method counts the cursor from the start of the text it was given, not of the
        // whole text. Both positions must therefore point at the same unit.
        QCOMPARE(around.mid(at, 1), _model->text().mid(cursor, 1));
    }

    void doubleClickSelectsAWordTripleClickAll()
    {
        _model->setText(QStringLiteral("een twee drie"));
        const QPoint inTwee = atCharacter(6);

        QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier, inTwee);
        QCOMPARE(_model->selectedText(), QStringLiteral("twee"));
        // One more click at the same spot, straight after the double-click, counts as the third.
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, inTwee);
        QCOMPARE(_model->selectedText(), QStringLiteral("een twee drie"));
    }

    void newTextDuringAWordDragKeepsTheSelectionInIt()
    {
        _model->setText(QStringLiteral("een twee drie vier vijf"));
        const QPoint inVier = atCharacter(15);
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, inVier);
        // The second press of a double-click, held for a drag.
        QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, inVier);
        // Sent by hand because QTest::mouseDClick() would also release the button, and the drag
        // needs it held.
        QMouseEvent doubleClick(QEvent::MouseButtonDblClick, inVier, inVier, Qt::LeftButton,
                                Qt::LeftButton, Qt::NoModifier);
        QGuiApplication::sendEvent(window(), &doubleClick);
        QVERIFY2(_model->selectedText() == QLatin1String("vier"),
                 "The press should select a word.");

        // The word being dragged from stood at 14 to 18, but the new text has only four
        // characters. Carrying on with the old positions would select beyond its end.
        _model->setText(QStringLiteral("kort"));
        QTest::mouseMove(window(), QPoint(2, inVier.y()));
        QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, QPoint(2, inVier.y()));
        QVERIFY2(_model->selectionEnd() <= _model->length(),
                 "A drag on through a new text should select only what is there.");
    }

    void staysUsableWithOnlyZeroWidthCharacters()
    {
        // These characters take no width, so the field's width puts no limit on how many of them
        // count as in view. Typing at their end must still work.
        _model->setText(QString(333333, QChar(0x200b)));
        for (int i = 0; i < 20; ++i)
            press(window(), "x");
        QVERIFY(_model->text().endsWith(QLatin1String("xxxxxxxxxxxxxxxxxxxx")));
        QVERIFY2(cursorRectangle().right() <= _input->width(), "The cursor should stay in view.");
    }

    void keepsTheCursorInView()
    {
        _model->setText(longSelection());
        // The lower bound matters as well: a cursor at the left edge would be in view, but with
        // none of the text before it showing.
        QVERIFY2(cursorRectangle().right() <= _input->width() && cursorRectangle().left() > 100,
                 "After a long text is set, its end should be in view.");

        press(window(), "Home");
        QCOMPARE(cursorRectangle().left(), qreal(_input->textArea().left()));
        press(window(), "End");
        QVERIFY(cursorRectangle().right() <= _input->width());

        // The field was scrolled far along the long text. Unless it scrolls back, the two letters
        // that replace it would stand out of view or away from the left edge.
        press(window(), "SelectAll");
        press(window(), "ab");
        QVERIFY2(cursorRectangle().left() < _input->textArea().left() + 40,
                 "A short text should be shown from its start again.");
    }

    void standsRightToLeftTextAgainstTheRightEdge()
    {
        // As QLineEdit with its automatic direction: the text's first strong letter decides.
        _model->setText(QStringLiteral("\u05e9\u05dc\u05d5\u05dd 12"));
        press(window(), "Home");
        QVERIFY2(cursorRectangle().right() >= _input->textArea().right(),
                 "The start of right-to-left text should stand at the right edge.");
        // The end of right-to-left text is on its left. Text this short, set against the right
        // edge, must still end in the right half of the field.
        press(window(), "End");
        QVERIFY2(cursorRectangle().left() > _input->width() / 2,
                 "A short right-to-left text should end well right of the middle.");
    }

    void leavesTabToTheWindow()
    {
        _model->setText(QStringLiteral("File: '/a.xlsx'"));
        press(window(), "x");
        // Carries the tab character as its text, as a real key press does, so a field that typed
        // the text of whatever key came in would insert it.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        QGuiApplication::sendEvent(window(), &tab);
        QVERIFY2(_model->text().endsWith(QLatin1Char('x')), "Tab should not be typed.");
    }

    void clickPutsTheCursorThere()
    {
        _model->setText(QStringLiteral("abcdef"));
        // One pixel from the left edge and halfway down the field. The new text left the cursor at
        // 6, so 0 can only come from the click.
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 20));
        QCOMPARE(_model->cursor(), 0);
    }
};

// The class is declared in a source file, so its moc output has to be included after it, below.
QTEST_MAIN(TestLineInput)
#include "tst_lineinput.moc"
