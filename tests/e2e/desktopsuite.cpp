#include "desktopsuite.h"

#include "desktop.h"

#include <QTest>

DesktopSuite::DesktopSuite(Desktop &desktop, const QString &skipNotice)
    : _suiteDesktop(desktop)
    , _skipNotice(skipNotice)
{ }

void DesktopSuite::initTestCase()
{
    const QString failure = _suiteDesktop.start();
    if (!failure.isEmpty() && !_skipNotice.isEmpty())
        QSKIP(qPrintable(_skipNotice + failure));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void DesktopSuite::cleanup()
{
    _suiteDesktop.quit();
}
