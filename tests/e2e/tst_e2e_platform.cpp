/*
 * Starts the built program under set environments and judges it from outside, by its standard
 * error, its exit code and the properties X holds for its window. The tests that expect a window
 * launch through the shared desktop object first, since the window id they query comes from there.
 * The test without a display runs a QProcess of its own, as no window will come up to wait for.
 */
#include "desktopsuite.h"
#include "x11desktop.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

// How the program meets the desktop: which platform it starts on, what it says when there is
// none, and how taskbars know its window.
class TestPlatformEndToEnd : public DesktopSuite
{
    Q_OBJECT

public:
    // Bases are built before members, so _desktop does not exist yet when it is passed: the base
    // constructor may keep a reference to it but not call it.
    TestPlatformEndToEnd()
        : DesktopSuite(_desktop)
    { }

private:
    X11Desktop _desktop;

    // The first pixel of the window's first (smallest) icon, as ARGB in decimal.
    QString firstIconPixel()
    {
        // The property holds width, height, then the pixels, so "= 16, 16, 4294901760, ..." yields
        // 4294901760. Without the property there is no '=' in the output and the result is empty,
        // which the icon test polls on.
        const QString icon = _desktop.tool(
            "xprop", { "-id", _desktop.windowId(), "-notype", "32c", "_NET_WM_ICON" });
        return icon.section(QLatin1Char('='), 1).split(QLatin1Char(',')).value(2).trimmed();
    }

private slots:
    void startsOnX11WhereWaylandIsUnavailable()
    {
        QVERIFY2(_desktop.launch(
                     DialogKind::Qt, {},
                     { "WAYLAND_DISPLAY=/nonexistent/wayland-0", "XDG_SESSION_TYPE=wayland" }),
                 "Without a Wayland display the program should show its window on X11.");
        QVERIFY2(!_desktop.errors().contains(QLatin1String("wl_display")),
                 qPrintable("Leaving Wayland for X11 is no news to report: " + _desktop.errors()));
    }

    void withoutAnyDisplayItSaysSoInOneLine()
    {
        QProcess app;
        QProcessEnvironment environment = _desktop.environment();
        environment.remove("DISPLAY");
        environment.insert("WAYLAND_DISPLAY", "/nonexistent/wayland-0");
        app.setProcessEnvironment(environment);
        app.start(QStringLiteral(BRENVO_PAKBON_BINARY), QStringList());
        QVERIFY2(app.waitForFinished(waitMs), "The program should end, not wait for a display.");
        // Checked before the exit code, which means nothing after a crash or an abort.
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 1);
        const QStringList lines = QString::fromUtf8(app.readAllStandardError())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(lines.size() == 1 && lines.constFirst().startsWith("brenvo-pakbon: "),
                 qPrintable("It should say why in one line of its own, not:\n" + lines.join('\n')));
    }

    void windowHasTheEntrysClassAndIcon_data()
    {
        QTest::addColumn<bool>("themeHasIcon");
        QTest::newRow("icon from the icon theme") << true;
        QTest::newRow("icon built in") << false;
    }
    void windowHasTheEntrysClassAndIcon()
    {
        QFETCH(bool, themeHasIcon);
        QTemporaryDir data;
        const QString apps = data.filePath("icons/hicolor/16x16/apps");
        QVERIFY(QDir().mkpath(apps));
        QFile index(data.filePath("icons/hicolor/index.theme"));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=Hicolor\nDirectories=16x16/apps\n\n"
                    "[16x16/apps]\nSize=16\nType=Fixed\n");
        // Closing flushes the index to disk before the program looks for its icons.
        index.close();
        if (themeHasIcon) {
            QImage red(16, 16, QImage::Format_ARGB32);
            red.fill(Qt::red);
            QVERIFY(red.save(apps + "/nl.brenvo.Pakbon.png"));
        }
        // Replaces the system's data directories, so an icon installed on this machine cannot
        // stand in for the built-in one.
        QVERIFY(_desktop.launch(DialogKind::Qt, {}, { "XDG_DATA_DIRS=" + data.path() }));

        QFile entry(QStringLiteral(BRENVO_DESKTOP_ENTRY));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QRegularExpressionMatch wmClass
            = QRegularExpression("^StartupWMClass=(.*)$", QRegularExpression::MultilineOption)
                  .match(QString::fromUtf8(entry.readAll()));
        QVERIFY2(wmClass.hasMatch(), "The desktop entry should name the window's class.");
        QCOMPARE(_desktop.tool("xprop", { "-id", _desktop.windowId(), "WM_CLASS" }),
                 QStringLiteral("WM_CLASS(STRING) = \"%1\", \"%1\"").arg(wmClass.captured(1)));

        QString pixel;
        QVERIFY2(waitUntil([&] { return !(pixel = firstIconPixel()).isEmpty(); }),
                 "The window should carry an icon.");
        // Opaque red is 4294901760: the first row must show it, the second must show anything
        // else.
        QVERIFY2((pixel == QString::number(0xffff0000U)) == themeHasIcon,
                 qPrintable("The icon theme's icon should win where it has one, not " + pixel));
    }
};

QTEST_GUILESS_MAIN(TestPlatformEndToEnd)
#include "tst_e2e_platform.moc"
