/*
 * Runs the Qt Test slots around a suite's tests and gives each test its desktop. _only decides the
 * path: where it is set, initTestCase() starts the one desktop for the whole suite; where it is
 * empty, init() picks a desktop by the running row's tag. Both go through startOnce(), which
 * remembers how each start went. A null _current means that the row has no desktop to run on, and
 * init() and cleanup() then leave the test alone.
 */
#include "desktopsuite.h"

#include "desktop.h"
#include "gnomedesktop.h"
#include "kdedesktop.h"
#include "swaydesktop.h"
#include "x11desktop.h"

namespace {

struct Known
{
    DesktopName name;
    const char *label; // as a row's tag begins
    const char *key; // as BRENVO_E2E_DESKTOP names it
    // What a desktop that cannot run says before its reason, where that only means the machine
    // lacks it; none where its suites fail.
    const char *cannotRunHere;
};

// The labels tie row() to chooseTheRowsDesktop(): one writes them into the tags, the other finds
// the desktop by them. A desktop added here needs its case in make() too.
const Known known[] = {
    { DesktopName::X11, "X11", "x11", nullptr },
    { DesktopName::Sway, "sway", "sway", nullptr },
    { DesktopName::Gnome, "GNOME", "gnome",
      "GNOME Shell cannot run here, its tests are skipped: " },
    { DesktopName::Kde, "KDE", "kde", "KWin cannot run here, its tests are skipped: " },
};

const Known &knownAs(DesktopName name)
{
    for (const Known &each : known) {
        if (each.name == name)
            return each;
    }
    return known[0];
}

// A value that matches no key covers no desktop, so every table is then left without rows. Suites
// built on a single desktop do not ask here.
bool covered(DesktopName name)
{
    const QString only = qEnvironmentVariable("BRENVO_E2E_DESKTOP");
    return only.isEmpty() || only == QLatin1String(knownAs(name).key);
}

std::shared_ptr<Desktop> make(DesktopName name)
{
    switch (name) {
    case DesktopName::X11:
        return std::make_shared<X11Desktop>();
    case DesktopName::Sway:
        return std::make_shared<SwayDesktop>();
    case DesktopName::Gnome:
        return std::make_shared<GnomeDesktop>();
    case DesktopName::Kde:
        return std::make_shared<KdeDesktop>();
    }
    return nullptr;
}

// The record's name for what the test that runs kept.
QString testName()
{
    const char *tag = QTest::currentDataTag();
    return QString::fromLatin1(QTest::currentTestFunction())
        + (tag ? QStringLiteral(" (%1)").arg(QString::fromUtf8(tag)) : QString());
}

} // namespace

DesktopSuite::DesktopSuite(Desktop &desktop, Program program)
    : _current(&desktop)
    , _program(program)
    , _only(DesktopName::X11)
{
    // Kept, not owned.
    _desktops.insert(DesktopName::X11, std::shared_ptr<Desktop>(&desktop, [](Desktop *) { }));
}

// _only stays empty, which is how the slots tell a table from a suite on one desktop. The desktops
// are made here but started only when a row first needs them.
DesktopSuite::DesktopSuite(const QList<DesktopName> &desktops)
{
    for (const DesktopName name : desktops) {
        if (covered(name))
            _desktops.insert(name, make(name));
    }
}

DesktopSuite::~DesktopSuite() = default;

// row(DesktopName::Sway, "opens") gives the tag "sway: opens". For a desktop left out, the null
// data makes every << that follows do nothing, so callers need no check of their own.
DesktopSuite::Row DesktopSuite::row(DesktopName desktop, const QString &what)
{
    if (!covered(desktop))
        return Row(nullptr);
    return Row(&QTest::newRow(
        qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(knownAs(desktop).label), what))));
}

QString DesktopSuite::startOnce(DesktopName name, Desktop &desktop, bool *cannotRunHere)
{
    // A failed start is remembered like a good one, so later rows report the same reason at once
    // and do not try again.
    if (!_failures.contains(name)) {
        // A checkout the desktop's user cannot enter is the checkout's fault, not the machine's.
        QString failure = desktop.cannotRunTheProgram();
        bool here = false;
        if (failure.isEmpty()) {
            failure = desktop.start();
            // Only a failed start() can count as the machine's lack, and only where the table has
            // a text for it: GNOME and KDE then skip, while X11 and sway fail and keep a record.
            here = !failure.isEmpty() && knownAs(name).cannotRunHere;
            if (!failure.isEmpty() && !here)
                failure += QLatin1Char(' ') + desktop.keepForTheRecord(QStringLiteral("start"));
        }
        _failures.insert(name, failure);
        _cannotRunHere.insert(name, here);
    }
    *cannotRunHere = _cannotRunHere.value(name);
    return _failures.value(name);
}

void DesktopSuite::initTestCase()
{
    if (!_only)
        return;
    bool cannotRunHere = false;
    QString failure = startOnce(*_only, *_current, &cannotRunHere);
    // QVERIFY2 returns from this function when it fails, so startOnTheDesktop() runs only on a
    // desktop that has started.
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    failure = startOnTheDesktop();
    if (!failure.isEmpty())
        failure += QLatin1Char(' ') + _current->keepForTheRecord(QStringLiteral("start"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void DesktopSuite::init()
{
    if (!_only)
        chooseTheRowsDesktop();
    // QSKIP and QVERIFY2 in chooseTheRowsDesktop() leave only that function, not this one. A
    // skipped row shows here by its null _current, and must not reach initTest().
    if (QTest::currentTestFailed() || !_current)
        return;
    initTest();
    // Qt Test calls no cleanup() after a failed init(): the record is kept here.
    if (QTest::currentTestFailed())
        cleanup();
}

void DesktopSuite::chooseTheRowsDesktop()
{
    const QString tag = QString::fromUtf8(QTest::currentDataTag());
    // Cleared first, so that a row that skips or fails does not go on with the desktop of the row
    // before it.
    _current = nullptr;
    for (auto each = _desktops.cbegin(); each != _desktops.cend(); ++each) {
        if (tag.startsWith(QLatin1String(knownAs(each.key()).label) + QLatin1String(": "))) {
            bool cannotRunHere = false;
            const QString failure = startOnce(each.key(), **each, &cannotRunHere);
            if (cannotRunHere)
                QSKIP(qPrintable(knownAs(each.key()).cannotRunHere + failure));
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            _current = each->get();
        }
    }
    QVERIFY2(_current, qPrintable("The row " + tag + " names no desktop of the suite."));
}

void DesktopSuite::cleanup()
{
    if (!_current)
        return;
    // The record is taken before quit(), while the program that failed may still be there to be
    // seen.
    if (QTest::currentTestFailed())
        qWarning("%s", qPrintable(_current->keepForTheRecord(testName())));
    if (_program == Program::EndsWithEachTest)
        _current->quit();
}

void DesktopSuite::cleanupTestCase()
{
    // Under Program::GoesOn this is the first quit(), since cleanup() leaves the program running
    // between tests.
    if (_current)
        _current->quit();
}
