/*
 * Opens the real home page for each test, with a fake in place of the file dialog, and checks what
 * a user would see, type, click, drag or hear from a screen reader. Input goes in as events to the
 * native window, or now and then straight to a widget or to the state. Results are read back from
 * grabbed pixels, the field's model, the accessibility tree, the captured log and the requests the
 * fake dialog recorded. A dialog stays open until the test answers its request through chosen,
 * where an empty list means a cancel. The small colour functions at the top turn pictures into
 * numbers that can be compared.
 */
#include "fakefileopendialog.h"
#include "logcapture.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QUrl>

#include <appbar.h>
#include <lineinput.h>
#include <myapp.h>
#include <myhomepage.h>
#include <myhomepagestate.h>
#include <statewait.h>

#include <cmath>
#include <memory>

namespace {

const QColor blue500(0x21, 0x96, 0xf3);

// An object without an accessible interface gives an empty name, so that a comparison fails with a
// readable difference instead of a crash on a null pointer.
QString accessibleName(QObject *object)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(object);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// How far the picture strays towards the primary blue from the idle picture, summed over pixels.
int blueShift(const QImage &idle, const QImage &now)
{
    // Only a change of hue counts. A pixel going from (250, 250, 250) to (230, 240, 250) adds 20 +
    // 10 - 0 = 30, while an even darkening by 10 adds 10 + 10 - 20 = 0. Both pictures must have
    // the same size, since the idle one sets the bounds for reading the other.
    int shift = 0;
    for (int y = 0; y < idle.height(); ++y) {
        for (int x = 0; x < idle.width(); ++x) {
            const QColor a = idle.pixelColor(x, y);
            const QColor b = now.pixelColor(x, y);
            shift += (a.red() - b.red()) + (a.green() - b.green()) - 2 * (a.blue() - b.blue());
        }
    }
    return shift;
}

// WCAG 2.2's relative luminance and contrast ratio.
double luminance(const QColor &c)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// The order of the two colours does not matter, because the lighter one is always put on top.
// Black and white give 1.05 / 0.05 = 21, the largest ratio, and two equal colours give 1, the
// smallest.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the text drawn in a box of a picture: its commonest colour is taken for the
// background and the pixel that stands out most from it for the text, the core of a glyph.
double textContrast(const QImage &picture, const QRect &box)
{
    // The box is read in the picture's own pixels, both edges included, and has to lie inside the
    // picture. Counting colours first means that the contrast is worked out once for each colour
    // rather than once for each pixel.
    QHash<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x)
            ++counts[picture.pixel(x, y)];
    }
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    // A box of a single colour leaves this at 1, so text that was not drawn at all fails whatever
    // minimum the test asks. Antialiased edge pixels lie between text and background and so do not
    // win over the core of a glyph.
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrast(QColor(it.key()), QColor(background)));
    return best;
}

} // namespace

// The home screen in its window, drawn offscreen and checked as a person would look at it.
class TestMyHomePage : public QObject
{
    Q_OBJECT

private:
    // Borrowed: the state owns the dialog, so this is valid only from init() until cleanup()
    // resets the state.
    FakeFileOpenDialog *_dialog = nullptr;
    // Declared before the app, which is built on a reference to it, so that even without cleanup()
    // the app would be destroyed first.
    std::unique_ptr<MyHomePageState> _state;
    std::unique_ptr<MyApp> _app;
    MyHomePage *_window = nullptr;

    // Events sent here take the way of real input through Qt's widget window, which picks the
    // receiving widget by focus or position. Sending them to a widget would skip that choice.
    QWindow *window() const { return _window->windowHandle(); }
    AppBar *appBar() const { return _window->findChild<AppBar *>(); }
    LineInput *field() const { return _window->findChild<LineInput *>(); }
    QPushButton *button() const { return _window->findChild<QPushButton *>(); }
    QString fieldText() const { return field()->model().text(); }
    QRect inWindow(const QWidget *widget) const
    {
        // Maps through every parent in between, so the result can be used both as a place in
        // picture() and as a position for mouse and drag events.
        return QRect(widget->mapTo(_window, QPoint(0, 0)), widget->size());
    }
    QImage picture() const { return _window->grab().toImage(); }
    QImage buttonPicture() const { return button()->grab().toImage(); }

    // Drags these files from outside onto the window's centre; says whether it took them.
    bool dragOnto(const QList<QUrl> &urls, bool drop)
    {
        QMimeData data;
        data.setUrls(urls);
        return dragOnto(data, QPoint(_window->width() / 2, _window->height() / 2), drop);
    }

    // The answer comes from the enter event alone, not from the drop. Only an accept as a copy
    // counts, although a move is offered too, because after a move the source may remove its own
    // files. The drop is sent even when the enter was refused, which lets callers check that a
    // refused drop changes nothing.
    bool dragOnto(QMimeData &data, QPoint at, bool drop)
    {
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(window(), &enter);
        const bool taken = enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
        if (drop) {
            QDropEvent dropped(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                               Qt::NoModifier);
            QCoreApplication::sendEvent(window(), &dropped);
        } else {
            // Without a drop the drag has to be ended by a leave, or the window would still be in
            // the middle of a drag when the test goes on.
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(window(), &leave);
        }
        return taken;
    }

    // Whether the body shows the highlight of a drag that will be taken, near its corner.
    bool bodyHighlighted() const
    {
        // The idle body is 0xfafafa, whose blue minus red is 0, so a difference above 8 can only
        // come from a bluish tint. The pixel lies 10 px in from the bottom left, clear of the
        // window's very edge.
        const QImage shown = picture();
        const QColor inside = shown.pixelColor(10, shown.height() - 10);
        return inside.blue() - inside.red() > 8;
    }

    // A widget reports keyboard focus only while its window is active, so tests that type or check
    // hasFocus() call this first and stop if it fails.
    bool activate()
    {
        _window->activateWindow();
        return QTest::qWaitForWindowActive(_window, waitMs);
    }

private slots:
    void initTestCase()
    {
        // A dark system appearance does not reach the window.
        QPalette dark(QColor(0x30, 0x30, 0x30), QColor(0x20, 0x20, 0x20));
        // Red would give itself away: a control tinted with it would score negative in
        // blueShift(). Going from (250, 250, 250) to (250, 240, 240), for instance, adds 0 + 10 -
        // 20 = -10.
        dark.setColor(QPalette::Highlight, Qt::red);
        QApplication::setPalette(dark);
    }

    // Runs before each test and each data row, so no text, selection or open dialog carries over
    // from one to the next.
    void init()
    {
        auto dialog = std::make_unique<FakeFileOpenDialog>();
        // Taken before the move below, which leaves the local pointer null.
        _dialog = dialog.get();
        _state = std::make_unique<MyHomePageState>(std::move(dialog));
        _app = std::make_unique<MyApp>(*_state);
        _window = &_app->homePage();
        // Nothing here calls show(): the app must have shown the page by itself. Positions and
        // pictures are of use only once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(_window, waitMs));
        QVERIFY(appBar() && field() && button());
    }

    void cleanup()
    {
        // The app goes first, because it was built on a reference to the state.
        _app.reset();
        _state.reset();
    }

    void showsTitleHintAndButtonInTheLightBlueTheme()
    {
        QCOMPARE(_window->windowTitle(), QStringLiteral("Brenvo - pakbon"));
        QCOMPARE(_window->title(), QStringLiteral("Brenvo - pakbon"));
        QCOMPARE(appBar()->title(), QStringLiteral("Brenvo - pakbon"));
        QCOMPARE(field()->placeholderText(), QStringLiteral("De files"));
        QVERIFY2(fieldText().isEmpty(), "The field should start empty.");
        QCOMPARE(button()->text(), QStringLiteral("Kies de files"));
        QVERIFY2(button()->isFlat(), "The button should be a flat text button.");
        QVERIFY2(button()->font().capitalization() == QFont::MixedCase,
                 "The button label should read as written, not in capitals.");
        // The hint doubles as the field's accessible name, so a screen reader can name the field
        // even though no separate label stands beside it.
        QCOMPARE(accessibleName(field()), QStringLiteral("De files"));
        QCOMPARE(accessibleName(button()), QStringLiteral("Kies de files"));

        const QImage image = picture();
        const QRect bar = inWindow(appBar());
        // Sampled near the top right corner of the bar, away from the title's glyphs, so that the
        // plain background is what gets compared.
        QCOMPARE(image.pixelColor(bar.right() - 2, 2), blue500);
        QVERIFY2(appBar()->palette().color(QPalette::WindowText).lightness() > 230,
                 "The app bar title should be light on the blue bar.");
        QCOMPARE(image.pixelColor(2, image.height() - 2), QColor(0xfa, 0xfa, 0xfa));

        // Clipped to the picture, so that no pixel outside it is asked for.
        const QRect label = inWindow(button()) & image.rect();
        int bluePixels = 0;
        for (int y = label.top(); y <= label.bottom(); ++y) {
            for (int x = label.left(); x <= label.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The swatch scores 0xf3 - 0x21 = 210 and the grey body 0. The limit of 100
                // therefore counts the cores of the letters and their stronger edges, but no faint
                // tint behind them.
                bluePixels += c.blue() - c.red() > 100 ? 1 : 0;
            }
        }
        QVERIFY2(bluePixels > 20, "The button label should be drawn in the Blue swatch.");
    }

    // The app bar's title is read as text, and is no stop for the keyboard.
    void titleIsTextThatTakesNoFocus()
    {
        QAccessibleInterface *title = QAccessible::queryAccessibleInterface(appBar());
        QVERIFY(title);
        // The role and the missing focusable state belong together: a screen reader reads the
        // title as plain text, and Tab does not stop there.
        QCOMPARE(title->role(), QAccessible::StaticText);
        QCOMPARE(title->text(QAccessible::Name), QStringLiteral("Brenvo - pakbon"));
        QVERIFY2(!title->state().focusable, "The title should not take the focus.");
        QAccessibleTextInterface *text = title->textInterface();
        QVERIFY2(text, "The title should offer its text to assistive technology.");
        QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("Brenvo - pakbon"));
        int start = -1;
        int end = -1;
        // The title has 15 characters, at offsets 0 to 14, so 15 is the place just past its end. A
        // reader may ask there too, and has to get the last word rather than nothing.
        QCOMPARE(text->textAtOffset(15, QAccessible::WordBoundary, &start, &end),
                 QStringLiteral("pakbon"));
        // In screen coordinates, because that is what characterRect() answers in.
        const QRect bar(appBar()->mapToGlobal(QPoint(0, 0)), appBar()->size());
        QVERIFY2(bar.contains(text->characterRect(0)),
                 "The title's first letter should have its box in the bar.");
    }

    void everyTextMeetsItsContrast_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("least");

        // WCAG 2.2 AA: 4.5:1, or 3:1 for large text (the title is 20 px bold).
        QTest::newRow("title on the app bar") << "title" << 3.0;
        QTest::newRow("button label") << "button" << 4.5;
        QTest::newRow("hint in the empty field") << "hint" << 4.5;
        QTest::newRow("text in the field") << "text" << 4.5;
        QTest::newRow("selected text") << "selected" << 4.5;
        QTest::newRow("edit menu row") << "menu" << 4.5;
    }

    // Measured from the pixels, as a person sees them.
    void everyTextMeetsItsContrast()
    {
        QFETCH(QString, text);
        QFETCH(double, least);
        // The selected and menu rows depend on keyboard focus, which needs an active window.
        QVERIFY(activate());
        if (text == QLatin1String("title")) {
            QVERIFY2(appBar()->font().pixelSize() >= 19 && appBar()->font().bold(),
                     "The title should be large text: 18.67 px bold or more.");
        }
        // Takes the focus off the field, which has it in a new window, so that the hint and plain
        // text rows measure an unfocused field. The rows that need the focus there set it again.
        button()->setFocus();
        // The hint shows only while the field is empty, so its row has to go without text. The
        // other rows share one text, which also gives Select All something to apply to.
        if (text != QLatin1String("hint"))
            field()->model().setText(QStringLiteral("File: '/a/pakbon.xlsx'"));
        if (text == QLatin1String("selected")) {
            field()->setFocus();
            field()->selectAll();
        }

        QImage shown;
        QRect box;
        if (text == QLatin1String("menu")) {
            field()->setFocus();
            // The key goes to the window and reaches the field through the focus set just above.
            // The menu is looked up once, right after it, so it has to exist as a child of the
            // field by then; only its showing is waited for.
            QTest::keyClick(window(), Qt::Key_Menu);
            QMenu *menu = field()->findChild<QMenu *>();
            QVERIFY(QTest::qWaitFor([&] { return menu && menu->isVisible(); }, waitMs));
            shown = menu->grab().toImage();
            // Select All, which applies to the text; dimmed rows are exempt.
            QAction *selectAll = menu->actions().constLast();
            QVERIFY(selectAll->isEnabled());
            // Relative to the menu, which fits the picture taken of the menu alone. The boxes for
            // the other rows are relative to the window, as picture() is.
            box = menu->actionGeometry(selectAll);
        } else {
            shown = picture();
            // For the selected row the box joins the rectangles of characters 0 and 5 of "File:
            // '/a/...", so it covers just "File: ". That keeps it on the selection, where the
            // highlight is the commonest colour. Character rectangles are relative to the text
            // area, hence the two offsets that bring them into the window.
            if (text == QLatin1String("title"))
                box = inWindow(appBar());
            else if (text == QLatin1String("button"))
                box = inWindow(button());
            else if (text == QLatin1String("selected"))
                box = (field()->lineView().characterRectangle(0).toRect()
                       | field()->lineView().characterRectangle(5).toRect())
                          .translated(inWindow(field()).topLeft() + field()->textArea().topLeft());
            else
                box = field()->textArea().translated(inWindow(field()).topLeft());
        }
        const double ratio = textContrast(shown, box);
        // Logged for passing rows as well, which shows how much room a colour has left before it
        // is changed.
        qInfo("%s: %.2f:1", qPrintable(text), ratio);
        QVERIFY2(ratio >= least,
                 qPrintable(QStringLiteral("The %1 should stand out %2:1 at least, but does %3:1.")
                                .arg(text)
                                .arg(least)
                                .arg(ratio, 0, 'f', 2)));
    }

    void keepsTheFieldBesideTheButtonCentred_data()
    {
        QTest::addColumn<QSize>("size");
        // A default QSize is invalid, which stands for leaving the window at the size it opened
        // with.
        QTest::newRow("as opened") << QSize();
        QTest::newRow("smallest") << QSize(360, 160);
        QTest::newRow("large") << QSize(1400, 900);
    }

    void keepsTheFieldBesideTheButtonCentred()
    {
        QFETCH(QSize, size);
        if (size.isValid())
            _window->resize(size);
        QVERIFY2(
            QTest::qWaitFor([&] { return !size.isValid() || _window->size() == size; }, waitMs),
            "The page should take the size of the window.");

        const QRectF fieldRect = inWindow(field());
        const QRectF buttonRect = inWindow(button());
        // QRect::bottom() is the last row inside the rectangle, so the body starts one further
        // down: a bar of rows 0 to 55 gives 56.
        const qreal headerBottom = inWindow(appBar()).bottom() + 1;

        // The width is fixed, at the smallest window as well as at the largest; only the position
        // of the pair may change.
        QCOMPARE(fieldRect.width(), 200.0);
        QVERIFY2(fieldRect.right() <= buttonRect.left(),
                 "The field should stand left of the button.");
        QVERIFY(qAbs(fieldRect.center().y() - buttonRect.center().y()) <= 1);

        const QPointF pairCentre((fieldRect.left() + buttonRect.right() + 1) / 2,
                                 fieldRect.united(buttonRect).center().y());
        // The middle of what is left below the bar, not of the whole window. With a bar ending at
        // 56, a window of 360 by 160 has its body centre at (180, 108).
        const QPointF bodyCentre(_window->width() / 2.0, (headerBottom + _window->height()) / 2);
        // Horizontal and vertical distance are added, so the 2 px that are left for rounding are
        // shared between both directions.
        QVERIFY2((pairCentre - bodyCentre).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("The pair should be centred below the app bar, "
                                           "but its centre is at %1,%2 instead of %3,%4.")
                                .arg(pairCentre.x())
                                .arg(pairCentre.y())
                                .arg(bodyCentre.x())
                                .arg(bodyCentre.y())));
    }

    void worksFromTheKeyboard()
    {
        QVERIFY(activate());

        QVERIFY2(QTest::qWaitFor([&] { return field()->hasFocus(); }, waitMs),
                 "A new window should give its first control, the field, the keyboard focus.");
        // Typed at the window, not at the field, so the letters arrive only if the focus really is
        // where the line above found it.
        for (const char key : { 'g', 'e', 't', 'y', 'p', 't' })
            QTest::keyClick(window(), key);
        QCOMPARE(fieldText(), QStringLiteral("getypt"));

        QTest::keyClick(window(), Qt::Key_Tab);
        QVERIFY2(QTest::qWaitFor([&] { return button()->hasFocus(); }, waitMs),
                 "Tab should then reach the button.");
        QTest::keyClick(window(), Qt::Key_Space);
        // The request stays open until chosen is called. The second Space further on gets a dialog
        // only because the cancel in between has closed this one.
        QCOMPARE(_dialog->requests.size(), size_t(1));
        QVERIFY2(_dialog->requests.back().window == window(),
                 "The button should ask for a dialog of its own window.");

        _dialog->requests.back().chosen({});
        QVERIFY2(fieldText() == QLatin1String("getypt"), "A cancel should keep what was typed.");

        QTest::keyClick(window(), Qt::Key_Space);
        QCOMPARE(_dialog->requests.size(), size_t(2));
        // A selection replaces the typed text as a whole, where the cancel above left it alone.
        _dialog->requests.back().chosen({ QStringLiteral("/x/a.csv"), QStringLiteral("/x/b.ods") });
        QCOMPARE(fieldText(), QStringLiteral("File: '/x/a.csv', File: '/x/b.ods'"));
    }

    void buttonShowsHoverFocusAndPress()
    {
        QVERIFY(activate());
        // Taken before the mouse or the keyboard has touched the button. All three states are
        // measured against this one picture, which makes their numbers comparable.
        const QImage idle = buttonPicture();
        const QPoint centre = inWindow(button()).center();

        QTest::mouseMove(window(), centre);
        QVERIFY(QTest::qWaitFor([&] { return button()->underMouse(); }, waitMs));
        const int hover = blueShift(idle, buttonPicture());

        // The pointer has to be off the button before the focus is measured, or the hover tint
        // would be counted along with it.
        QTest::mouseMove(window(), QPoint(2, _window->height() - 2));
        QVERIFY(QTest::qWaitFor([&] { return !button()->underMouse(); }, waitMs));
        // Tab from the field gives the button its focus for a keyboard reason, which a plain
        // setFocus() on the button would not.
        field()->setFocus();
        QTest::keyClick(window(), Qt::Key_Tab);
        QVERIFY(QTest::qWaitFor([&] { return button()->hasFocus(); }, waitMs));
        const int focus = blueShift(idle, buttonPicture());

        QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, centre);
        const int press = blueShift(idle, buttonPicture());
        // Released before the checks, since a failing QVERIFY2 returns at once and would leave the
        // button held down. The release completes a click, and its request is simply left
        // unanswered.
        QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, centre);

        QVERIFY2(hover > 0, "Hovering should tint the button with the primary blue.");
        QVERIFY2(focus > hover, "Keyboard focus should show more strongly than hover.");
        QVERIFY2(press > focus, "A press should show more strongly than focus.");
    }

    void buttonPressActionChoosesOnce()
    {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button());
        QVERIFY(accessible && accessible->actionInterface());
        // Goes through the accessibility interface, as a screen reader does, without any mouse or
        // key event. The count below would show an action that clicks twice.
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // As QPushButton's, the action clicks once the button has shown itself pressed.
        QVERIFY2(QTest::qWaitFor([&] { return !button()->isDown(); }, waitMs),
                 "The button should come up after its press.");
        QCOMPARE(_dialog->requests.size(), size_t(1));
    }

    // As a QPushButton: the press action once, then the focus action. The tooltip, which names
    // the shortcut, is its description, and the shortcut is no key binding of its own as well,
    // which a screen reader would read out a second time.
    void buttonOffersAPushButtonsActions()
    {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button());
        QVERIFY(accessible && accessible->actionInterface());
        QAccessibleActionInterface *actions = accessible->actionInterface();
        QCOMPARE(accessible->role(), QAccessible::Button);
        // Compared as a whole list, so an extra action, a repeated one or another order fails too.
        QCOMPARE(actions->actionNames(),
                 (QStringList { QAccessibleActionInterface::pressAction(),
                                QAccessibleActionInterface::setFocusAction() }));
        QCOMPARE(accessible->text(QAccessible::Description),
                 QKeySequence(QKeySequence::Open).toString(QKeySequence::NativeText));
        for (const QString &action : actions->actionNames()) {
            QVERIFY2(actions->keyBindingsForAction(action).join(QString()).isEmpty(),
                     "The shortcut should be told once, in the description.");
        }
        QVERIFY2(accessible->state().focusable && !accessible->state().focused,
                 "The button should read as focusable, without the focus.");

        QAccessibleInterface *windowInterface = QAccessible::queryAccessibleInterface(_window);
        // Comparing pointers works because Qt keeps one interface for each object and hands out
        // the same one again.
        QVERIFY2(accessible->parent() == windowInterface
                     && windowInterface->indexOfChild(accessible) >= 0,
                 "The button should stand directly in the window.");
        // childAt() expects screen coordinates, so the centre is mapped out of the window first.
        const QPoint onScreen = _window->mapToGlobal(inWindow(button()).center());
        QVERIFY2(windowInterface->childAt(onScreen.x(), onScreen.y()) == accessible,
                 "The button should be found at its place on screen.");

        actions->doAction(QAccessibleActionInterface::setFocusAction());
        QVERIFY2(button()->hasFocus() && accessible->state().focused,
                 "The focus action should give the button the focus.");
        QVERIFY2(_dialog->requests.empty(), "The focus action should choose nothing.");
    }

    void openShortcutChoosesFromTheField()
    {
        QVERIFY(activate());
        field()->setFocus(Qt::MouseFocusReason);
        // Shows that the field is the one receiving keys, so the shortcut after it is pressed in
        // the middle of typing.
        QTest::keyClick(window(), 'a');

        QTest::keySequence(window(), QKeySequence::Open);
        QCOMPARE(_dialog->requests.size(), size_t(1));
        QVERIFY2(_dialog->requests.back().window == window(),
                 "The shortcut should ask for a dialog of its own window.");
        QVERIFY2(fieldText() == QLatin1String("a"), "The shortcut should type nothing.");

        const QString shortcut
            = QKeySequence(QKeySequence::Open).toString(QKeySequence::NativeText);
        QCOMPARE(button()->toolTip(), shortcut);
        // Sent by hand in place of hovering, which would have to wait for the tooltip delay.
        QHelpEvent hover(QEvent::ToolTip, button()->rect().center(),
                         button()->mapToGlobal(button()->rect().center()));
        QCoreApplication::sendEvent(button(), &hover);
        QVERIFY2(QTest::qWaitFor([] { return QToolTip::isVisible(); }, waitMs),
                 "Hovering the button should show its tooltip.");
        QCOMPARE(QToolTip::text(), shortcut);
        // The tooltip belongs to the whole application, not to this window, so it could otherwise
        // stay on into the next test.
        QToolTip::hideText();
    }

    void dropOfSpreadsheetsIsASelection()
    {
        QTemporaryDir folder;
        QList<QUrl> spreadsheets;
        // The names are out of alphabetical order and mix upper and lower case: the field has to
        // keep the order of the drag and take an extension in either case.
        for (const char *name : { "b.CSV", "a.xlsx", "notes.txt" }) {
            QFile file(folder.filePath(QString::fromUtf8(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            spreadsheets.append(QUrl::fromLocalFile(file.fileName()));
        }
        // A copy of all three, made before the text file is taken off, so one list differs from
        // the other by just the file that spoils it.
        const QList<QUrl> withText = spreadsheets;
        spreadsheets.removeLast();

        LogCapture log;
        QVERIFY2(!dragOnto(withText, true), "A drag holding a text file should be refused.");
        QVERIFY2(!bodyHighlighted(), "A refused drag should not light up the body.");
        QVERIFY2(fieldText().isEmpty() && log.messages.isEmpty(),
                 "A refused drop should change nothing.");

        QVERIFY2(dragOnto(spreadsheets, false),
                 "A drag of spreadsheets should be taken as a copy.");
        QVERIFY2(!bodyHighlighted(), "The highlight should go when the drag leaves.");

        // Spelled out here instead of calling dragOnto(), because the highlight has to be looked
        // at between the enter and the drop.
        QMimeData data;
        data.setUrls(spreadsheets);
        const QPoint centre(_window->width() / 2, _window->height() / 2);
        QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window(), &enter);
        QVERIFY2(bodyHighlighted(), "A drag that will be taken should light up the body.");
        QDropEvent dropped(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window(), &dropped);

        // Both paths go in with one call of arg(), which replaces in a single pass, so a "%1"
        // inside a path would stay as it is.
        const QString expected = QStringLiteral("File: '%1', File: '%2'")
                                     .arg(QDir::toNativeSeparators(folder.filePath("b.CSV")),
                                          QDir::toNativeSeparators(folder.filePath("a.xlsx")));
        QCOMPARE(fieldText(), expected);
        // Comparing the whole list also proves that the drop was logged once, and that the refused
        // drag and the one that left logged nothing.
        QCOMPARE(log.texts(QtDebugMsg),
                 QStringList { QLatin1Char('[') + expected + QLatin1Char(']') });
        QVERIFY2(!bodyHighlighted(), "The highlight should go after the drop.");
    }

    void dropIsReadFromTheDragsOwnBytes()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("n\ufffe.csv"));
        // The temporary QFile creates the empty file and closes it at the end of the statement;
        // the file stays until the folder goes.
        QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        // What a file manager may send, and what Qt's own list of URLs would lose: a comment
        // line, the host spelled out, and a noncharacter.
        QMimeData data;
        data.setData(QStringLiteral("text/uri-list"),
                     "# from a file manager\r\nfile://localhost"
                         + QUrl::toPercentEncoding(QDir::fromNativeSeparators(path), "/") + "\r\n");
        const QPoint centre(_window->width() / 2, _window->height() / 2);
        QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window(), &enter);
        QVERIFY2(enter.isAccepted(), "The drag should be taken.");
        LogCapture log;
        QDropEvent dropped(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window(), &dropped);

        const QString form = QStringLiteral("File: '%1'").arg(QDir::toNativeSeparators(path));
        QCOMPARE(fieldText(), form);
        QCOMPARE(log.texts(QtDebugMsg), QStringList { QLatin1Char('[') + form + QLatin1Char(']') });
    }

    void noSecondSelectionWhileTheDialogIsOpen_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("button") << "button";
        QTest::newRow("shortcut from the field") << "shortcut";
        QTest::newRow("drop") << "drop";
    }

    // Where the window keeps its keys while a dialog is open (Qt's dialog on Wayland), neither
    // they nor the button nor a drop may start a second selection.
    void noSecondSelectionWhileTheDialogIsOpen()
    {
        QFETCH(QString, way);
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("pakbon één.xlsx")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QList<QUrl> drop { QUrl::fromLocalFile(file.fileName()) };
        QVERIFY(activate());
        field()->setFocus(Qt::MouseFocusReason);
        // Only a drop has an answer to give. The other two ways return true, so for them the
        // checks rest on the number of requests.
        const auto attempt = [&] {
            if (way == QLatin1String("button"))
                QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier,
                                  inWindow(button()).center());
            else if (way == QLatin1String("shortcut"))
                QTest::keySequence(window(), QKeySequence::Open);
            else
                return dragOnto(drop, true);
            return true;
        };

        // Opens the first dialog straight through the state, so that all three ways meet the same
        // open dialog.
        _state->ON_SelectSpreadsheet(window());
        LogCapture log;
        const bool taken = attempt();
        QVERIFY2(_dialog->requests.size() == 1 && !(way == QLatin1String("drop") && taken),
                 "Nothing should start a second selection while the dialog is open.");
        QVERIFY2(fieldText().isEmpty() && log.messages.isEmpty(),
                 "Nothing should change while the dialog is open.");

        // The cancel closes the dialog without changing anything, so whatever follows comes from
        // the second attempt alone.
        _dialog->requests.front().chosen({});
        QVERIFY2(attempt(), "Once the dialog is closed, a drop should be taken again.");
        if (way == QLatin1String("drop")) {
            QCOMPARE(fieldText(),
                     QStringLiteral("File: '%1'").arg(QDir::toNativeSeparators(file.fileName())));
        } else {
            QVERIFY2(_dialog->requests.size() == 2,
                     "Once the dialog is closed, the same way should open the next one.");
        }
    }

    // As QLineEdit: dragged text goes into the field where it is dropped, as an edit to undo.
    void dropOfTextGoesIntoTheField()
    {
        QVERIFY(activate());
        _state->controller().setText(QStringLiteral("een twee"));
        QMimeData data;
        data.setText(QStringLiteral("drie "));
        // One pixel inside the field's left edge, before the first letter. "drie " therefore lands
        // at position 0 and makes "drie een twee" out of "een twee".
        const QPoint fieldStart = inWindow(field()).topLeft() + QPoint(1, field()->height() / 2);

        // The drop is sent here as well. Had the button let it through, the text compared further
        // down would hold "drie " twice.
        QVERIFY2(!dragOnto(data, inWindow(button()).center(), true),
                 "Text dragged over the button should be refused.");
        QVERIFY2(dragOnto(data, fieldStart, true),
                 "Text dragged over the field should be taken as a copy.");
        QCOMPARE(fieldText(), QStringLiteral("drie een twee"));
        // The whole drop has to be a single step, since one undo must bring back the text from
        // before it.
        QTest::keySequence(window(), QKeySequence(QKeySequence::Undo));
        QVERIFY2(fieldText() == QLatin1String("een twee"), "Undo should take the drop back.");
    }

    void holdsEveryEntryOfALargeSelection()
    {
        QStringList paths;
        // Numbers are padded to five digits, so 42 becomes 00042 and the last is 09999. Each entry
        // takes 67 characters, which with the separators makes a line of 689,998.
        for (int i = 0; i < 10000; ++i)
            paths.append(QStringLiteral("/home/gebruiker/Documenten/pakbonnen/2026/pakbon-%1.xlsx")
                             .arg(i, 5, 10, QLatin1Char('0')));
        LogCapture log; // keeps the long message off the test's output
        _state->ON_SelectSpreadsheet(window());
        _dialog->requests.back().chosen(paths);

        // What the field shows at its end, once there.
        field()->setFocus();
        QTest::keyClick(field(), Qt::Key_End);
        // The stretch is the range of the text that is laid out. It has to reach the very end and
        // start early enough to hold the last 18 characters, the final file name with its closing
        // quote.
        const StretchLayout &shown = field()->lineView().stretch();
        const QString last = QStringLiteral("pakbon-09999.xlsx'");
        QVERIFY2(fieldText().endsWith(last) && shown.end() == fieldText().size()
                     && shown.start() <= fieldText().size() - last.size(),
                 "The field should show the last of 10,000 entries at its end.");
    }
};

// Makes a QApplication, which the widgets need. The include after it brings in the meta-object
// code of a class that is declared in a source file.
QTEST_MAIN(TestMyHomePage)
#include "tst_myhomepage.moc"
