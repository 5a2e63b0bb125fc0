#pragma once

#include <QHash>
#include <QKeySequence>
#include <QMetaEnum>
#include <QString>
#include <QTest>
#include <QWindow>

// A key name of the tests' tables: a plain key, a QKeySequence standard key, a combination such
// as "Ctrl+1", or else text to type.
inline void press(QWindow *window, const QString &token)
{
    static const QHash<QString, Qt::Key> plain {
        { "Left", Qt::Key_Left }, { "Right", Qt::Key_Right },         { "Home", Qt::Key_Home },
        { "End", Qt::Key_End },   { "Backspace", Qt::Key_Backspace }, { "Delete", Qt::Key_Delete },
    };
    bool standard = false;
    const int key = QMetaEnum::fromType<QKeySequence::StandardKey>().keyToValue(
        token.toLatin1().constData(), &standard);
    if (plain.contains(token))
        QTest::keyClick(window, plain.value(token));
    else if (standard)
        QTest::keySequence(window, QKeySequence(QKeySequence::StandardKey(key)));
    else if (token.startsWith(QLatin1String("Ctrl+")))
        QTest::keySequence(window, QKeySequence(token));
    else
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, token, Qt::NoModifier);
}
