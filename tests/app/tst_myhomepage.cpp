#include "fakefileopendialog.h"
#include "logcapture.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeySequence>
#include <QMimeData>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <myapploader.h>
#include <myhomepagestate.h>
#include <statewait.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Brenvo_PakbonPlugin)

namespace {

const QColor blue500(0x21, 0x96, 0xf3);

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QString accessibleName(QQuickItem *item)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(item);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// How far the picture strays towards the primary blue from the idle picture, summed over pixels.
int blueShift(const QImage &idle, const QImage &now)
{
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

} // namespace

// The home screen in its window, drawn offscreen and checked as a person would look at it.
class TestMyHomePage : public QObject
{
    Q_OBJECT

private:
    FakeFileOpenDialog *_dialog = nullptr;
    std::unique_ptr<MyHomePageState> _state;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow *_window = nullptr;

    QQuickItem *item(const char *objectName) const
    {
        return _window->findChild<QQuickItem *>(QLatin1String(objectName));
    }
    QQuickItem *field() const { return item("selectionField"); }
    QQuickItem *button() const { return item("chooseButton"); }
    QString fieldText() const { return field()->property("text").toString(); }
    QImage buttonPicture() const
    {
        return _window->grabWindow().copy(sceneRect(button()).toRect());
    }

    // The light background as this Qt's Material style draws it (#FAFAFA on Qt 6.4, #FFFBFE
    // on 6.8): the program chooses the light theme, the style its colour.
    QColor lightMaterialBackground() const
    {
        QQmlComponent component(_engine.get());
        component.setData("import QtQuick\nimport QtQuick.Controls.Material\n"
                          "Item { Material.theme: Material.Light\n"
                          "    readonly property color background: Material.backgroundColor }",
                          QUrl());
        const std::unique_ptr<QObject> probe(component.create());
        return probe ? probe->property("background").value<QColor>() : QColor();
    }

    // Drags these files from outside onto the window's centre; says whether it took them.
    bool dragOnto(const QList<QUrl> &urls, bool drop)
    {
        QMimeData data;
        data.setUrls(urls);
        return dragOnto(data, QPoint(_window->width() / 2, _window->height() / 2), drop);
    }

    bool dragOnto(QMimeData &data, QPoint at, bool drop)
    {
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(_window, &enter);
        const bool taken = enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
        if (drop) {
            QDropEvent dropped(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                               Qt::NoModifier);
            QCoreApplication::sendEvent(_window, &dropped);
        } else {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(_window, &leave);
        }
        return taken;
    }

private slots:
    void initTestCase()
    {
        // Neither a dark system appearance nor a theme from the environment reaches the window.
        qputenv("QT_QUICK_CONTROLS_MATERIAL_THEME", "Dark");
        qputenv("QT_QUICK_CONTROLS_MATERIAL_PRIMARY", "Red");
        qputenv("QT_QUICK_CONTROLS_MATERIAL_ACCENT", "Red");
        // The offscreen platform has no pointer to hover with, and turns hover effects off.
        qputenv("QT_QUICK_CONTROLS_HOVER_ENABLED", "1");
    }

    void init()
    {
        auto dialog = std::make_unique<FakeFileOpenDialog>();
        _dialog = dialog.get();
        _state = std::make_unique<MyHomePageState>(std::move(dialog));
        _engine = std::make_unique<QQmlApplicationEngine>();
        QVERIFY2(loadMyApp(*_engine, *_state), "The window should load.");
        _window = qobject_cast<QQuickWindow *>(_engine->rootObjects().constFirst());
        QVERIFY(_window);
        QVERIFY(QTest::qWaitForWindowExposed(_window, waitMs));
        QVERIFY(field() && button());
    }

    void cleanup()
    {
        _engine.reset();
        _state.reset();
    }

    void showsTitleHintAndButtonInTheLightBlueTheme()
    {
        QCOMPARE(_window->title(), QStringLiteral("Brenvo - pakbon"));
        QCOMPARE(item("appBarTitle")->property("text").toString(),
                 QStringLiteral("Brenvo - pakbon"));
        QCOMPARE(field()->property("placeholderText").toString(), QStringLiteral("De files"));
        QVERIFY2(fieldText().isEmpty(), "The field should start empty.");
        QCOMPARE(button()->property("text").toString(), QStringLiteral("Kies de files"));
        QVERIFY2(button()->property("font").value<QFont>().capitalization() == QFont::MixedCase,
                 "The button label should read as written, not in capitals.");
        QCOMPARE(accessibleName(item("selectionInput")), QStringLiteral("De files"));
        QCOMPARE(accessibleName(button()), QStringLiteral("Kies de files"));

        const QImage image = _window->grabWindow();
        const QRectF appBar = sceneRect(item("appBarTitle"));
        QCOMPARE(image.pixelColor(int(appBar.right()) - 2, 2), blue500);
        QVERIFY2(item("appBarTitle")->property("color").value<QColor>().lightness() > 230,
                 "The app bar title should be light on the blue bar.");
        QCOMPARE(image.pixelColor(2, image.height() - 2), lightMaterialBackground());

        const QRect label = sceneRect(button()).toRect() & image.rect();
        int bluePixels = 0;
        for (int y = label.top(); y <= label.bottom(); ++y) {
            for (int x = label.left(); x <= label.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                bluePixels += c.blue() - c.red() > 100 && c.blue() > 200 ? 1 : 0;
            }
        }
        QVERIFY2(bluePixels > 20, "The button label should be drawn in the primary blue.");
    }

    void keepsTheFieldBesideTheButtonCentred_data()
    {
        QTest::addColumn<QSize>("size");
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
            QTest::qWaitFor(
                [&] { return _window->contentItem()->size().toSize() == _window->size(); }, waitMs),
            "The page should take the size of the window.");

        const QRectF fieldRect = sceneRect(field());
        const QRectF buttonRect = sceneRect(button());
        const qreal headerBottom = sceneRect(item("appBarTitle")).bottom();

        QCOMPARE(fieldRect.width(), 200.0);
        QVERIFY2(fieldRect.right() <= buttonRect.left(),
                 "The field should stand left of the button.");
        QVERIFY(qAbs(fieldRect.center().y() - buttonRect.center().y()) <= 1);

        const QPointF pairCentre((fieldRect.left() + buttonRect.right()) / 2,
                                 fieldRect.united(buttonRect).center().y());
        const QPointF bodyCentre(_window->width() / 2.0, (headerBottom + _window->height()) / 2);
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
        _window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(_window, waitMs));

        QVERIFY2(QTest::qWaitFor([&] { return field()->hasActiveFocus(); }, waitMs),
                 "A new window should give its first control, the field, the keyboard focus.");
        for (const char key : { 'g', 'e', 't', 'y', 'p', 't' })
            QTest::keyClick(_window, key);
        QCOMPARE(fieldText(), QStringLiteral("getypt"));

        QTest::keyClick(_window, Qt::Key_Tab);
        QVERIFY2(QTest::qWaitFor([&] { return button()->hasActiveFocus(); }, waitMs),
                 "Tab should then reach the button.");
        QTest::keyClick(_window, Qt::Key_Space);
        QCOMPARE(_dialog->requests.size(), size_t(1));
        QVERIFY2(_dialog->requests.back().window == _window,
                 "The button should ask for a dialog of its own window.");

        _dialog->requests.back().chosen({});
        QVERIFY2(fieldText() == QLatin1String("getypt"), "A cancel should keep what was typed.");

        QTest::keyClick(_window, Qt::Key_Space);
        QCOMPARE(_dialog->requests.size(), size_t(2));
        _dialog->requests.back().chosen({ QStringLiteral("/x/a.csv"), QStringLiteral("/x/b.ods") });
        QCOMPARE(fieldText(), QStringLiteral("File: '/x/a.csv', File: '/x/b.ods'"));
    }

    void buttonShowsHoverFocusAndPress()
    {
        _window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(_window, waitMs));
        const QImage idle = buttonPicture();
        const QPoint centre = sceneRect(button()).center().toPoint();

        QTest::mouseMove(_window, centre);
        QVERIFY(QTest::qWaitFor([&] { return button()->property("hovered").toBool(); }, waitMs));
        const int hover = blueShift(idle, buttonPicture());

        QTest::mouseMove(_window, QPoint(2, _window->height() - 2));
        QVERIFY(QTest::qWaitFor([&] { return !button()->property("hovered").toBool(); }, waitMs));
        button()->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(
            QTest::qWaitFor([&] { return button()->property("visualFocus").toBool(); }, waitMs));
        const int focus = blueShift(idle, buttonPicture());

        QTest::mousePress(_window, Qt::LeftButton, Qt::NoModifier, centre);
        const int press = blueShift(idle, buttonPicture());
        QTest::mouseRelease(_window, Qt::LeftButton, Qt::NoModifier, centre);

        QVERIFY2(hover > 0, "Hovering should tint the button with the primary blue.");
        QVERIFY2(focus > hover, "Keyboard focus should show more strongly than hover.");
        QVERIFY2(press > focus, "A press should show more strongly than focus.");
    }

    void buttonPressActionChoosesOnce()
    {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button());
        QVERIFY(accessible && accessible->actionInterface());
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(_dialog->requests.size(), size_t(1));
    }

    // As a QPushButton with its shortcut: the press action once, with the shortcut as its key
    // binding, then the focus action; the shortcut is no description.
    void buttonOffersAPushButtonsActions()
    {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button());
        QVERIFY(accessible && accessible->actionInterface());
        QAccessibleActionInterface *actions = accessible->actionInterface();
        QCOMPARE(accessible->role(), QAccessible::Button);
        QCOMPARE(actions->actionNames(),
                 (QStringList { QAccessibleActionInterface::pressAction(),
                                QAccessibleActionInterface::setFocusAction() }));
        QCOMPARE(actions->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
                 QStringList { QKeySequence(QKeySequence::Open).toString() });
        QVERIFY2(
            actions->keyBindingsForAction(QAccessibleActionInterface::setFocusAction()).isEmpty(),
            "Only the press action should carry the shortcut.");
        QVERIFY2(accessible->text(QAccessible::Description).isEmpty(),
                 "The button should have no description, as QPushButton has none.");
        QVERIFY2(accessible->state().focusable && !accessible->state().focused,
                 "The button should read as focusable, without the focus.");

        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(_window);
        QVERIFY2(accessible->parent() == window && window->indexOfChild(accessible) >= 0,
                 "The button should stand directly in the window.");
        const QPoint onScreen = _window->mapToGlobal(sceneRect(button()).center().toPoint());
        QVERIFY2(window->childAt(onScreen.x(), onScreen.y()) == accessible,
                 "The button should be found at its place on screen.");

        actions->doAction(QAccessibleActionInterface::setFocusAction());
        QVERIFY2(button()->hasActiveFocus() && accessible->state().focused,
                 "The focus action should give the button the focus.");
        QVERIFY2(_dialog->requests.empty(), "The focus action should choose nothing.");
    }

    void openShortcutChoosesFromTheField()
    {
        _window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(_window, waitMs));
        item("selectionInput")->forceActiveFocus(Qt::MouseFocusReason);
        QTest::keyClick(_window, 'a');

        QTest::keySequence(_window, QKeySequence::Open);
        QCOMPARE(_dialog->requests.size(), size_t(1));
        QVERIFY2(_dialog->requests.back().window == _window,
                 "The shortcut should ask for a dialog of its own window.");
        QVERIFY2(fieldText() == QLatin1String("a"), "The shortcut should type nothing.");
        QObject *toolTip = nullptr;
        for (QObject *child : button()->children())
            toolTip = child->inherits("QQuickToolTipAttached") ? child : toolTip;
        QVERIFY2(toolTip, "The button should have a tooltip.");
        QCOMPARE(toolTip->property("text").toString(),
                 QKeySequence(QKeySequence::Open).toString(QKeySequence::NativeText));
    }

    void dropOfSpreadsheetsIsASelection()
    {
        QTemporaryDir folder;
        QList<QUrl> spreadsheets;
        for (const char *name : { "b.CSV", "a.xlsx", "notes.txt" }) {
            QFile file(folder.filePath(QString::fromUtf8(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            spreadsheets.append(QUrl::fromLocalFile(file.fileName()));
        }
        const QList<QUrl> withText = spreadsheets;
        spreadsheets.removeLast();
        QQuickItem *highlight = item("dropHighlight");
        QVERIFY(highlight);

        LogCapture log;
        QVERIFY2(!dragOnto(withText, true), "A drag holding a text file should be refused.");
        QVERIFY2(!highlight->isVisible(), "A refused drag should not light up the body.");
        QVERIFY2(fieldText().isEmpty() && log.messages.isEmpty(),
                 "A refused drop should change nothing.");

        QVERIFY2(dragOnto(spreadsheets, false),
                 "A drag of spreadsheets should be taken as a copy.");
        QVERIFY2(!highlight->isVisible(), "The highlight should go when the drag leaves.");

        QMimeData data;
        data.setUrls(spreadsheets);
        const QPoint centre(_window->width() / 2, _window->height() / 2);
        QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(_window, &enter);
        QVERIFY2(highlight->isVisible(), "A drag that will be taken should light up the body.");
        QDropEvent dropped(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(_window, &dropped);

        const QString expected = QStringLiteral("File: '%1', File: '%2'")
                                     .arg(QDir::toNativeSeparators(folder.filePath("b.CSV")),
                                          QDir::toNativeSeparators(folder.filePath("a.xlsx")));
        QCOMPARE(fieldText(), expected);
        QCOMPARE(log.texts(QtDebugMsg),
                 QStringList { QLatin1Char('[') + expected + QLatin1Char(']') });
        QVERIFY2(!highlight->isVisible(), "The highlight should go after the drop.");
    }

    void dropIsReadFromTheDragsOwnBytes()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("n\ufffe.csv"));
        QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        // What a file manager may send, and what Qt's own list of URLs would lose: a comment
        // line, the host spelled out, and a noncharacter.
        QMimeData data;
        data.setData(QStringLiteral("text/uri-list"),
                     "# from a file manager\r\nfile://localhost"
                         + QUrl::toPercentEncoding(QDir::fromNativeSeparators(path), "/") + "\r\n");
        const QPoint centre(_window->width() / 2, _window->height() / 2);
        QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(_window, &enter);
        QVERIFY2(enter.isAccepted(), "The drag should be taken.");
        LogCapture log;
        QDropEvent dropped(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(_window, &dropped);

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
        _window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(_window, waitMs));
        item("selectionInput")->forceActiveFocus(Qt::MouseFocusReason);
        const auto attempt = [&] {
            if (way == QLatin1String("button"))
                QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier,
                                  sceneRect(button()).center().toPoint());
            else if (way == QLatin1String("shortcut"))
                QTest::keySequence(_window, QKeySequence::Open);
            else
                return dragOnto(drop, true);
            return true;
        };

        _state->ON_SelectSpreadsheet(_window);
        LogCapture log;
        const bool taken = attempt();
        QVERIFY2(_dialog->requests.size() == 1 && !(way == QLatin1String("drop") && taken),
                 "Nothing should start a second selection while the dialog is open.");
        QVERIFY2(fieldText().isEmpty() && log.messages.isEmpty(),
                 "Nothing should change while the dialog is open.");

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
        _window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(_window, waitMs));
        _state->controller()->setProperty("text", QStringLiteral("een twee"));
        QMimeData data;
        data.setText(QStringLiteral("drie "));
        const QPoint fieldStart = sceneRect(field()).topLeft().toPoint() + QPoint(1, 20);

        QVERIFY2(!dragOnto(data, sceneRect(button()).center().toPoint(), true),
                 "Text dragged over the button should be refused.");
        QVERIFY2(dragOnto(data, fieldStart, true),
                 "Text dragged over the field should be taken as a copy.");
        QCOMPARE(fieldText(), QStringLiteral("drie een twee"));
        QTest::keySequence(_window, QKeySequence(QKeySequence::Undo));
        QVERIFY2(fieldText() == QLatin1String("een twee"), "Undo should take the drop back.");
    }

    void holdsEveryEntryOfALargeSelection()
    {
        QStringList paths;
        for (int i = 0; i < 10000; ++i)
            paths.append(QStringLiteral("/home/gebruiker/Documenten/pakbonnen/2026/pakbon-%1.xlsx")
                             .arg(i, 5, 10, QLatin1Char('0')));
        LogCapture log; // keeps the long message off the test's output
        _state->ON_SelectSpreadsheet(_window);
        _dialog->requests.back().chosen(paths);

        QCOMPARE(fieldText().size(), _state->controller()->text().size());
        QVERIFY2(fieldText().endsWith(QLatin1String("pakbon-09999.xlsx'")),
                 "The field should hold the last of 10,000 entries too.");
    }
};

QTEST_MAIN(TestMyHomePage)
#include "tst_myhomepage.moc"
