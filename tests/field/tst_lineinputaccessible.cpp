/*
 * Checks what a screen reader can ask of a LineInput and what it is told without asking. Queries
 * and edits go through Qt's accessibility interfaces and are compared with the EditModel behind
 * the field. For announcements, a handler installed once for the whole run copies events into a
 * shared list; a test empties that list after its set-up, acts, and then looks through it for
 * events of its field. A second field in the same window gives the focus somewhere to come from
 * and go to.
 */
#include "presskey.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QTest>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <lineinput.h>
#include <private/qguiapplication_p.h>
#include <statewait.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// What assistive technology heard: the kind of event and, for text changes, what changed.
struct Heard
{
    // Tells which of the fields below were filled in.
    QAccessible::Event type;
    // Only compared with known widgets, to tell the field's events from those of its neighbour or
    // the window.
    QObject *object;
    // Stays -1 for events that are not text changes.
    int position;
    QString removed;
    QString inserted;
    // Where the event says the caret is. It stays -1 for events other than text changes and caret
    // moves, and so for selection changes too.
    int cursor;
};

// Global because Qt takes a plain function as its handler, which cannot carry a test object along.
// It keeps growing through the run until a test or init() clears it.
std::vector<Heard> heard;

// Copies out what the tests need, as the event is not to be used after the call. The event's type
// decides which class it may be cast to, so a cast must stay under its own case.
void listen(QAccessibleEvent *event)
{
    Heard entry { event->type(), event->object(), -1, QString(), QString(), -1 };
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto *insertion = static_cast<QAccessibleTextInsertEvent *>(event);
        entry.position = insertion->changePosition();
        entry.inserted = insertion->textInserted();
        break;
    }
    case QAccessible::TextRemoved: {
        const auto *removal = static_cast<QAccessibleTextRemoveEvent *>(event);
        entry.position = removal->changePosition();
        entry.removed = removal->textRemoved();
        break;
    }
    // A replacement is told as one event with both the old and the new text, so both strings are
    // filled in.
    case QAccessible::TextUpdated: {
        const auto *update = static_cast<QAccessibleTextUpdateEvent *>(event);
        entry.position = update->changePosition();
        entry.removed = update->textRemoved();
        entry.inserted = update->textInserted();
        break;
    }
    default:
        break;
    }
    // These four kinds share a base class that holds the caret's position, so one cast does for
    // them. Other kinds, such as a focus or state change, are not of that class and must not reach
    // it.
    if (event->type() == QAccessible::TextInserted || event->type() == QAccessible::TextRemoved
        || event->type() == QAccessible::TextUpdated
        || event->type() == QAccessible::TextCaretMoved)
        entry.cursor = static_cast<QAccessibleTextCursorEvent *>(event)->cursorPosition();
    heard.push_back(entry);
}

} // namespace

// The field as a screen reader meets it, through Qt's accessibility interfaces.
class TestLineInputAccessible : public QObject
{
    Q_OBJECT

private:
    // Unlike the window, the models live through the whole run and are only emptied between tests.
    // Standing before _window, they also outlive the fields that refer to them.
    EditModel _model;
    EditModel _neighbourModel;
    std::unique_ptr<QWidget> _window;
    LineInput *_input = nullptr;
    LineInput *_neighbour = nullptr;

    QWindow *window() const { return _window->windowHandle(); }

    // Asked for afresh at each call rather than kept, because each test has a new field. Qt owns
    // the interface, so it must not be deleted here.
    QAccessibleInterface *accessible() const
    {
        return QAccessible::queryAccessibleInterface(_input);
    }
    // Needs accessible() to give an interface, since it goes straight on to use it.
    QAccessibleTextInterface *text() const { return accessible()->textInterface(); }

    // Keeps the order in which the events came, so front() is the first of its kind and back() the
    // latest.
    std::vector<Heard> heardOf(QAccessible::Event type) const
    {
        std::vector<Heard> found;
        for (const Heard &entry : heard) {
            if (entry.type == type && entry.object == _input)
                found.push_back(entry);
        }
        return found;
    }

private slots:
    // Runs once, before the first init(), so the handler is in place when the first field is made.
    void initTestCase()
    {
        // Qt hands events on only while an AT listens; offscreen, none ever does.
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
        QAccessible::installUpdateHandler(listen);
    }

    void init()
    {
        // The models still hold the last test's text. They are emptied while no field is attached
        // to them.
        _model.setText(QString());
        _neighbourModel.setText(QString());
        _window = std::make_unique<QWidget>();
        _window->resize(300, 100);
        // Made before _input, which puts it first in the tab order. With only these two fields,
        // Tab and Shift+Tab both lead from one to the other.
        _neighbour = new LineInput(_neighbourModel, _window.get());
        _neighbour->setGeometry(0, 0, 200, 30);
        _input = new LineInput(_model, _window.get());
        // Below the neighbour, with a gap between, and away from the window's corner, so positions
        // in the field differ from those in the window.
        _input->setGeometry(0, 40, 200, 30);
        _window->show();
        _window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_window.get(), waitMs));
        _input->setFocus();
        // Drops what showing the window and setting the focus have announced so far.
        heard.clear();
    }

    void cleanup() { _window.reset(); }

    void readsTextCaretAndSelection()
    {
        _model.setText(QStringLiteral("File: '/a.xlsx'"));
        // Goes from 15 to 14, so the selection made next runs from 14 back to 0. Its ends then
        // differ from those of the whole text, and the caret is at its start.
        press(window(), "Left");
        press(window(), "SelectStartOfLine");

        QVERIFY(accessible());
        QCOMPARE(accessible()->role(), QAccessible::EditableText);
        QVERIFY2(accessible()->state().editable && accessible()->state().focused,
                 "The field should read as an editable text with the focus.");
        QVERIFY2(text() && accessible()->editableTextInterface(),
                 "The field should offer Qt's text and editable-text interfaces.");
        QCOMPARE(text()->characterCount(), 15);
        QCOMPARE(text()->text(0, 5), QStringLiteral("File:"));
        QCOMPARE(text()->cursorPosition(), 0);
        // Start at -1, so that a call which filled in nothing would not pass for a selection from
        // 0.
        int start = -1;
        int end = -1;
        QCOMPARE(text()->selectionCount(), 1);
        text()->selection(0, &start, &end);
        QCOMPARE(start, 0);
        QCOMPARE(end, 14);
        QVERIFY2(!text()->characterRect(0).isEmpty(),
                 "A character in view should have a box on screen.");
    }

    // As GTK: a screen magnifier or braille display can tell where text scrolled out of view is.
    void placesCharactersOutOfViewWhereTheyWouldStand()
    {
        _model.setText(QString(400, QLatin1Char('w')));

        // Both this and the character boxes are in screen coordinates, so they can be compared
        // directly.
        const QRect field = accessible()->rect();
        const QRect first = text()->characterRect(0);
        const QRect last = text()->characterRect(399);
        QVERIFY2(field.contains(last.center()), "The last character should be in view.");
        QVERIFY2(!first.isEmpty() && first.right() < field.left(),
                 "The first character, scrolled out, should have a box left of the field.");
        // The left edges of the first and last character lie 399 letters apart. The two pixels
        // allowed below leave room for rounding, as the boxes are in whole pixels.
        const qreal between
            = QFontMetricsF(_input->font()).horizontalAdvance(QString(399, QLatin1Char('w')));
        QVERIFY2(std::abs(last.left() - first.left() - between) <= 2,
                 "The first character should stand where it would be drawn.");
    }

    void setsCaretSelectionAndText()
    {
        _model.setText(QStringLiteral("een twee"));

        text()->setCursorPosition(3);
        QCOMPARE(_model.cursor(), 3);
        // The first argument is the number of the selection, the other two its start and its end,
        // which is not included: 4 to 8 is "twee".
        text()->setSelection(0, 4, 8);
        QCOMPARE(_model.selectedText(), QStringLiteral("twee"));
        // Only ends the selection. The text has to stay, as the replacement below still works on
        // "een twee".
        text()->removeSelection(0);
        QCOMPARE(text()->selectionCount(), 0);

        accessible()->editableTextInterface()->replaceText(0, 3, QStringLiteral("drie"));
        QCOMPARE(_model.text(), QStringLiteral("drie twee"));
        QVERIFY2(_model.canUndo(), "An edit through the AT should be undoable like any other.");
    }

    // Position 300 is the first space, 301 to 303 the emoji, 303 the second space and 304 the "b",
    // which makes a length of 305. Start and end are given as a half-open range, with -1 for both
    // when there is no answer.
    void readsCharactersAndWordsAtAnOffset_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<int>("boundary");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");

        // The field holds 300 times "a", a space, an emoji, a space and "b".
        const int word = int(QAccessible::WordBoundary);
        const int character = int(QAccessible::CharBoundary);
        QTest::newRow("a word longer than the look-around") << "at" << word << 150 << 0 << 300;
        // What follows the long word runs up to the start of the next one: the emoji with the
        // space on either side of it, 300 to 304.
        QTest::newRow("the word after a long one") << "after" << word << 10 << 300 << 304;
        QTest::newRow("the long word before") << "before" << word << 301 << 0 << 300;
        QTest::newRow("an emoji is one character") << "at" << character << 301 << 301 << 303;
        QTest::newRow("the character before") << "before" << character << 301 << 300 << 301;
        QTest::newRow("the character after") << "after" << character << 303 << 304 << 305;
        // At the very end no character follows, so there is none to give. Words and sentences
        // differ: there the last one is still the answer, as the rows below show.
        QTest::newRow("no character at the end") << "at" << character << 305 << -1 << -1;
        const int sentence = int(QAccessible::SentenceBoundary);
        QTest::newRow("the last word at the end") << "at" << word << 305 << 304 << 305;
        QTest::newRow("the last word at -1, the end") << "at" << word << -1 << 304 << 305;
        // Nothing in the text ends a sentence, so the whole of it is one.
        QTest::newRow("the sentence at the end") << "at" << sentence << 305 << 0 << 305;
    }

    void readsCharactersAndWordsAtAnOffset()
    {
        QFETCH(QString, asked);
        QFETCH(int, boundary);
        QFETCH(int, offset);
        QFETCH(int, start);
        QFETCH(int, end);
        _model.setText(QString(300, QLatin1Char('a')) + QStringLiteral(" \U0001F600 b"));

        const auto type = QAccessible::TextBoundaryType(boundary);
        // Neither a position nor the -1 that stands for no answer, so a query that leaves these
        // unset shows up.
        int foundStart = -2;
        int foundEnd = -2;
        const QString found = asked == QLatin1String("at")
            ? text()->textAtOffset(offset, type, &foundStart, &foundEnd)
            : asked == QLatin1String("before")
            ? text()->textBeforeOffset(offset, type, &foundStart, &foundEnd)
            : text()->textAfterOffset(offset, type, &foundStart, &foundEnd);
        QCOMPARE(foundStart, start);
        QCOMPARE(foundEnd, end);
        // For the row without an answer this is mid(-1, 0), an empty string, so the text returned
        // must be empty too.
        QCOMPARE(found, _model.text().mid(start, end - start));
    }

    void answersEveryTextQuery_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("boundary");

        const QList<std::pair<const char *, QString>> contents {
            { "empty", QString() },
            { "two words", QStringLiteral("abc def") },
            { "a trailing space", QStringLiteral("abc ") },
            { "only spaces", QStringLiteral("   ") },
            { "two sentences", QStringLiteral("Een. Twee") },
            { "an emoji at the end", QStringLiteral("a \U0001F600") },
            { "right to left", QStringLiteral("\u05D0\u05D1 \u05D2") },
            { "a pasted line break", QStringLiteral("a\nb") },
        };
        const QList<std::pair<const char *, QAccessible::TextBoundaryType>> boundaries {
            { "character", QAccessible::CharBoundary },
            { "word", QAccessible::WordBoundary },
            { "sentence", QAccessible::SentenceBoundary },
            { "paragraph", QAccessible::ParagraphBoundary },
            { "line", QAccessible::LineBoundary },
            { "none", QAccessible::NoBoundary },
        };
        // Eight texts by six boundaries make 48 rows, each named after both, so a failure tells
        // which pair went wrong.
        for (const auto &[contentName, content] : contents) {
            for (const auto &[boundaryName, boundary] : boundaries) {
                QTest::addRow("%s, by %s", contentName, boundaryName) << content << int(boundary);
            }
        }
    }

    // Screen readers ask at every offset, the ends and one past them included; each query must
    // come back with a stretch of the text or with none.
    void answersEveryTextQuery()
    {
        QFETCH(QString, content);
        QFETCH(int, boundary);
        _model.setText(content);
        const auto type = QAccessible::TextBoundaryType(boundary);
        const int length = int(content.size());

        // From one before the start to one past the end. For "abc def", with a length of 7, that
        // is ten offsets with three queries each; even the empty text gets nine queries.
        for (int offset = -1; offset <= length + 1; ++offset) {
            for (int kind = 0; kind < 3; ++kind) {
                int start = -2;
                int end = -2;
                const QString found = kind == 0 ? text()->textAtOffset(offset, type, &start, &end)
                    : kind == 1 ? text()->textBeforeOffset(offset, type, &start, &end)
                                : text()->textAfterOffset(offset, type, &start, &end);
                const QByteArray where = QStringLiteral("query %1 at offset %2 gave [%3, %4)")
                                             .arg(kind)
                                             .arg(offset)
                                             .arg(start)
                                             .arg(end)
                                             .toUtf8();
                // An answer of none must be so in all three parts. Positions of -1 with some text,
                // or only one of the two at -1, fit neither this nor a stretch.
                const bool none = start == -1 && end == -1 && found.isEmpty();
                // An empty stretch, with start equal to end, is accepted as long as it lies within
                // the text.
                const bool stretch = start >= 0 && start <= end && end <= length
                    && found == content.mid(start, end - start);
                QVERIFY2(
                    none || stretch,
                    qPrintable("Each query should answer a stretch of the text or none: " + where));
            }
        }
    }

    void announcesEveryChange_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("inserted");

        // The field holds "een twee", its cursor at the end.
        QTest::newRow("typing") << QStringList { "x" } << int(QAccessible::TextInserted) << 8 << ""
                                << "x";
        // The position is where the removed text began: from the end at 8, Backspace takes the "e"
        // at 7.
        QTest::newRow("Backspace")
            << QStringList { "Backspace" } << int(QAccessible::TextRemoved) << 7 << "e"
            << "";
        // Must come as a single replacement, not as a removal followed by an insertion.
        QTest::newRow("typing over a selection")
            << QStringList { "SelectAll", "y" } << int(QAccessible::TextUpdated) << 0 << "een twee"
            << "y";
    }

    void announcesEveryChange()
    {
        QFETCH(QStringList, keys);
        QFETCH(int, type);
        QFETCH(int, position);
        QFETCH(QString, removed);
        QFETCH(QString, inserted);
        _model.setText(QStringLiteral("een twee"));
        // Setting the text is announced as well, and would otherwise be counted with the changes
        // made by the keys.
        heard.clear();

        for (const QString &key : keys)
            press(window(), key);

        // Looks only at the kind the row names. The caret and selection events that come with it
        // are left to the test of their order.
        const std::vector<Heard> changes = heardOf(QAccessible::Event(type));
        QVERIFY2(changes.size() == 1, "One text change should be announced.");
        QCOMPARE(changes.front().position, position);
        QCOMPARE(changes.front().removed, removed);
        QCOMPARE(changes.front().inserted, inserted);
        QVERIFY2(changes.front().cursor == _model.cursor(),
                 "The change should tell where the caret went.");
    }

    void announcesInQLineEditsOrder_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QList<int>>("order");

        // The field holds "een twee", its cursor at the end.
        const int removed = int(QAccessible::TextRemoved);
        const int selection = int(QAccessible::TextSelectionChanged);
        const int caret = int(QAccessible::TextCaretMoved);
        QTest::newRow("typing") << QStringList { "x" }
                                << QList<int> { int(QAccessible::TextInserted), caret };
        QTest::newRow("Backspace") << QStringList { "Backspace" } << QList<int> { removed, caret };
        // SelectAll gives the first selection event. Backspace then gives the removal, the end of
        // the selection and the caret's move, in that order.
        QTest::newRow("all selected, then Backspace")
            << QStringList { "SelectAll", "Backspace" }
            << QList<int> { selection, removed, selection, caret };
        QTest::newRow("a caret move") << QStringList { "Left" } << QList<int> { caret };
    }

    // Screen readers tell "Selection deleted" and echo typing from this order of events.
    void announcesInQLineEditsOrder()
    {
        QFETCH(QStringList, keys);
        QFETCH(QList<int>, order);
        _model.setText(QStringLiteral("een twee"));
        heard.clear();

        for (const QString &key : keys)
            press(window(), key);

        // Collects the kinds of event alone and compares the whole list, so an extra or repeated
        // event fails as surely as one out of place. Focus events are left out, whenever they
        // arrive, as they say nothing about the edit.
        QList<int> heardOrder;
        for (const Heard &entry : heard) {
            if (entry.object == _input && entry.type != QAccessible::Focus)
                heardOrder.append(int(entry.type));
        }
        QCOMPARE(heardOrder, order);
    }

    void selectsAllWhenReachedByTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Tab") << int(Qt::Key_Tab);
        // Qt has a key code of its own for Shift+Tab, so no modifier has to be sent with it.
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab);
    }

    void selectsAllWhenReachedByTheKeyboard()
    {
        QFETCH(int, key);
        _model.setText(QStringLiteral("een twee"));
        // The focus has to start elsewhere, as init() gave it to the field under test.
        _neighbour->setFocus();
        heard.clear();

        QTest::keyClick(window(), Qt::Key(key));
        QVERIFY(_input->hasFocus());
        QVERIFY2(_model.selectedText() == QLatin1String("een twee"),
                 "As in QLineEdit, the keyboard should bring the focus with all of the text "
                 "selected.");
        QVERIFY2(heardOf(QAccessible::TextSelectionChanged).size() == 1,
                 "The selection should be announced once.");

        // Goes on from the last field in the tab order round to the other one, so the same key
        // both brings the focus and takes it away.
        QTest::keyClick(window(), Qt::Key(key));
        QVERIFY(_neighbour->hasFocus());
        QVERIFY2(_model.selectedText().isEmpty(),
                 "As in QLineEdit, the selection should go when the focus moves on.");
    }

    // A dialog over the window has just closed: Orca takes in a focus only after the window has
    // told of its activation.
    void announcesTheFocusAfterTheWindowIsActiveAgain()
    {
        // A second top-level window is enough to take the activation from the first one, and
        // closing it gives that back.
        QWidget dialog;
        dialog.resize(100, 100);
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog, waitMs));
        _model.setText(QStringLiteral("File: '/a/b.xlsx'"));
        // Forgets what was told when the window lost its activation, so the first matches found
        // below belong to its return.
        heard.clear();

        dialog.close();
        _window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_window.get(), waitMs));
        // The focus may be announced only after the window has become active, so the event loop
        // has to run on until it is heard.
        QVERIFY2(QTest::qWaitFor([&] { return !heardOf(QAccessible::Focus).empty(); }, waitMs),
                 "The field should announce its focus once the window is active again.");
        // Searches from the front for the first event of its kind. If the window never told of its
        // activation this is heard.end(), which is not before the focus, so the check fails then
        // too.
        const auto activation = std::find_if(heard.begin(), heard.end(), [this](const Heard &e) {
            return e.object == _window.get() && e.type == QAccessible::StateChanged;
        });
        const auto focus = std::find_if(heard.begin(), heard.end(), [this](const Heard &e) {
            return e.object == _input && e.type == QAccessible::Focus;
        });
        QVERIFY2(activation < focus, "The focus should be told after the window's activation.");
    }

    void announcesTextSetByASelection()
    {
        _model.setText(QStringLiteral("File: '/a.xlsx'"));
        heard.clear();
        _model.setText(QStringLiteral("File: '/b.xlsx', File: '/c.csv'"));

        // The whole old text and the whole new one are expected in a single event, although both
        // begin with the same characters.
        const std::vector<Heard> changes = heardOf(QAccessible::TextUpdated);
        QVERIFY2(changes.size() == 1, "A new selection in the field should be announced.");
        QCOMPARE(changes.front().removed, QStringLiteral("File: '/a.xlsx'"));
        QCOMPARE(changes.front().inserted, QStringLiteral("File: '/b.xlsx', File: '/c.csv'"));
    }

    // A selection can go in two ways: the cursor is set without one, or new text replaces what was
    // selected. Either must be told once, not zero times and not twice.
    void announcesAClearedSelection_data()
    {
        QTest::addColumn<bool>("byNewText");
        QTest::newRow("collapsed to the cursor") << false;
        QTest::newRow("replaced by a new text") << true;
    }

    void announcesAClearedSelection()
    {
        QFETCH(bool, byNewText);
        _model.setText(QStringLiteral("hello"));
        // Done before the list is cleared, so that only the end of this selection is counted and
        // not its making.
        _model.select(0, 5);
        heard.clear();

        if (byNewText)
            _model.setText(QStringLiteral("other"));
        else
            _model.select(5, 5);
        QVERIFY2(heardOf(QAccessible::TextSelectionChanged).size() == 1,
                 "A selection that goes should be announced once.");
    }

    void announcesFocusCaretAndSelection()
    {
        _neighbour->setFocus();
        heard.clear();
        QTest::keyClick(window(), Qt::Key_Tab);
        QVERIFY(_input->hasFocus());
        QVERIFY2(QTest::qWaitFor([&] { return !heardOf(QAccessible::Focus).empty(); }, waitMs),
                 "Tab into the field should be announced.");

        _model.setText(QStringLiteral("abc"));
        press(window(), "Home");
        // Setting the text may have announced a caret move of its own, so the latest one is looked
        // at: Home must have brought it to 0.
        QVERIFY2(!heardOf(QAccessible::TextCaretMoved).empty()
                     && heardOf(QAccessible::TextCaretMoved).back().cursor == 0,
                 "A caret move should be announced.");
        press(window(), "SelectAll");
        QVERIFY2(!heardOf(QAccessible::TextSelectionChanged).empty(),
                 "A new selection should be announced.");
    }
};

// The tests need widgets and window focus, so the main function made here has to set up a
// QApplication.
QTEST_MAIN(TestLineInputAccessible)
#include "tst_lineinputaccessible.moc"
