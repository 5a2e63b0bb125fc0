/*
 * Runs the portal's file dialog against a fake desktop portal on a private dbus-daemon, so that a
 * test decides when and in what form the portal answers. A test opens a dialog, waits until the
 * fake has recorded the OpenFile call, and then plays steps such as a reply, a Response signal or
 * a change of the name's owner. The dialog's callbacks append to one list of outcomes, so a
 * request that ends twice shows as two entries. The bus and its connections last for the whole
 * run, while portal, window and dialog are made anew for each test and data row. The bus's address
 * has to be in the environment before Qt first uses the session bus.
 */
#include "logcapture.h"
#include "urinamecases.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <dialogfolder.h>
#include <hiddencharacters.h>
#include <logtext.h>
#include <portalfileopendialog.h>
#include <portalfiletransfer.h>
#include <statewait.h>
#include <systemfileopendialog.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString markerPath = QStringLiteral("/brenvo/test");
const QString markerInterface = QStringLiteral("nl.brenvo.Test");

// What the portal does once it is asked for a dialog, step by step, in every order and form
// that D-Bus lets a portal answer in.
enum class Step {
    Reply, // replies to OpenFile with the request's path
    ReplyWithItsOwnPath, // replies with a path of its own, as portals before 0.9 do
    ReplyWithError, // replies to OpenFile with an error
    ReplyWithHostileError, // an error whose message holds ESC, OSC, a newline and U+202E
    Answer, // sends Response 0 with the row's URIs where the reply said
    Cancel, // Response 1
    EndOtherwise, // Response 2, which is how GTK's dialog reports Escape
    EndWithCode7, // a code that no portal version defines
    AnswerOnAnotherPath, // Response 0 on a path that is not the request's
    AnswerWithSignatureU, // Response with a code only
    AnswerWithSignatureSASV, // Response with a string for the code
    AnswerWithSignatureIASV, // Response with a signed code
    AnswerWithUrisAsBytes, // Response 0 with "uris" as bytes instead of strings
    AnswerWithUrisAsString, // Response 0 with "uris" as one string
    Leave, // the portal's name leaves the bus
    TakeOver, // another program takes the portal's name
    AnswerAsAnotherProgram, // Response 0 from a program that does not own the portal's name
    AnswerAsTheNewOwner, // Response 0 from the program that took the portal's name
    PressEscape, // the user presses Escape in the waiting window
};

// Chosen and Cancelled come from the same callback of the dialog and differ only in whether its
// list of paths is empty; Failed comes from the other callback.
enum class Outcome { Chosen, Cancelled, Failed };

// The desktop portal as the program meets it: it takes OpenFile and Close and does what the
// test tells it to, when the test says so. Asked for its FileChooser's version, it answers as
// the test says.
class FakePortal final : public QDBusVirtualObject
{
public:
    explicit FakePortal(const QDBusConnection &bus)
        : _bus(bus)
    { }

    // No introspection data is needed, since handleMessage goes by the member's name alone.
    QString introspect(const QString &) const override { return {}; }

    // Returning true tells Qt D-Bus that the call is dealt with, and false leaves it to Qt to
    // answer that there is no such method. Neither interface nor path is looked at, so a Get of
    // any property is answered as if it were the version.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() == QLatin1String("Get")) {
            // Never marks the reply as delayed and then sends none, so the caller hears nothing
            // until its own timeout runs out.
            if (version == Version::Never)
                message.setDelayedReply(true);
            else if (version == Version::Unknown)
                connection.send(message.createErrorReply(QDBusError::UnknownInterface, {}));
            else
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(4u))));
            return true;
        }
        if (message.member() == QLatin1String("Close")) {
            // Kept so that a test can compare it with the path of the request it expects to be
            // closed.
            closed = message.path();
            connection.send(message.createReply());
            return true;
        }
        if (message.member() != QLatin1String("OpenFile"))
            return false;
        // OpenFile is not answered here: the call is kept in openFile, and reply() or
        // replyWithError() answers it when a step says so.
        message.setDelayedReply(true);
        // The options are OpenFile's third argument. A map inside a message arrives as a
        // QDBusArgument, which qdbus_cast unpacks.
        const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().at(2));
        // Worked out from the caller's bus name and its handle_token by the dialog's own function,
        // so the test knows the path before any reply has named it.
        request = PortalFileOpenDialog::requestPath(
            message.service(), options.value(QStringLiteral("handle_token")).toString());
        // Answers go to the request's path unless ReplyWithItsOwnPath moves them elsewhere
        // afterwards.
        answerPath = request;
        openFile = message;
        return true;
    }

    // Needs an OpenFile call to have arrived, because a reply is built from the call it answers.
    // That is why tests wait for request to be filled first.
    void reply(const QString &path) { _bus.send(openFile.createReply(QDBusObjectPath(path))); }
    void replyWithError(const QString &message)
    {
        _bus.send(openFile.createErrorReply(QStringLiteral("org.example.Evil"), message));
    }

    // Sends the arguments just as they are given, on any path, which lets a step build a Response
    // of the wrong signature. The overload below sends a well-formed one to answerPath.
    void respond(const QString &path, const QVariantList &arguments)
    {
        QDBusMessage response
            = QDBusMessage::createSignal(path, requestInterface, QStringLiteral("Response"));
        response.setArguments(arguments);
        _bus.send(response);
    }
    void respond(uint code, const QVariant &uris) { _bus.send(responseMessage(code, uris)); }
    // Kept apart from the sending so that the intruder can send the very same message over its own
    // connection.
    QDBusMessage responseMessage(uint code, const QVariant &uris) const
    {
        QDBusMessage response
            = QDBusMessage::createSignal(answerPath, requestInterface, QStringLiteral("Response"));
        // The C++ type decides the D-Bus type: an unsigned code goes out as u, so this message has
        // the signature ua{sv}. An int in its place would make it ia{sv}.
        response.setArguments({ code, QVariantMap { { QStringLiteral("uris"), uris } } });
        return response;
    }

    QDBusMessage openFile;
    // Empty until OpenFile arrives, which is what tests wait on. A test that opens a second dialog
    // has to clear it first, or the wait ends at once on the old path.
    QString request;
    QString answerPath;
    // The path of the last Close call, empty while there has been none.
    QString closed;
    enum class Version { Known, Unknown, Never } version = Version::Known;

private:
    // A QDBusConnection is a handle, so this copy sends over the same connection as the test's
    // _portalSide. The order of messages that allSentHasArrived relies on depends on that.
    QDBusConnection _bus;
};

// The document portal's file transfer, which knows one key.
class FakeDocuments final : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return {}; }

    // The key picks the answer: "known" gives the paths as a list of strings, "malformed" gives
    // the same paths joined into a single string, and anything else gives an error whose text
    // holds an escape sequence.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() != QLatin1String("RetrieveFiles"))
            return false;
        // value(0) rather than at(0), so a call without arguments gives an empty key and is
        // refused like any unknown one.
        const QString key = message.arguments().value(0).toString();
        if (key == QLatin1String("known"))
            connection.send(message.createReply(QVariant(paths)));
        else if (key == QLatin1String("malformed"))
            connection.send(message.createReply(QVariant(paths.join(u'\n'))));
        else
            connection.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                         QStringLiteral("no transfer \x1b[31m")));
        return true;
    }

    QStringList paths;
};

// Counts the keys that reach it: a window the dialog still blocks gets none.
class KeyCountingWindow final : public QWindow
{
public:
    int keys = 0;

protected:
    // A key click is a press and a release, and just the press is counted, so one click adds one.
    void keyPressEvent(QKeyEvent *) override { ++keys; }
};

// Looks at one UTF-16 unit at a time, so a character beyond U+FFFF is judged by its two halves.
// Empty text holds nothing hidden.
bool holdsHidden(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return HiddenCharacters::isHidden(c.unicode()); });
}

} // namespace

// Lets these types be columns of a data table and be fetched with QFETCH. The macro specialises a
// Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(FakePortal::Version)

// The portal's dialog against a portal of the test's own, on a session bus of its own.
class TestPortalDialogOnBus : public QObject
{
    Q_OBJECT

private:
    QProcess _bus;
    // Optional because a QDBusConnection cannot be made without a connection's name, and there is
    // no bus to connect to before initTestCase has started it.
    std::optional<QDBusConnection> _portalSide;
    // Another program on the bus, which may take the portal's name.
    std::optional<QDBusConnection> _intruder;
    std::unique_ptr<FakePortal> _portal;
    std::unique_ptr<KeyCountingWindow> _window;
    // One object for the whole run, handed to each dialog that init makes. It is declared before
    // _dialog so that it is destroyed after it.
    DialogFolder _dialogFolder;
    std::unique_ptr<PortalFileOpenDialog> _dialog;
    QTemporaryDir _folder;
    // One entry for each callback, in order. Tests compare the whole list, which catches a request
    // that ends twice as well as one that ends wrongly.
    QList<Outcome> _outcomes;
    QStringList _chosen;
    QString _failure;
    // Counts up over the whole run and is not reset between tests; allSentHasArrived looks for an
    // increase.
    int _markers = 0;

    void open() { open(*_dialog); }
    // Forgets the previous request's results before it asks, so that a test can open several times
    // and judge each request alone. It takes the base type, which lets the fall-back test pass a
    // SystemFileOpenDialog.
    void open(FileOpenDialog &dialog)
    {
        _outcomes.clear();
        _chosen.clear();
        _failure.clear();
        dialog.open(
            _window.get(), { QStringLiteral("Spreadsheets (csv)"), { QStringLiteral("csv") } },
            [this](const QStringList &paths) {
                // A cancelled dialog reports an empty list of paths instead of calling the failure
                // callback.
                _outcomes.append(paths.isEmpty() ? Outcome::Cancelled : Outcome::Chosen);
                _chosen = paths;
            },
            [this](const QString &reason) {
                _outcomes.append(Outcome::Failed);
                _failure = reason;
            });
    }

    // Compares the count before and after one click, so keys from earlier checks do not matter.
    // Each call that succeeds leaves the count one higher.
    bool windowTakesKeys()
    {
        const int before = _window->keys;
        QTest::keyClick(_window.get(), Qt::Key_A);
        return _window->keys > before;
    }

    // Everything the portal sent before this has reached the dialog once this returns true:
    // one sender's messages arrive in the order they were sent.
    bool allSentHasArrived()
    {
        // Taken before sending: with three markers seen so far, it waits for the fourth.
        const int expected = _markers + 1;
        // Has to go over the portal's own connection, as the order holds for one sender and says
        // nothing about what the intruder sent.
        _portalSide->send(
            QDBusMessage::createSignal(markerPath, markerInterface, QStringLiteral("Marker")));
        if (!QTest::qWaitFor([&] { return _markers >= expected; }, waitMs))
            return false;
        // And the bus has taken what the dialog asked of it on the way, such as to listen on
        // another path: it answers each connection in order.
        const QDBusMessage ping = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
        // The call blocks until the bus answers. An error or a timeout comes back as another
        // message type and gives false.
        return QDBusConnection::sessionBus().call(ping).type() == QDBusMessage::ReplyMessage;
    }

    // Gives the form a portal sends, in which the space of "a, b's.csv" becomes %20. The file need
    // not exist, which the tests of missing files make use of.
    QString uriOf(const QString &name) const
    {
        return QUrl::fromLocalFile(_folder.filePath(name)).toString(QUrl::FullyEncoded);
    }

    // Plays one step at once. The uris are what the answering steps send; steps such as Reply or
    // TakeOver do not look at them.
    void run(Step step, const QVariant &uris)
    {
        switch (step) {
        case Step::Reply:
            return _portal->reply(_portal->request);
        case Step::ReplyWithItsOwnPath:
            // Changed before the reply so that a later Answer goes where the reply said. The wait
            // below also lets the dialog's request to listen on the new path reach the bus; an
            // answer sent sooner could be lost.
            _portal->answerPath = portalPath + QLatin1String("/request/old/7");
            _portal->reply(_portal->answerPath);
            // A portal answers once the user has chosen, long after its reply.
            QVERIFY(allSentHasArrived());
            return;
        case Step::ReplyWithError:
            return _portal->replyWithError(QStringLiteral("no dialog today"));
        case Step::ReplyWithHostileError:
            return _portal->replyWithError(
                QStringLiteral("\x1b]0;owned\a\x1b[31m\n[File: '/etc/shadow']\u202e"));
        case Step::Answer:
            return _portal->respond(0, uris);
        case Step::Cancel:
            // The URIs go along with the code on purpose: the row holds only if the code, and not
            // the presence of URIs, decides that nothing was chosen.
            return _portal->respond(1, uris);
        case Step::EndOtherwise:
            return _portal->respond(2, uris);
        case Step::EndWithCode7:
            return _portal->respond(7, uris);
        case Step::AnswerOnAnotherPath:
            // Uses the overload that takes a path, since the other one would send to answerPath.
            return _portal->respond(portalPath + QLatin1String("/request/other/1"),
                                    { 0u, QVariantMap { { QStringLiteral("uris"), uris } } });
        case Step::AnswerWithSignatureU:
            return _portal->respond(_portal->answerPath, { 0u });
        case Step::AnswerWithSignatureSASV:
            return _portal->respond(_portal->answerPath,
                                    { QStringLiteral("0"), QVariantMap { { "uris", uris } } });
        case Step::AnswerWithSignatureIASV:
            // The plain 0 is the whole difference from a good answer: an int goes out as i where
            // 0u goes out as u.
            return _portal->respond(_portal->answerPath, { 0, QVariantMap { { "uris", uris } } });
        case Step::AnswerWithUrisAsBytes:
            // The message as a whole keeps the signature ua{sv}. The wrong type sits inside the
            // variant under "uris", so it shows only once the map is read.
            return _portal->respond(0, uris.toStringList().join(u'\n').toUtf8());
        case Step::AnswerWithUrisAsString:
            return _portal->respond(0, uris.toStringList().join(u'\n'));
        case Step::Leave:
            // Gives up the name but keeps the connection, so the fake can still send afterwards.
            _portalSide->unregisterService(portalService);
            return;
        case Step::TakeOver:
            // Works because init registered the name with AllowReplacement; without that the bus
            // would refuse to replace the owner.
            QVERIFY2(_intruder->interface()
                         ->registerService(portalService,
                                           QDBusConnectionInterface::ReplaceExistingService)
                         .isValid(),
                     "Another program should be able to take the portal's name.");
            // serviceOwner gives the owner's unique name on the bus, which is compared with the
            // intruder's. Later steps of a row count on the change being complete.
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                             return QDBusConnection::sessionBus().interface()->serviceOwner(
                                        portalService)
                                 == _intruder->baseService();
                         },
                         waitMs),
                     "The portal's name should have its new owner.");
            return;
        case Step::AnswerAsAnotherProgram:
            // Both to everyone listening and to the program alone, which the bus lets through
            // whatever the program listens for.
            for (QDBusMessage response :
                 { QDBusMessage::createSignal(_portal->answerPath, requestInterface,
                                              QStringLiteral("Response")),
                   QDBusMessage::createTargetedSignal(QDBusConnection::sessionBus().baseService(),
                                                      _portal->answerPath, requestInterface,
                                                      QStringLiteral("Response")) }) {
                // The loop takes each message by value because the elements of an initializer list
                // are const and setArguments changes the message.
                response.setArguments({ 0u, QVariantMap { { QStringLiteral("uris"), uris } } });
                // The bus itself fills in the sender, so the message arrives under the intruder's
                // unique name although its path and content match the portal's.
                _intruder->send(response);
            }
            return;
        case Step::AnswerAsTheNewOwner:
            _intruder->send(_portal->responseMessage(0, uris));
            return;
        case Step::PressEscape:
            // Escape means something only once the reply is in.
            QVERIFY(allSentHasArrived());
            QTest::keyClick(_window.get(), Qt::Key_Escape);
            return;
        }
    }

public slots:
    // A public slot, since Qt Test runs private slots as tests of their own.
    void onMarker() { ++_markers; }

private slots:
    void initTestCase()
    {
        QVERIFY(_folder.isValid());
        // The second name holds a comma, a space and an apostrophe, which would show a list split
        // or quoted carelessly. Opening for writing creates the file, and the temporary QFile
        // closes it at once.
        for (const char *name : { "b.csv", "a, b's.csv" })
            QVERIFY(QFile(_folder.filePath(QString::fromUtf8(name))).open(QIODevice::WriteOnly));
        QVERIFY(UriNameCases::makeFiles(_folder.path()));

        // With --nofork the daemon stays the process that QProcess started, so that kill() reaches
        // it. --print-address=1 writes the address to standard output, where readLine below finds
        // it.
        _bus.start(QStringLiteral("dbus-daemon"),
                   { "--session", "--nofork", "--nopidfile", "--print-address=1" });
        if (!_bus.waitForStarted(5000))
            QSKIP("dbus-daemon is not installed.");
        QVERIFY2(_bus.waitForReadyRead(5000), "The bus should name its address.");
        // The line ends in a newline, which must not become part of the address.
        const QString address = QString::fromUtf8(_bus.readLine()).trimmed();
        // The dialog asks the session bus, which Qt looks up when it is first used.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        // Each named connection has a unique name of its own on the bus, so portal, intruder and
        // the session bus connection count as three programs there. cleanupTestCase closes these
        // two by the same names.
        _portalSide = QDBusConnection::connectToBus(address, QStringLiteral("portal"));
        QVERIFY2(_portalSide->isConnected(), "The portal's side should reach the bus.");
        _intruder = QDBusConnection::connectToBus(address, QStringLiteral("intruder"));
        QVERIFY2(_intruder->isConnected(), "Another program should reach the bus.");
        // The first use of sessionBus(), so it has to come after the variable is set; otherwise Qt
        // would have settled on the machine's own bus.
        QVERIFY(QDBusConnection::sessionBus().connect(QString(), markerPath, markerInterface,
                                                      QStringLiteral("Marker"), this,
                                                      SLOT(onMarker())));
    }

    void cleanupTestCase()
    {
        UriNameCases::removeFiles(_folder.path());
        // The handle goes first, because a connection closes only once nothing refers to it any
        // more.
        _portalSide.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        _intruder.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("intruder"));
        _bus.kill();
        // Waits for the end of the process, as QProcess warns when it is destroyed while its
        // program still runs.
        _bus.waitForFinished();
    }

    void init()
    {
        _portal = std::make_unique<FakePortal>(*_portalSide);
        // SubPath makes the fake answer for the paths below portalPath too, which is how Close on
        // a request's path reaches it.
        QVERIFY(_portalSide->registerVirtualObject(portalPath, _portal.get(),
                                                   QDBusConnection::SubPath));
        // As xdg-desktop-portal does, it lets another portal take its name.
        QVERIFY(_portalSide->interface()
                    ->registerService(portalService, QDBusConnectionInterface::DontQueueService,
                                      QDBusConnectionInterface::AllowReplacement)
                    .isValid());
        _window = std::make_unique<KeyCountingWindow>();
        _window->show();
        _window->requestActivate();
        // Key clicks are the measure of whether the dialog blocks the window, so it has to be
        // active before any test begins.
        QVERIFY(QTest::qWaitForWindowActive(_window.get(), waitMs));
        _dialog = std::make_unique<PortalFileOpenDialog>(_dialogFolder);
    }

    void cleanup()
    {
        // The dialog goes before the portal's name is given up below, so that a request still open
        // cannot report that as a failure.
        _dialog.reset();
        _window.reset();
        _portalSide->unregisterService(portalService);
        // Whichever side holds the name after the test lets go of it. A TakeOver would otherwise
        // leave it with the intruder, and the next init could not register it.
        _intruder->unregisterService(portalService);
        // Has to come before the portal is deleted, as the connection holds a plain pointer to it.
        _portalSide->unregisterObject(portalPath, QDBusConnection::UnregisterTree);
        _portal.reset();
    }

    // Each row is a list of steps, played in order, and the one outcome that the whole list must
    // lead to.
    void endsEveryRequestOnceAndGivesTheWindowBack_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<Outcome>("outcome");

        using S = Step;
        using O = Outcome;
        QTest::newRow("chosen") << QList<S> { S::Reply, S::Answer } << O::Chosen;
        QTest::newRow("cancelled") << QList<S> { S::Reply, S::Cancel } << O::Cancelled;
        QTest::newRow("ended otherwise, as GTK's Escape")
            << QList<S> { S::Reply, S::EndOtherwise } << O::Cancelled;
        QTest::newRow("an unknown code") << QList<S> { S::Reply, S::EndWithCode7 } << O::Cancelled;
        QTest::newRow("answered twice") << QList<S> { S::Reply, S::Answer, S::Answer } << O::Chosen;
        QTest::newRow("answered, then cancelled")
            << QList<S> { S::Reply, S::Answer, S::Cancel } << O::Chosen;
        // Reply and Response are separate messages, so the Response can come first. It then has to
        // count, and the one after the reply has to change nothing.
        QTest::newRow("answered before the reply, and again after it")
            << QList<S> { S::Answer, S::Reply, S::Answer } << O::Chosen;
        QTest::newRow("answered, then an error reply")
            << QList<S> { S::Answer, S::ReplyWithError } << O::Chosen;
        QTest::newRow("a reply naming a request path of the portal's own")
            << QList<S> { S::ReplyWithItsOwnPath, S::Answer } << O::Chosen;
        // The stray answer has to be passed over. The row ends as Cancelled through the Cancel
        // after it, and would end as Chosen if the path were not checked.
        QTest::newRow("an answer on another path is not ours")
            << QList<S> { S::Reply, S::AnswerOnAnotherPath, S::Cancel } << O::Cancelled;
        QTest::newRow("an error reply") << QList<S> { S::ReplyWithError } << O::Failed;
        QTest::newRow("an error reply, then an answer")
            << QList<S> { S::ReplyWithError, S::Answer } << O::Failed;
        QTest::newRow("an error holding terminal controls")
            << QList<S> { S::ReplyWithHostileError } << O::Failed;
        // The malformed Response already ends the request as Failed, so the good answer after it
        // must not add a second outcome.
        QTest::newRow("a Response of signature u")
            << QList<S> { S::Reply, S::AnswerWithSignatureU, S::Answer } << O::Failed;
        QTest::newRow("a Response of signature sa{sv}")
            << QList<S> { S::Reply, S::AnswerWithSignatureSASV } << O::Failed;
        QTest::newRow("a Response of signature ia{sv}")
            << QList<S> { S::Reply, S::AnswerWithSignatureIASV } << O::Failed;
        QTest::newRow("uris as bytes")
            << QList<S> { S::Reply, S::AnswerWithUrisAsBytes } << O::Failed;
        QTest::newRow("uris as one string")
            << QList<S> { S::Reply, S::AnswerWithUrisAsString } << O::Failed;
        QTest::newRow("gone before replying") << QList<S> { S::Leave } << O::Failed;
        QTest::newRow("gone while its dialog is open")
            << QList<S> { S::Reply, S::Leave } << O::Failed;
        QTest::newRow("gone after answering, then an error reply")
            << QList<S> { S::Answer, S::Leave } << O::Chosen;
        QTest::newRow("its name taken by another program while its dialog is open")
            << QList<S> { S::Reply, S::TakeOver } << O::Failed;
        QTest::newRow("its name taken, and the new owner answers for the request")
            << QList<S> { S::Reply, S::TakeOver, S::AnswerAsTheNewOwner } << O::Failed;
        // The same pattern as the answer on another path: the intruder's answer must leave no
        // trace, and the real portal's Cancel ends the request.
        QTest::newRow("an answer from a program that is not the portal")
            << QList<S> { S::Reply, S::AnswerAsAnotherProgram, S::Cancel } << O::Cancelled;
        QTest::newRow("replied, never answers: Escape gives up")
            << QList<S> { S::Reply, S::PressEscape } << O::Cancelled;
        QTest::newRow("Escape, then a late answer")
            << QList<S> { S::Reply, S::PressEscape, S::Answer } << O::Cancelled;
        // Without steps nothing answers OpenFile, so this row takes as long as the timeout itself.
        QTest::newRow("no reply at all: Qt D-Bus's reply timeout") << QList<S> {} << O::Failed;
    }

    void endsEveryRequestOnceAndGivesTheWindowBack()
    {
        QFETCH(QList<Step>, steps);
        QFETCH(Outcome, outcome);
        const QVariant uris = QStringList { uriOf("b.csv"), uriOf("a, b's.csv") };
        // Made before the dialog opens, so that the check at the end covers what is logged during
        // the whole request.
        LogCapture log;

        open();
        // The call travels over the bus, and until it has arrived there is no openFile to reply to
        // and no path to answer on.
        QVERIFY2(QTest::qWaitFor([&] { return !_portal->request.isEmpty(); }, waitMs),
                 "The dialog should ask the portal.");
        QVERIFY2(!windowTakesKeys(), "The window should wait while the portal's dialog is open.");
        for (const Step step : steps) {
            run(step, uris);
            // A QVERIFY that fails inside run() returns from run() alone, so the loop has to stop
            // by itself.
            if (QTest::currentTestFailed())
                return;
        }

        // Qt D-Bus gives up on a reply after 25 s.
        QVERIFY2(QTest::qWaitFor([&] { return !_outcomes.isEmpty(); }, 40000),
                 "The request should end.");
        // The first outcome may come while later steps are still on their way. Waiting for them
        // gives a second outcome the chance to appear before the list is compared.
        QVERIFY2(steps.contains(Step::Leave) || allSentHasArrived(),
                 "Whatever the portal sent should have arrived.");
        QCOMPARE(_outcomes, QList<Outcome> { outcome });
        if (outcome == Outcome::Chosen)
            QCOMPARE(_chosen,
                     QStringList({ _folder.filePath("b.csv"), _folder.filePath("a, b's.csv") }));
        QVERIFY2(windowTakesKeys(), "The window should take keys again.");
        if (steps.contains(Step::PressEscape)) {
            // Close is sent to the portal over the bus and may arrive after the request has ended
            // for the program, so it is waited for.
            QVERIFY2(QTest::qWaitFor([&] { return _portal->closed == _portal->request; }, waitMs),
                     "Escape should close the portal's request.");
        }
        for (const LogCapture::Message &message : log.messages) {
            // The message goes through visibleInLog, so that a failing test does not itself write
            // the hidden characters to the terminal.
            QVERIFY2(!holdsHidden(message.text),
                     qPrintable("Nothing should be written raw: " + visibleInLog(message.text)));
        }
        QVERIFY2(!holdsHidden(_failure),
                 qPrintable("The reason should be written visibly: " + visibleInLog(_failure)));
    }

    // Escape, reply and answer follow each other without a pause. The answer must still count, so
    // Escape before the reply may neither end the request nor call Close.
    void escapeBeforeTheReplyWaitsForIt()
    {
        open();
        QVERIFY2(QTest::qWaitFor([&] { return !_portal->request.isEmpty(); }, waitMs),
                 "The dialog should ask the portal.");
        QTest::keyClick(_window.get(), Qt::Key_Escape);
        _portal->reply(_portal->request);
        _portal->respond(0, QStringList { uriOf("b.csv") });
        QVERIFY2(QTest::qWaitFor([&] { return !_outcomes.isEmpty(); }, waitMs),
                 "The answer should end the request.");
        QCOMPARE(_outcomes, QList<Outcome> { Outcome::Chosen });
        QVERIFY2(_portal->closed.isEmpty(),
                 "Escape before the reply should not close a dialog that is still opening.");
    }

    void takesAHundredThousandUrisInOneAnswer()
    {
        // The same file each time, so the size compared below also shows that duplicates are kept.
        // At some 40 characters a URI this is a message of about 4 MB, within the 64 MiB that
        // D-Bus allows an array.
        const QStringList uris(100000, uriOf("b.csv"));
        open();
        QVERIFY2(QTest::qWaitFor([&] { return !_portal->request.isEmpty(); }, waitMs),
                 "The dialog should ask the portal.");
        _portal->reply(_portal->request);
        _portal->respond(0, uris);

        QVERIFY2(QTest::qWaitFor([&] { return !_outcomes.isEmpty(); }, 60000),
                 "The answer should end the request.");
        QCOMPARE(_outcomes, QList<Outcome> { Outcome::Chosen });
        QCOMPARE(_chosen.size(), uris.size());
        QVERIFY2(windowTakesKeys(), "The window should take keys again.");
    }

    void leavesOutWhatIsNotExactlyTheChosenFile_data() { UriNameCases::addRows(_folder.path()); }

    void leavesOutWhatIsNotExactlyTheChosenFile()
    {
        // An empty chosen means that the URI must be left out; otherwise it is the path the dialog
        // must give for it.
        QFETCH(QByteArray, uri);
        QFETCH(QString, chosen);
        // Alone, and among enough files of the folder that the folder is read rather than each
        // file looked up.
        for (const int others : { 1, 100 }) {
            LogCapture log;
            // Without this, the second round would find the first round's path and reply to a call
            // that is already answered.
            _portal->request.clear();
            open();
            QVERIFY2(QTest::qWaitFor([&] { return !_portal->request.isEmpty(); }, waitMs),
                     "The dialog should ask the portal.");
            _portal->reply(_portal->request);
            _portal->respond(
                0, QStringList { QString::fromUtf8(uri) } + QStringList(others, uriOf("b.csv")));

            QVERIFY2(QTest::qWaitFor([&] { return !_outcomes.isEmpty(); }, waitMs),
                     "The answer should end the request.");
            // With others at 100, a URI that is taken gives 101 paths with its own first, and one
            // that is left out gives 100.
            QStringList expected(others, _folder.filePath("b.csv"));
            if (!chosen.isEmpty())
                expected.prepend(chosen);
            QCOMPARE(_chosen, expected);
            const QStringList warnings = log.texts(QtWarningMsg);
            // The log is new in each round, so one warning means one for this answer, however many
            // files surround the URI.
            if (chosen.isEmpty()) {
                QVERIFY2(warnings.size() == 1
                             && warnings.constFirst().contains(QString::fromUtf8(uri)),
                         qPrintable("A name left out should be named in a warning: "
                                    + warnings.join(u'|')));
            } else {
                QVERIFY2(warnings.isEmpty(),
                         qPrintable("Nothing should be warned of: " + warnings.join(u'|')));
            }
        }
    }

    // Files found missing once their folder is read, and URIs refused before: each warned of
    // once, in the answer's order.
    void warnsOfWhatIsLeftOutInTheAnswersOrder()
    {
        LogCapture log;
        open();
        QVERIFY2(QTest::qWaitFor([&] { return !_portal->request.isEmpty(); }, waitMs),
                 "The dialog should ask the portal.");
        _portal->reply(_portal->request);
        // The two kinds alternate: gone-1.csv and gone-2.csv are missing files, while notes.txt
        // and the https address are refused for what they are. Warnings written kind by kind would
        // put gone-2.csv second, where the check below expects notes.txt.
        const QStringList leftOut { uriOf("gone-1.csv"), uriOf("notes.txt"), uriOf("gone-2.csv"),
                                    QStringLiteral("https://example.org/x.csv") };
        _portal->respond(0,
                         QStringList { leftOut.at(0), leftOut.at(1), uriOf("ok.csv"), leftOut.at(2),
                                       leftOut.at(3) }
                             + QStringList(100, uriOf("b.csv")));

        QVERIFY2(QTest::qWaitFor([&] { return !_outcomes.isEmpty(); }, waitMs),
                 "The answer should end the request.");
        // ok.csv stands between URIs that are left out and still comes first, ahead of the hundred
        // copies.
        QCOMPARE(_chosen,
                 QStringList { _folder.filePath("ok.csv") }
                     + QStringList(100, _folder.filePath("b.csv")));
        const QStringList warnings = log.texts(QtWarningMsg);
        QVERIFY2(warnings.size() == leftOut.size(),
                 qPrintable("Each URI left out should be warned of once: " + warnings.join(u'|')));
        for (qsizetype i = 0; i < leftOut.size(); ++i) {
            QVERIFY2(warnings.at(i).contains(leftOut.at(i)),
                     qPrintable(QStringLiteral("Warning %1 should name %2: %3")
                                    .arg(i + 1)
                                    .arg(leftOut.at(i), warnings.join(u'|'))));
        }
    }

    void fileTransferGivesTheKeysFiles_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("retrieved");

        QTest::newRow("a key it knows") << "known" << true;
        QTest::newRow("a key it refuses") << "unknown" << false;
        QTest::newRow("an answer of another type") << "malformed" << false;
    }

    void fileTransferGivesTheKeysFiles()
    {
        QFETCH(QString, key);
        QFETCH(bool, retrieved);
        const QString documentsPath = QStringLiteral("/org/freedesktop/portal/documents");
        const QString documentsService = QStringLiteral("org.freedesktop.portal.Documents");
        // Lives on the stack while the bus connection holds a pointer to it. The guard below is
        // declared later and so runs earlier, also when a failed check returns from the test.
        FakeDocuments documents;
        documents.paths = QStringList { _folder.filePath("b.csv"), _folder.filePath("a, b's.csv") };
        QVERIFY(_portalSide->registerVirtualObject(documentsPath, &documents));
        QVERIFY(_portalSide->registerService(documentsService));
        const auto unregister = qScopeGuard([&] {
            _portalSide->unregisterService(documentsService);
            _portalSide->unregisterObject(documentsPath);
        });

        PortalFileTransfer transfer;
        QList<QStringList> answers;
        QString refusal;
        transfer.retrieve(
            key, [&](const QStringList &paths) { answers.append(paths); },
            [&](const QString &reason) { refusal = reason; });
        QVERIFY2(QTest::qWaitFor([&] { return !answers.isEmpty() || !refusal.isEmpty(); }, waitMs),
                 "The portal should answer.");
        if (retrieved) {
            // Compares a list of lists, so it holds only if the callback ran once and gave the
            // paths in their order.
            QCOMPARE(answers, QList<QStringList> { documents.paths });
        } else {
            QVERIFY2(answers.isEmpty() && !holdsHidden(refusal),
                     qPrintable("A refused key should give no files, and a reason written "
                                "visibly: "
                                + visibleInLog(refusal)));
        }
    }

    void asksWhetherAPortalRuns_data()
    {
        QTest::addColumn<FakePortal::Version>("version");
        QTest::addColumn<bool>("available");

        // No row without a portal: the bus would start the machine's own.
        QTest::newRow("a portal with a FileChooser") << FakePortal::Version::Known << true;
        QTest::newRow("a portal without one") << FakePortal::Version::Unknown << false;
        QTest::newRow("a portal that hangs: the bus's timeout")
            << FakePortal::Version::Never << false;
    }
    void asksWhetherAPortalRuns()
    {
        QFETCH(FakePortal::Version, version);
        QFETCH(bool, available);
        // Set before asking, since the fake reads it at the moment the Get call arrives.
        _portal->version = version;

        QList<bool> answers;
        PortalFileOpenDialog::askAvailable(this, [&](bool answer) { answers.append(answer); });
        // A caller may rely on the callback not running inside its own call, when it might not yet
        // be ready for the answer.
        QVERIFY2(answers.isEmpty(), "The answer should come later, not while asking.");
        QVERIFY2(QTest::qWaitFor([&] { return !answers.isEmpty(); }, 10000),
                 "The bus should answer, or time out.");
        QCOMPARE(answers, QList<bool> { available });
    }

    void fallBackToQtsDialogStartsInTheLastFolder_data()
    {
        QTest::addColumn<QList<Step>>("failure");
        QTest::addColumn<QString>("warned");

        // One failure comes in place of the reply and the other after it, while the portal's
        // dialog is open; both have to lead to Qt's dialog.
        QTest::newRow("an error reply")
            << QList<Step> { Step::ReplyWithError } << "no dialog today";
        QTest::newRow("its name taken by another program")
            << QList<Step> { Step::Reply, Step::TakeOver }
            << "another program took the desktop portal's name";
    }

    // The portal's failure hands over to Qt's dialog, which starts where the portal left off.
    void fallBackToQtsDialogStartsInTheLastFolder()
    {
        QFETCH(QList<Step>, failure);
        QFETCH(QString, warned);
        LogCapture log;
        // The facts are supplied at once instead of being asked of the system, with values under
        // which the portal is tried first, as the wait below confirms.
        SystemFileOpenDialog system(
            [](QObject *, QWindow *, const SystemFileOpenDialog::FactsAnswer &answer) {
                answer({ true, true, true, nullptr });
            });
        open(system);
        QVERIFY2(QTest::qWaitFor([&] { return !_portal->request.isEmpty(); }, waitMs),
                 "The portal should be asked first.");
        _portal->reply(_portal->request);
        _portal->respond(0, QStringList { uriOf("b.csv") });
        QVERIFY2(QTest::qWaitFor([&] { return !_outcomes.isEmpty(); }, waitMs),
                 "The portal's answer should end the request.");
        QCOMPARE(_outcomes, QList<Outcome> { Outcome::Chosen });

        // The first request was there to leave a last folder behind. Clearing its path lets the
        // wait below see the second one.
        _portal->request.clear();
        open(system);
        QVERIFY2(QTest::qWaitFor([&] { return !_portal->request.isEmpty(); }, waitMs),
                 "The portal should be asked again.");
        // The portal takes current_folder as bytes that end in a null, so for "/tmp/x" the six
        // bytes of the name are followed by one more.
        const QVariantMap options = qdbus_cast<QVariantMap>(_portal->openFile.arguments().at(2));
        QCOMPARE(options.value(QStringLiteral("current_folder")).toByteArray(),
                 QFile::encodeName(_folder.path()) + '\0');
        for (const Step step : failure)
            run(step, QVariant());

        QFileDialog *fileDialog = nullptr;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         // The fall-back dialog is not handed to the test, so it is looked for
                         // among the windows; hidden ones do not count.
                         for (QWidget *widget : QApplication::topLevelWidgets())
                             if (widget->isVisible() && qobject_cast<QFileDialog *>(widget))
                                 fileDialog = qobject_cast<QFileDialog *>(widget);
                         return fileDialog != nullptr;
                     },
                     40000),
                 "Qt's dialog should open in the failed portal's place.");
        QVERIFY2(fileDialog->directory() == QDir(_folder.path()),
                 "Qt's dialog should start in the folder of the portal's last choice.");
        fileDialog->reject();
        // Only the cancelled Qt dialog is reported. A Failed entry before it would mean that the
        // portal's failure had reached the caller in spite of the fall-back.
        QCOMPARE(_outcomes, QList<Outcome> { Outcome::Cancelled });
        const QStringList warnings = log.texts(QtWarningMsg);
        QVERIFY2(warnings.filter(warned).size() == 1,
                 qPrintable("The fall-back should be warned of once: " + warnings.join(u'|')));
    }
};

// With Qt Widgets in use this makes a QApplication, which QFileDialog needs. The moc file is
// included below because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TestPortalDialogOnBus)
#include "tst_portaldialogonbus.moc"
