#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <portalfileopendialog.h>

#include <memory>
#include <optional>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// The desktop portal as the program meets it: it takes OpenFile and answers it later, as a
// Response on the request's path, when the test says so.
class FakePortal final : public QDBusVirtualObject
{
public:
    explicit FakePortal(const QDBusConnection &bus)
        : _bus(bus)
    { }

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() != QLatin1String("OpenFile"))
            return false;
        const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().at(2));
        request = PortalFileOpenDialog::requestPath(
            message.service(), options.value(QStringLiteral("handle_token")).toString());
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        return true;
    }

    void respond(uint code, const QStringList &uris)
    {
        QDBusMessage response = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        response << code << QVariantMap { { QStringLiteral("uris"), uris } };
        _bus.send(response);
    }

    QString request;

private:
    QDBusConnection _bus;
};

// Counts the keys that reach it: a window the dialog still blocks gets none.
class KeyCountingWindow final : public QWindow
{
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent *) override { ++keys; }
};

} // namespace

// The portal's dialog against a portal of the test's own, on a session bus of its own.
class TestPortalDialogOnBus : public QObject
{
    Q_OBJECT

private:
    QProcess _bus;
    std::optional<QDBusConnection> _portalSide;
    std::unique_ptr<FakePortal> _portal;
    std::unique_ptr<KeyCountingWindow> _window;
    std::unique_ptr<PortalFileOpenDialog> _dialog;
    std::optional<QStringList> _chosen;
    QString _failure;

    void open()
    {
        _chosen.reset();
        _failure.clear();
        _dialog->open(
            { QStringLiteral("Spreadsheets (csv)"), { QStringLiteral("csv") } },
            [this](const QStringList &paths) { _chosen = paths; },
            [this](const QString &reason) { _failure = reason; });
    }

    bool windowTakesKeys()
    {
        const int before = _window->keys;
        QTest::keyClick(_window.get(), Qt::Key_A);
        return _window->keys > before;
    }

private slots:
    void initTestCase()
    {
        _bus.start(QStringLiteral("dbus-daemon"),
                   { "--session", "--nofork", "--nopidfile", "--print-address=1" });
        if (!_bus.waitForStarted(5000))
            QSKIP("dbus-daemon is not installed.");
        QVERIFY2(_bus.waitForReadyRead(5000), "The bus should name its address.");
        const QString address = QString::fromUtf8(_bus.readLine()).trimmed();
        // The dialog asks the session bus, which Qt looks up when it is first used.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        _portalSide = QDBusConnection::connectToBus(address, QStringLiteral("portal"));
        QVERIFY2(_portalSide->isConnected(), "The portal's side should reach the bus.");
    }

    void cleanupTestCase()
    {
        _portalSide.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        _bus.kill();
        _bus.waitForFinished();
    }

    void init()
    {
        _portal = std::make_unique<FakePortal>(*_portalSide);
        QVERIFY(_portalSide->registerVirtualObject(portalPath, _portal.get()));
        QVERIFY(_portalSide->registerService(portalService));
        _window = std::make_unique<KeyCountingWindow>();
        _window->show();
        _window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(_window.get()));
        _dialog = std::make_unique<PortalFileOpenDialog>();
    }

    void cleanup()
    {
        _dialog.reset();
        _window.reset();
        _portalSide->unregisterService(portalService);
        _portalSide->unregisterObject(portalPath);
        _portal.reset();
    }

    void answersAsThePortalDoes_data()
    {
        QTest::addColumn<uint>("code");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("chosen");

        QTest::newRow("chosen") << 0u << QStringList { "b.csv", "a, b's.csv" }
                                << QStringList { "b.csv", "a, b's.csv" };
        QTest::newRow("cancelled") << 1u << QStringList { "b.csv" } << QStringList();
        QTest::newRow("ended otherwise, as GTK's Escape")
            << 2u << QStringList { "b.csv" } << QStringList();
        QTest::newRow("a name that cannot be found is not chosen")
            << 0u << QStringList { "gone.csv", "b.csv" } << QStringList { "b.csv" };
    }

    void answersAsThePortalDoes()
    {
        QFETCH(uint, code);
        QFETCH(QStringList, names);
        QFETCH(QStringList, chosen);
        QTemporaryDir folder;
        QStringList uris;
        for (const QString &name : names) {
            if (name != QLatin1String("gone.csv"))
                QVERIFY(QFile(folder.filePath(name)).open(QIODevice::WriteOnly));
            uris.append(QUrl::fromLocalFile(folder.filePath(name)).toString());
        }

        open();
        QVERIFY2(QTest::qWaitFor([&] { return !_portal->request.isEmpty(); }),
                 "The dialog should ask the portal.");
        QVERIFY2(!windowTakesKeys(), "The window should wait while the portal's dialog is open.");
        _portal->respond(code, uris);

        QVERIFY2(QTest::qWaitFor([&] { return _chosen.has_value(); }),
                 "The portal's answer should be passed on.");
        QStringList expected;
        for (const QString &name : chosen)
            expected.append(folder.filePath(name));
        QCOMPARE(*_chosen, expected);
        QVERIFY2(_failure.isEmpty(), "An answer should not be a failure.");
        QVERIFY2(windowTakesKeys(), "The window should take keys again after the answer.");
    }

    void portalGoneWhileOpenIsAFailureAndFreesTheWindow()
    {
        open();
        QVERIFY2(QTest::qWaitFor([&] { return !_portal->request.isEmpty(); }),
                 "The dialog should ask the portal.");

        _portalSide->unregisterService(portalService);

        QVERIFY2(QTest::qWaitFor([&] { return !_failure.isEmpty(); }),
                 "A portal that goes away should be a failure.");
        QVERIFY2(!_chosen.has_value(), "Nothing should be chosen.");
        QVERIFY2(windowTakesKeys(), "The window should not stay blocked.");
    }
};

QTEST_MAIN(TestPortalDialogOnBus)
#include "tst_portaldialogonbus.moc"
