#pragma once

#include <QObject>
#include <QString>

class Desktop;

// What a suite on one desktop does around its tests: starts the desktop once for them all, and
// ends the program each test started. A desktop that cannot start fails the suite, or, where the
// suite says what it skips, skips it with that notice and the reason.
class DesktopSuite : public QObject
{
    Q_OBJECT

protected:
    // The desktop is only kept here, so a member of the suite itself may be given.
    explicit DesktopSuite(Desktop &desktop, const QString &skipNotice = QString());

private slots:
    void initTestCase();
    void cleanup();

private:
    Desktop &_suiteDesktop;
    QString _skipNotice;
};
