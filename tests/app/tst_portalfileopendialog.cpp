/*
 * Checks static functions of PortalFileOpenDialog without a bus or a desktop: the options of the
 * open request, the string that names the parent window, and the object path where the answer
 * appears. The first two are driven by tables, so Qt Test calls the _data slot and then runs the
 * slot of the same name once per row. Column names and types must agree between the two slots,
 * because QFETCH looks a column up by its name.
 */
#include <QDBusMetaType>
#include <QTest>

#include <myhomepagestate.h>
#include <portalfileopendialog.h>
#include <portalfilter.h>

// What is sent to the desktop portal and read back from it; a wrong type or a missing byte
// there and the portal refuses the request or opens the wrong thing.
class TestPortalFileOpenDialog : public QObject
{
    Q_OBJECT

private slots:
    void optionsCarryTheGroupAndStartFolder_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("signature");
        QTest::addColumn<QVariant>("expected");

        const FileTypeGroup group = MyHomePageState::spreadsheetFileTypeGroup();
        // The patterns spell out both cases of each letter, so *.[cC][sS][vV] matches data.csv as
        // well as DATA.CSV even where matching is case-sensitive.
        const PortalFilter filter { QStringLiteral("Spreadsheets (xlsx, xlsm, ods, csv, tsv)"),
                                    { "*.[xX][lL][sS][xX]", "*.[xX][lL][sS][mM]", "*.[oO][dD][sS]",
                                      "*.[cC][sS][vV]", "*.[tT][sS][vV]" } };
        QTest::newRow("token") << "handle_token"
                               << "s" << QVariant(QStringLiteral("brenvo7"));
        QTest::newRow("modal") << "modal"
                               << "b" << QVariant(true);
        QTest::newRow("several files") << "multiple"
                                       << "b" << QVariant(true);
        QTest::newRow("the one filter")
            << "filters"
            << "a(sa(us))" << QVariant::fromValue(PortalFilters { filter });
        QTest::newRow("chosen filter") << "current_filter"
                                       << "(sa(us))" << QVariant::fromValue(filter);
        // The 21 bytes are 18 ASCII characters, two for the é in UTF-8 and the closing zero of the
        // literal; a length of 20 would leave the terminator out of the comparison.
        QTest::newRow("start folder, a C string")
            << "current_folder"
            << "ay" << QVariant(QByteArray("/tmp/Jan's map/caf\xc3\xa9", 21));
    }
    void optionsCarryTheGroupAndStartFolder()
    {
        QFETCH(QString, option);
        QFETCH(QString, signature);
        QFETCH(QVariant, expected);
        const QVariantMap options = PortalFileOpenDialog::openFileOptions(
            MyHomePageState::spreadsheetFileTypeGroup(), QStringLiteral("/tmp/Jan's map/café"),
            QStringLiteral("brenvo7"));
        QVERIFY2(options.contains(option), qPrintable("The request should have " + option));
        const QVariant value = options.value(option);
        // Equal values do not prove an equal D-Bus type, so the signature is compared on its own;
        // a type that was not registered with QtDBus has no signature and fails here.
        QCOMPARE(QString::fromLatin1(QDBusMetaType::typeToSignature(value.metaType())), signature);
        QCOMPARE(value, expected);
    }

    void parentHandleNamesTheWindow_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<quintptr>("x11Window");
        QTest::addColumn<QString>("waylandHandle");
        QTest::addColumn<QString>("expected");

        QTest::newRow("X11, in hexadecimal") << "xcb" << quintptr(0x4a0006) << ""
                                             << "x11:4a0006";
        QTest::newRow("Wayland, exported") << "wayland" << quintptr(0) << "e4f1-77"
                                           << "wayland:e4f1-77";
        QTest::newRow("Wayland, not exported") << "wayland" << quintptr(0) << ""
                                               << "";
        // A window id of zero counts as no window, so the handle is empty and not x11:0.
        QTest::newRow("X11 without a window") << "xcb" << quintptr(0) << ""
                                              << "";
        QTest::newRow("a Wayland id is no X11 one") << "wayland" << quintptr(7) << ""
                                                    << "";
        QTest::newRow("any other platform") << "offscreen" << quintptr(7) << ""
                                            << "";
    }
    void parentHandleNamesTheWindow()
    {
        QFETCH(QString, platform);
        QFETCH(quintptr, x11Window);
        QFETCH(QString, waylandHandle);
        QFETCH(QString, expected);
        QCOMPARE(PortalFileOpenDialog::parentHandle(platform, x11Window, waylandHandle), expected);
    }

    void answerIsLookedForWhereThePortalPutsIt()
    {
        // The caller's bus name loses its colon and its dot becomes an underscore, so :1.42 turns
        // into 1_42, and the token follows as the last element.
        QCOMPARE(
            PortalFileOpenDialog::requestPath(QStringLiteral(":1.42"), QStringLiteral("brenvo3")),
            QStringLiteral("/org/freedesktop/portal/desktop/request/1_42/brenvo3"));
    }
};

QTEST_APPLESS_MAIN(TestPortalFileOpenDialog)
#include "tst_portalfileopendialog.moc"
