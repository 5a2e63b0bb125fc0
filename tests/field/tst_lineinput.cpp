#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <lineinput.h>

#include <memory>

namespace {

// A key name of the table below: a standard key, a plain key, or else text to type.
void press(QWindow *window, const QString &token)
{
    static const QHash<QString, QKeySequence::StandardKey> standard {
        { "SelectAll", QKeySequence::SelectAll },
        { "Copy", QKeySequence::Copy },
        { "Cut", QKeySequence::Cut },
        { "Paste", QKeySequence::Paste },
        { "PreviousWord", QKeySequence::MoveToPreviousWord },
        { "SelectNextChar", QKeySequence::SelectNextChar },
        { "SelectStartOfLine", QKeySequence::SelectStartOfLine },
    };
    static const QHash<QString, Qt::Key> plain {
        { "Left", Qt::Key_Left }, { "Right", Qt::Key_Right },         { "Home", Qt::Key_Home },
        { "End", Qt::Key_End },   { "Backspace", Qt::Key_Backspace }, { "Delete", Qt::Key_Delete },
    };
    if (standard.contains(token))
        QTest::keySequence(window, QKeySequence(standard.value(token)));
    else if (plain.contains(token))
        QTest::keyClick(window, plain.value(token));
    else
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, token, Qt::NoModifier);
}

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
    std::unique_ptr<QQuickWindow> _window;
    LineInput *_input = nullptr;

    QRectF cursorRectangle() const
    {
        return _input->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
    }

private slots:
    void init()
    {
        _window = std::make_unique<QQuickWindow>();
        _window->resize(300, 60);
        _input = new LineInput(_window->contentItem());
        _input->setSize(QSizeF(200, 40));
        QFont font;
        font.setPixelSize(16);
        _input->setFont(font);
        _window->show();
        _window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(_window.get()));
        _input->forceActiveFocus();
        QVERIFY(_input->hasActiveFocus());
    }

    void cleanup() { _window.reset(); }

    void editsFromTheKeyboard_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("cursor");

        QTest::newRow("typing goes at the end") << "abc" << QStringList { "d" } << "abcd" << 4;
        QTest::newRow("Home, then typing") << "abc" << QStringList { "Home", "x" } << "xabc" << 1;
        QTest::newRow("Backspace and Delete either side")
            << "abcd" << QStringList { "Left", "Backspace", "Delete" } << "ab" << 2;
        QTest::newRow("typing replaces the selection")
            << "hello" << QStringList { "Home", "SelectNextChar", "SelectNextChar", "Y" } << "Yllo"
            << 1;
        QTest::newRow("select all, then typing")
            << "File: '/a.xlsx'" << QStringList { "SelectAll", "x" } << "x" << 1;
        QTest::newRow("a letter with its accent is one step")
            << QString("ae\u0301b") << QStringList { "Left", "Left", "x" } << QString("axe\u0301b")
            << 2;
        QTest::newRow("Backspace takes a whole emoji")
            << QString("a\U0001F600") << QStringList { "Backspace" } << "a" << 1;
        QTest::newRow("back one word")
            << "een twee" << QStringList { "PreviousWord", "x" } << "een xtwee" << 5;
        QTest::newRow("selection to the start, then Delete")
            << "abc" << QStringList { "Left", "SelectStartOfLine", "Delete" } << "c" << 0;
    }

    void editsFromTheKeyboard()
    {
        QFETCH(QString, before);
        QFETCH(QStringList, keys);
        QFETCH(QString, after);
        QFETCH(int, cursor);

        _input->setText(before);
        for (const QString &key : keys)
            press(_window.get(), key);

        QCOMPARE(_input->text(), after);
        QCOMPARE(_input->cursorPosition(), cursor);
    }

    void copiesCutsAndPastesTheWholeText()
    {
        const QString text = longSelection();
        _input->setText(text);

        press(_window.get(), "SelectAll");
        press(_window.get(), "Copy");
        QVERIFY2(QGuiApplication::clipboard()->text() == text,
                 "Copy should take every entry, not just those in view.");

        press(_window.get(), "Cut");
        QVERIFY(_input->text().isEmpty());

        QGuiApplication::clipboard()->setText(QStringLiteral("a\nb"));
        press(_window.get(), "Paste");
        QVERIFY2(_input->text() == QLatin1String("a b"), "A pasted line break stays one line.");
    }

    void keepsTheCursorInView()
    {
        _input->setText(longSelection());
        QVERIFY2(cursorRectangle().right() <= _input->width() && cursorRectangle().left() > 100,
                 "After a long text is set, its end should be in view.");

        press(_window.get(), "Home");
        QCOMPARE(cursorRectangle().left(), 0.0);
        press(_window.get(), "End");
        QVERIFY(cursorRectangle().right() <= _input->width());

        press(_window.get(), "SelectAll");
        press(_window.get(), "ab");
        QVERIFY2(cursorRectangle().left() < 40,
                 "A short text should be shown from its start again.");
    }

    void tellsUserEditsApartAndLeavesTabToTheWindow()
    {
        QSignalSpy changed(_input, &LineInput::textChanged);
        QSignalSpy edited(_input, &LineInput::textEdited);

        _input->setText(QStringLiteral("File: '/a.xlsx'"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(edited.size(), 0);

        press(_window.get(), "x");
        QCOMPARE(changed.size(), 2);
        QCOMPARE(edited.size(), 1);

        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        QGuiApplication::sendEvent(_window.get(), &tab);
        QVERIFY2(_input->text().endsWith(QLatin1Char('x')), "Tab should not be typed.");
    }

    void clickPutsTheCursorThere()
    {
        _input->setText(QStringLiteral("abcdef"));
        QTest::mouseClick(_window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 20));
        QCOMPARE(_input->cursorPosition(), 0);
    }
};

QTEST_MAIN(TestLineInput)
#include "tst_lineinput.moc"
