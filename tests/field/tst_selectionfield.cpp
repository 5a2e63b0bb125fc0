#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <lineinput.h>
#include <statewait.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Brenvo_FieldPlugin)

// The Material field around LineInput: where it takes clicks, and its edit menu.
class TestSelectionField : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow *_window = nullptr;
    QQuickItem *_field = nullptr;
    LineInput *_input = nullptr;

    // The menu is made when first asked for.
    QObject *menu() const { return _window->findChild<QObject *>(QStringLiteral("editMenu")); }
    bool menuOpen() const { return menu() && menu()->property("opened").toBool(); }

    // The menu's entries that have a text, in their order.
    QList<QQuickItem *> menuItems() const
    {
        QList<QQuickItem *> items;
        QObject *sheet = menu();
        for (int i = 0; sheet && i < sheet->property("count").toInt(); ++i) {
            QQuickItem *item = nullptr;
            QMetaObject::invokeMethod(sheet, "itemAt", Q_RETURN_ARG(QQuickItem *, item),
                                      Q_ARG(int, i));
            if (item && !item->property("text").toString().isEmpty())
                items.append(item);
        }
        return items;
    }

    QQuickItem *menuItem(const QString &text) const
    {
        for (QQuickItem *item : menuItems()) {
            if (item->property("text").toString() == text)
                return item;
        }
        return nullptr;
    }

    QPoint inField(qreal x, qreal y) const { return _field->mapToScene(QPointF(x, y)).toPoint(); }

private slots:
    void init()
    {
        _engine = std::make_unique<QQmlApplicationEngine>();
        _engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        _engine->loadData(R"(
            import QtQuick
            import QtQuick.Controls.Material
            import Brenvo.Field
            ApplicationWindow {
                width: 400; height: 500; visible: true
                Button { objectName: "other"; text: "Elders" }
                SelectionField { objectName: "field"; x: 20; y: 60; width: 200 }
            })");
        QVERIFY(!_engine->rootObjects().isEmpty());
        _window = qobject_cast<QQuickWindow *>(_engine->rootObjects().constFirst());
        QVERIFY(QTest::qWaitForWindowExposed(_window, waitMs));
        _field = _window->findChild<QQuickItem *>(QStringLiteral("field"));
        _input = _window->findChild<LineInput *>();
        QVERIFY(_field && _input);
        QVERIFY2(!menu(), "The edit menu should not be made before it is asked for.");
        _input->setText(QStringLiteral("een twee"));
    }

    void cleanup() { _engine.reset(); }

    void clicksAnywhereInTheBoxFocusTheField_data()
    {
        QTest::addColumn<qreal>("y");
        QTest::newRow("top edge") << 1.0;
        QTest::newRow("text line") << 18.0;
        QTest::newRow("just above the underline") << 32.0;
    }

    void clicksAnywhereInTheBoxFocusTheField()
    {
        QFETCH(qreal, y);
        _window->findChild<QQuickItem *>(QStringLiteral("other"))->forceActiveFocus();

        QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, inField(1, y));
        QVERIFY2(_input->hasActiveFocus(), "A click in the field's box should focus the field.");
        QCOMPARE(_input->cursorPosition(), 0);
    }

    void underlineShowsTheFocusWhereverThePointerIs_data()
    {
        QTest::addColumn<bool>("byClick");
        QTest::newRow("after a click") << true;
        QTest::newRow("after Tab") << false;
    }

    // As Material's TextField: 2 px in the accent colour while the field has the focus.
    void underlineShowsTheFocusWhereverThePointerIs()
    {
        QFETCH(bool, byClick);
        auto *other = _window->findChild<QQuickItem *>(QStringLiteral("other"));
        other->forceActiveFocus();
        if (byClick)
            QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, inField(30, 18));
        else
            QTest::keyClick(_window, Qt::Key_Tab);
        QVERIFY(_input->hasActiveFocus());
        QTest::mouseMove(_window, QPoint(380, 480));

        const auto *underline = _field->findChild<QQuickItem *>(QStringLiteral("underline"));
        QVERIFY(underline);
        QVERIFY2(
            QTest::qWaitFor(
                [&] { return underline->height() == 2 && underline->width() == _field->width(); },
                waitMs),
            "The focused field's underline should stay 2 px across the whole width.");
    }

    void rightClickOpensTheEditMenu()
    {
        QTest::mouseClick(_window, Qt::RightButton, Qt::NoModifier, inField(30, 18));
        QVERIFY2(QTest::qWaitFor([&] { return menuOpen(); }, waitMs),
                 "A right-click should open the edit menu.");

        QStringList texts;
        for (const QQuickItem *item : menuItems())
            texts.append(item->property("text").toString());
        // QLineEdit's standard menu, mnemonics included.
        QCOMPARE(
            texts,
            (QStringList { "&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All" }));
        QCOMPARE(menuItem("&Undo")->property("shortcut").toString(),
                 QKeySequence(QKeySequence::Undo).toString(QKeySequence::NativeText));
        QCOMPARE(menuItem("Select All")->property("shortcut").toString(),
                 QKeySequence(QKeySequence::SelectAll).toString(QKeySequence::NativeText));
        QVERIFY2(menuItem("Delete")->property("shortcut").toString().isEmpty(),
                 "As in QLineEdit, Delete should show no key.");
        QVERIFY2(menuItem("&Undo")->height() <= 32,
                 "The rows should be as compact as a desktop menu's.");
        QVERIFY2(menuItem("&Undo")->mapToScene(QPointF(0, 0)).y() >= inField(30, 18).y(),
                 "The menu should open at the click, below it, not moved up over the field.");
    }

    // As QMenu: nothing is current in a fresh menu, so Up goes round to the last row.
    void upOnAFreshMenuReachesSelectAll()
    {
        QTest::mouseClick(_window, Qt::RightButton, Qt::NoModifier, inField(30, 18));
        QVERIFY(QTest::qWaitFor([&] { return menuOpen(); }, waitMs));
        QTest::keyClick(_window, Qt::Key_Up);
        QTest::keyClick(_window, Qt::Key_Return);
        QVERIFY2(QTest::qWaitFor([&] { return !menuOpen(); }, waitMs),
                 "Enter should close the menu.");
        QVERIFY2(_input->selectedText() == QLatin1String("een twee"),
                 "Up, then Enter on a fresh menu should run Select All.");
    }

    // The row the menu holds as current, if any.
    QQuickItem *currentMenuItem() const
    {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(menu(), "itemAt", Q_RETURN_ARG(QQuickItem *, item),
                                  Q_ARG(int, menu()->property("currentIndex").toInt()));
        return item;
    }

    void openMenuByKey(bool selected)
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("plak"));
        _input->forceActiveFocus();
        _input->setCursorPosition(0);
        if (selected)
            _input->selectAll();
        QTest::keyClick(_window, Qt::Key_Menu);
        QVERIFY(QTest::qWaitFor([&] { return menuOpen(); }, waitMs));
    }

    void arrowsAndEnterPassOverRowsThatDoNotApply_data()
    {
        QTest::addColumn<QList<Qt::Key>>("keys");
        QTest::addColumn<QString>("current");

        // Of a new text with nothing selected, only Paste and Select All apply.
        QTest::newRow("Down") << QList<Qt::Key> { Qt::Key_Down } << "&Paste";
        QTest::newRow("Up") << QList<Qt::Key> { Qt::Key_Up } << "Select All";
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
            QTest::keyClick(_window, key);
        QVERIFY2(menuOpen(), "Moving between rows should leave the menu open.");
        QVERIFY2(currentMenuItem() && currentMenuItem() == menuItem(current),
                 qPrintable("\"" + current + "\" should be the current row."));
        QCOMPARE(_input->text(), QStringLiteral("een twee"));
    }

    void mnemonicChoosesItsRow_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<char>("letter");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("closes");

        QTest::newRow("t cuts") << true << 't' << "" << true;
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
        QTest::keyClick(_window, Qt::Key_Down);
        QVERIFY(currentMenuItem());

        QTest::keyClick(_window, letter);
        QCOMPARE(_input->text(), text);
        if (closes) {
            QVERIFY2(QTest::qWaitFor([&] { return !menuOpen(); }, waitMs),
                     "The chosen row should close the menu.");
            QVERIFY2(!selected || QGuiApplication::clipboard()->text() == QLatin1String("een twee"),
                     "Cut should put the text on the clipboard.");
        } else {
            QVERIFY2(menuOpen() && !currentMenuItem(),
                     "The menu should stay open, with no row current.");
        }
    }

    void menuOffersWhatApplies_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QStringList>("enabled");

        QTest::newRow("a new text, nothing selected")
            << false << false << QStringList { "&Paste", "Select All" };
        QTest::newRow("all selected")
            << true << false << QStringList { "Cu&t", "&Copy", "&Paste", "Delete" };
        QTest::newRow("after typing")
            << false << true << QStringList { "&Undo", "&Paste", "Select All" };
    }

    void menuOffersWhatApplies()
    {
        QFETCH(bool, selected);
        QFETCH(bool, typed);
        QFETCH(QStringList, enabled);
        QGuiApplication::clipboard()->setText(QStringLiteral("plak"));
        _input->forceActiveFocus();
        if (typed)
            QTest::keyClick(_window, Qt::Key_X);
        if (selected)
            _input->selectAll();

        QTest::keyClick(_window, Qt::Key_Menu);
        QVERIFY2(QTest::qWaitFor([&] { return menuOpen(); }, waitMs),
                 "The menu key should open the edit menu.");
        QStringList actual;
        for (const QQuickItem *item : menuItems()) {
            if (item->property("available").toBool())
                actual.append(item->property("text").toString());
        }
        QCOMPARE(actual, enabled);
    }

    void menuItemDoesItsEdit()
    {
        QTest::mouseClick(_window, Qt::RightButton, Qt::NoModifier, inField(30, 18));
        QVERIFY(QTest::qWaitFor([&] { return menuOpen(); }, waitMs));
        QQuickItem *selectAll = menuItem("Select All");
        QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier,
                          selectAll->mapToScene(QPointF(20, selectAll->height() / 2)).toPoint());
        QVERIFY2(QTest::qWaitFor([&] { return !menuOpen(); }, waitMs),
                 "Picking an item should close the menu.");
        QCOMPARE(_input->selectedText(), QStringLiteral("een twee"));
        QVERIFY2(QTest::qWaitFor([&] { return _input->hasActiveFocus(); }, waitMs),
                 "The field should have the focus back.");
    }
};

QTEST_MAIN(TestSelectionField)
#include "tst_selectionfield.moc"
