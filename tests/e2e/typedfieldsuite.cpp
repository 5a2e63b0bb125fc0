/*
 * The picture comes before the click, because clickIn() finds the field in it.
 */
#include "typedfieldsuite.h"

#include <QTest>

void TypedFieldSuite::initTest()
{
    QVERIFY2(_desktop.launch(DialogKind::Qt), "The program should show its window.");
    _picture = _desktop.drawnPicture();
    clickIn(100);
    _desktop.type(QStringLiteral("een twee drie"));
}
