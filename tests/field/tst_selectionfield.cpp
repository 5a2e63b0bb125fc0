/*
 * Drives a LineInput through mouse and key events sent to its window, then reads the outcome from
 * the EditModel, the keyboard focus, the grabbed frame pixels and the QMenu. Qt Test calls init()
 * before each test row and cleanup() after it, so each row starts with a new window and field, no
 * menu, and the text "een twee". The model and the system clipboard outlive a row and have to be
 * reset by hand. Tests open the menu by right-click or by the menu key, and only then may they
 * look at its rows. Results that may come late are polled for up to waitMs.
 */
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <lineinput.h>
#include <statewait.h>

#include <algorithm>
#include <memory>

namespace {

// A row's text and shortcut, which QMenu shows apart at a tab.
QString rowText(const QAction *row)
{
    // Gives the part before the first tab, or the whole text when there is no tab.
    return row->text().section(QLatin1Char('\t'), 0, 0);
}

// Gives what follows the first tab. A row without a tab yields an empty string, which is how the
// test sees that Delete shows no key.
QString rowShortcut(const QAction *row)
{
    return row->text().section(QLatin1Char('\t'), 1);
}

bool isAccent(const QColor &c)
{
    // Blue must exceed red by more than 60. A grey such as (180, 180, 180) gives 0 and fails,
    // while a blue such as (50, 140, 200) gives 150 and passes.
    return c.blue() - c.red() > 60;
}

} // namespace

// The field in its window: where it takes clicks, how it shows the focus, and its edit menu.
class TestSelectionField : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests and declared before the window, so that it is destroyed after the field
    // that works on it.
    EditModel _model;
    // Owns the button, the field and the menu as child objects, so resetting it ends them all and
    // leaves the two raw pointers below stale until the next init().
    std::unique_ptr<QWidget> _window;
    // Holds the focus before a test gives it to the field. It is created first, which puts it
    // before the field in the Tab order.
    QPushButton *_other = nullptr;
    LineInput *_input = nullptr;

    // Events go to the native window and not to a widget, so Qt itself picks the receiver: the
    // widget under the pointer, the one with the focus, or an open popup. The handle exists only
    // once the window has been shown.
    QWindow *window() const { return _window->windowHandle(); }

    // The menu is made when first asked for.
    QMenu *menu() const { return _window->findChild<QMenu *>(QStringLiteral("editMenu")); }
    // The null test comes first because this is polled while the menu may not have been made yet.
    bool menuOpen() const { return menu() && menu()->isVisible(); }

    // The menu's rows that have a text, in their order.
    QList<QAction *> menuItems() const
    {
        // Reads menu() without a null test, so call it, and menuItem() too, only after the menu
        // has been opened.
        QList<QAction *> items;
        for (QAction *action : menu()->actions()) {
            if (!action->isSeparator())
                items.append(action);
        }
        return items;
    }

    // The text has to include the mnemonic's ampersand, as in "&Undo", but not the shortcut. Gives
    // null when no row matches.
    QAction *menuItem(const QString &text) const
    {
        for (QAction *item : menuItems()) {
            if (rowText(item) == text)
                return item;
        }
        return nullptr;
    }

    // Turns a point in the field into window coordinates, which events sent to window() need. With
    // the field at (20, 60), inField(30, 10) is (50, 70).
    QPoint inField(int x, int y) const { return _input->mapTo(_window.get(), QPoint(x, y)); }

    // A right-click in the field's text line: the press opens the menu, which then has the
    // pointer, as a display server hands it to a popup, and takes the release.
    bool rightClickInField()
    {
        const QPoint at = inField(30, _input->height() / 2);
        QTest::mousePress(window(), Qt::RightButton, Qt::NoModifier, at);
        if (!QTest::qWaitFor([&] { return menuOpen(); }, waitMs))
            return false;
        // The menu is a window of its own, so the same screen point must be expressed in its
        // coordinates before the release is sent there.
        const QPoint onMenu = menu()->mapFromGlobal(_window->mapToGlobal(at));
        QTest::mouseRelease(menu()->windowHandle(), Qt::RightButton, Qt::NoModifier, onMenu);
        return true;
    }

    // The bottom edge of the field's frame, between its rounded corners.
    QList<QColor> frameBottom() const
    {
        // Renders the field afresh at each call, so repeated calls can follow a frame that is
        // still changing.
        const QImage picture = _input->grab().toImage();
        QList<QColor> row;
        // Leaves out 4 pixels at each end for the corners. A picture 200 pixels wide gives the
        // columns 4 to 195.
        for (int x = 4; x < picture.width() - 4; ++x)
            row.append(picture.pixelColor(x, picture.height() - 1));
        return row;
    }

private slots:
    void init()
    {
        // Drops the text left by the test before, since the model is not made anew.
        _model.setText(QString());
        _window = std::make_unique<QWidget>();
        _window->resize(400, 500);
        _other = new QPushButton(QStringLiteral("Elders"), _window.get());
        _input = new LineInput(_model, _window.get());
        _input->setGeometry(20, 60, 200, _input->sizeHint().height());
        _window->show();
        _window->activateWindow();
        // A widget gets the keyboard focus only in an active window, so the focus checks and key
        // events depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(_window.get(), waitMs));
        QVERIFY2(!menu(), "The edit menu should not be made before it is asked for.");
        // Set once the field exists. The menu tests count this as a new text, with nothing to
        // undo.
        _model.setText(QStringLiteral("een twee"));
    }

    void cleanup()
    {
        _window.reset();
        // The clipboard belongs to the whole session, so text put there by one test would
        // otherwise still be there for Paste in the next.
        QApplication::clipboard()->clear();
    }

    void clicksAnywhereInTheBoxFocusTheField_data()
    {
        // Negative values name places that depend on the field's height, which is unknown here:
        // data functions run before init() makes the field.
        QTest::addColumn<int>("y");
        QTest::newRow("top edge") << 1;
        QTest::newRow("text line") << -1;
        QTest::newRow("bottom edge") << -2;
    }

    void clicksAnywhereInTheBoxFocusTheField()
    {
        QFETCH(int, y);
        _other->setFocus();
        const int height = _input->height();
        // For a field 30 high, the three rows click at 1, 15 and 28.
        const int at = y == -1 ? height / 2 : y == -2 ? height - 2 : y;

        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, inField(1, at));
        QVERIFY2(_input->hasFocus(), "A click in the field's box should focus the field.");
        // The click is 1 pixel from the left edge, so the cursor must land before the first
        // character.
        QCOMPARE(_model.cursor(), 0);
    }

    void focusFrameShowsTheFocusWhereverThePointerIs_data()
    {
        QTest::addColumn<bool>("byClick");
        QTest::newRow("after a click") << true;
        QTest::newRow("after Tab") << false;
    }

    // As QLineEdit: the style's frame shows the focus along the whole field while it has it.
    void focusFrameShowsTheFocusWhereverThePointerIs()
    {
        QFETCH(bool, byClick);
        _other->setFocus();
        // Taken while the button has the focus, as the picture to compare with.
        const QList<QColor> unfocused = frameBottom();
        if (byClick)
            QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, inField(30, 10));
        else
            QTest::keyClick(window(), Qt::Key_Tab);
        QVERIFY(_input->hasFocus());
        // Moves the pointer well away from the field, which spans 20 to 220 across, so that
        // hovering cannot account for the colour.
        QTest::mouseMove(window(), QPoint(380, 480));

        QVERIFY2(std::none_of(unfocused.cbegin(), unfocused.cend(), isAccent),
                 "The field's frame should not show the accent colour without the focus.");
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const QList<QColor> focused = frameBottom();
                         return std::all_of(focused.cbegin(), focused.cend(), isAccent);
                     },
                     waitMs),
                 "The focused field's frame should show the accent colour across the whole width.");
    }

    void rightClickOpensTheEditMenu()
    {
        QVERIFY2(rightClickInField(), "A right-click should open the edit menu.");
        // The same point that rightClickInField() pressed, needed below to judge where the menu
        // opened.
        const QPoint click = inField(30, _input->height() / 2);

        QStringList texts;
        for (const QAction *item : menuItems())
            texts.append(rowText(item));
        // QLineEdit's standard menu, mnemonics included.
        QCOMPARE(
            texts,
            (QStringList { "&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All" }));
        // The expected key comes from the platform's own binding, so the test holds where Undo has
        // another key.
        QCOMPARE(rowShortcut(menuItem("&Undo")),
                 QKeySequence(QKeySequence::Undo).toString(QKeySequence::NativeText));
        QCOMPARE(rowShortcut(menuItem("Select All")),
                 QKeySequence(QKeySequence::SelectAll).toString(QKeySequence::NativeText));
        QVERIFY2(rowShortcut(menuItem("Delete")).isEmpty(),
                 "As in QLineEdit, Delete should show no key.");
        QVERIFY2(menu()->actionGeometry(menuItem("&Undo")).height() <= 32,
                 "The rows should be as compact as a desktop menu's.");
        // A menu's geometry is in screen coordinates, so the click has to be mapped to the screen
        // before the two are compared.
        QVERIFY2(menu()->geometry().top() >= _window->mapToGlobal(click).y(),
                 "The menu should open at the click, below it, not moved up over the field.");
    }

    // As QMenu: nothing is current in a fresh menu, so Up goes round to the last row.
    void upOnAFreshMenuReachesSelectAll()
    {
        QVERIFY(rightClickInField());
        // Sent to the field's window, yet it reaches the menu, because Qt passes keys to the open
        // popup.
        QTest::keyClick(window(), Qt::Key_Up);
        QTest::keyClick(window(), Qt::Key_Return);
        QVERIFY2(QTest::qWaitFor([&] { return !menuOpen(); }, waitMs),
                 "Enter should close the menu.");
        QVERIFY2(_model.selectedText() == QLatin1String("een twee"),
                 "Up, then Enter on a fresh menu should run Select All.");
    }

    // The row the menu holds as current, if any.
    QAction *currentMenuItem() const { return menu()->activeAction(); }

    // Focuses the field first, as the menu key goes to the widget with the focus. The clipboard
    // text makes Paste apply, and cursor 0 fixes where it goes. Having a parameter, this is not
    // run as a test, though it stands among the slots.
    void openMenuByKey(bool selected)
    {
        QApplication::clipboard()->setText(QStringLiteral("plak"));
        _input->setFocus();
        _model.moveCursor(0, false);
        if (selected)
            _input->selectAll();
        QTest::keyClick(window(), Qt::Key_Menu);
        QVERIFY(QTest::qWaitFor([&] { return menuOpen(); }, waitMs));
    }

    void arrowsAndEnterPassOverRowsThatDoNotApply_data()
    {
        QTest::addColumn<QList<Qt::Key>>("keys");
        QTest::addColumn<QString>("current");

        // Of a new text with nothing selected, only Paste and Select All apply.
        QTest::newRow("Down") << QList<Qt::Key> { Qt::Key_Down } << "&Paste";
        QTest::newRow("Up") << QList<Qt::Key> { Qt::Key_Up } << "Select All";
        // The first Up reaches Select All, and the second passes over the dimmed Delete.
        QTest::newRow("Up, Up") << QList<Qt::Key> { Qt::Key_Up, Qt::Key_Up } << "&Paste";
        QTest::newRow("Enter") << QList<Qt::Key> { Qt::Key_Return } << "&Paste";
    }

    // As QMenu: the arrows skip dimmed rows, and Enter in a fresh menu only makes the first row
    // that applies current.
    void arrowsAndEnterPassOverRowsThatDoNotApply()
    {
        QFETCH(QList<Qt::Key>, keys);
        QFETCH(QString, current);
        openMenuByKey(false);
        for (const Qt::Key key : keys)
            QTest::keyClick(window(), key);
        QVERIFY2(menuOpen(), "Moving between rows should leave the menu open.");
        // The null test matters: menuItem() gives null for an unknown text, and two nulls would
        // compare equal.
        QVERIFY2(currentMenuItem() && currentMenuItem() == menuItem(current),
                 qPrintable("\"" + current + "\" should be the current row."));
        // The unchanged text shows that Enter made Paste current without running it.
        QCOMPARE(_model.text(), QStringLiteral("een twee"));
    }

    void mnemonicChoosesItsRow_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<char>("letter");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("closes");

        QTest::newRow("t cuts") << true << 't' << "" << true;
        // "plak" goes in at cursor 0, before "een twee".
        QTest::newRow("p pastes") << false << 'p' << "plakeen twee" << true;
        // As in QMenu, the letter of a row that does not apply leaves the menu open.
        QTest::newRow("c with nothing selected") << false << 'c' << "een twee" << false;
    }

    // As in QMenu: the underlined letter chooses its row while the menu is open.
    void mnemonicChoosesItsRow()
    {
        QFETCH(bool, selected);
        QFETCH(char, letter);
        QFETCH(QString, text);
        QFETCH(bool, closes);
        openMenuByKey(selected);
        // Makes a row current first, so the letter is tried on a menu already in use and not on a
        // fresh one.
        QTest::keyClick(window(), Qt::Key_Down);
        QVERIFY(currentMenuItem());

        QTest::keyClick(window(), letter);
        QCOMPARE(_model.text(), text);
        if (closes) {
            QVERIFY2(QTest::qWaitFor([&] { return !menuOpen(); }, waitMs),
                     "The chosen row should close the menu.");
            QVERIFY2(!selected || QApplication::clipboard()->text() == QLatin1String("een twee"),
                     "Cut should put the text on the clipboard.");
        } else {
            // Qt 6.4's QMenu then has no row current, newer ones keep the row that was.
            QVERIFY2(menuOpen() && currentMenuItem() != menuItem("&Copy"),
                     "The menu should stay open, the dimmed row not made current.");
        }
    }

    void menuOffersWhatApplies_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QStringList>("enabled");

        QTest::newRow("a new text, nothing selected")
            << false << false << QStringList { "&Paste", "Select All" };
        // Select All drops out, as everything is selected already.
        QTest::newRow("all selected")
            << true << false << QStringList { "Cu&t", "&Copy", "&Paste", "Delete" };
        QTest::newRow("after typing")
            << false << true << QStringList { "&Undo", "&Paste", "Select All" };
    }

    // Does not use openMenuByKey(), because the typing has to come between focusing the field and
    // opening the menu.
    void menuOffersWhatApplies()
    {
        QFETCH(bool, selected);
        QFETCH(bool, typed);
        QFETCH(QStringList, enabled);
        QApplication::clipboard()->setText(QStringLiteral("plak"));
        _input->setFocus();
        if (typed)
            QTest::keyClick(window(), Qt::Key_X);
        // Comes after the typing, which would otherwise replace the selection.
        if (selected)
            _input->selectAll();

        QTest::keyClick(window(), Qt::Key_Menu);
        QVERIFY2(QTest::qWaitFor([&] { return menuOpen(); }, waitMs),
                 "The menu key should open the edit menu.");
        QStringList actual;
        for (const QAction *item : menuItems()) {
            if (item->isEnabled())
                actual.append(rowText(item));
        }
        QCOMPARE(actual, enabled);
    }

    void menuItemDoesItsEdit()
    {
        QVERIFY(rightClickInField());
        const QRect selectAll = menu()->actionGeometry(menuItem("Select All"));
        // Aims 20 pixels into the row at half its height, in the menu's own coordinates, as the
        // event goes to the menu widget.
        QTest::mouseClick(menu(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(selectAll.left() + 20, selectAll.center().y()));
        QVERIFY2(QTest::qWaitFor([&] { return !menuOpen(); }, waitMs),
                 "Picking an item should close the menu.");
        QCOMPARE(_model.selectedText(), QStringLiteral("een twee"));
        // Polled, since the focus may come back only after the popup has closed.
        QVERIFY2(QTest::qWaitFor([&] { return _input->hasFocus(); }, waitMs),
                 "The field should have the focus back.");
    }
};

// Makes the QApplication that widgets need. The moc file is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_MAIN(TestSelectionField)
#include "tst_selectionfield.moc"
