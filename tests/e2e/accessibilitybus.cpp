/*
 * Drives other programs' widgets over the AT-SPI accessibility bus with blocking D-Bus calls. The
 * constructor asks the session bus for the accessibility bus's address, joins it there and
 * subscribes to focus events. Lookups start at the registry's root and descend depth first by role
 * and name, and what they find is then acted on or read out. A popup menu is reached through the
 * last focus event instead, so the event loop must have run since the menu took the focus. The
 * acting methods return an empty string on success and a sentence on failure.
 */
#include "accessibilitybus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace {

// Key of this connection in QtDBus's process-wide table. The constructor joins and the destructor
// leaves under it, so both must use the same name.
const QString connectionName = QStringLiteral("accessibility");

// Address of one element: an object path means something only together with the bus name of the
// application that owns it, so the two travel as a pair.
struct Accessible
{
    QString service;
    QString path;
};

} // namespace

// The element that last told the bus it took the focus.
class FocusWatch : public QObject
{
    Q_OBJECT

public:
    // Its path is empty until the first focus event. It is kept when the focus leaves, as only a
    // gain overwrites it.
    Accessible focused;

public slots:
    // Takes the whole message because the sender and path, which identify the element, are not
    // among the arguments. The arguments "focused", 1 store the sender; "focused", 0 reports a
    // loss and is passed over.
    void stateChanged(const QDBusMessage &message)
    {
        const QVariantList arguments = message.arguments();
        if (arguments.size() >= 2 && arguments.at(0).toString() == QLatin1String("focused")
            && arguments.at(1).toInt() == 1)
            focused = { message.service(), message.path() };
    }
};

namespace {

QDBusMessage call(const QDBusConnection &bus, const Accessible &node, const QString &interface,
                  const QString &method, const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        node.service, node.path, QStringLiteral("org.a11y.atspi.") + interface, method);
    message.setArguments(arguments);
    return bus.call(message);
}

// An error reply, a timeout included, and a reply without arguments both become T(): false, an
// empty string or an empty list. Callers thus cannot tell a refusal from a failed call.
template<typename T> T answer(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return T();
    return qdbus_cast<T>(reply.arguments().constFirst());
}

QVariant property(const QDBusConnection &bus, const Accessible &node, const QString &interface,
                  const QString &name)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        node.service, node.path, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    message.setArguments({ QStringLiteral("org.a11y.atspi.") + interface, name });
    // Get wraps its result in a variant, which is unwrapped here. A failed read gives an invalid
    // QVariant, which later reads as an empty string or 0.
    return answer<QDBusVariant>(bus.call(message)).variant();
}

QString accessibilityBusAddress(const QString &sessionBusAddress)
{
    const QString name = QStringLiteral("session-for-accessibility");
    const QDBusConnection session = QDBusConnection::connectToBus(sessionBusAddress, name);
    const QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    // The call blocks, so the address is in hand before the temporary connection's name is given
    // up.
    const QString address = answer<QString>(session.call(message));
    QDBusConnection::disconnectFromBus(name);
    return address;
}

QList<Accessible> childrenOf(const QDBusConnection &bus, const Accessible &parent)
{
    const QDBusMessage reply
        = call(bus, parent, QStringLiteral("Accessible"), QStringLiteral("GetChildren"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    QList<Accessible> children;
    // Each child comes as a (bus name, object path) structure, taken apart by hand. The const
    // matters: on a QDBusArgument it selects the reading overloads of beginArray and
    // beginStructure, where a non-const one would select those for writing.
    const auto array = reply.arguments().constFirst().value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        Accessible child;
        QDBusObjectPath path;
        array.beginStructure();
        array >> child.service >> path;
        array.endStructure();
        child.path = path.path();
        children.append(child);
    }
    array.endArray();
    return children;
}

// The file lists hold no buttons or fields, and walking a folder's rows one call each is slow.
bool mayHoldControls(const QString &role)
{
    static const QStringList lists { QStringLiteral("list"), QStringLiteral("list box"),
                                     QStringLiteral("table"), QStringLiteral("tree"),
                                     QStringLiteral("tree table") };
    return !lists.contains(role);
}

// Depth first, parent before children, so the first match in tree order wins. A list can itself be
// the match, but nothing below it is visited.
std::optional<Accessible> findAccessible(const QDBusConnection &bus, const Accessible &node,
                                         const QString &wantedRole, const QString &name)
{
    const QString role = answer<QString>(
        call(bus, node, QStringLiteral("Accessible"), QStringLiteral("GetRoleName")));
    // The name is asked for only once the role fits, which saves a round trip on every other
    // element.
    if (role == wantedRole
        && property(bus, node, QStringLiteral("Accessible"), QStringLiteral("Name")).toString()
            == name)
        return node;
    if (!mayHoldControls(role))
        return std::nullopt;
    for (const Accessible &child : childrenOf(bus, node)) {
        if (auto found = findAccessible(bus, child, wantedRole, name))
            return found;
    }
    return std::nullopt;
}

// The same walk as findAccessible, without stopping at a match: matches nested in one another are
// all gathered. A list is appended before the descent stops at it.
void collect(const QDBusConnection &bus, const Accessible &node, const QString &wantedRole,
             QList<Accessible> &found)
{
    const QString role = answer<QString>(
        call(bus, node, QStringLiteral("Accessible"), QStringLiteral("GetRoleName")));
    if (role == wantedRole)
        found.append(node);
    if (!mayHoldControls(role))
        return;
    for (const Accessible &child : childrenOf(bus, node))
        collect(bus, child, wantedRole, found);
}

// AT-SPI's states, as bits of the two words GetState answers.
enum State { Focusable = 11, Focused = 12, Sensitive = 24, Showing = 25 };

// The state's number divided by 32 picks the word, the remainder the bit: Showing, 25, is word 0,
// bit 25. An empty answer, as after a failed call, holds no state.
bool hasState(const QList<uint> &states, State state)
{
    const auto word = qsizetype(state / 32);
    return word < states.size() && (states.at(word) & (1u << (state % 32)));
}

// The registry's root, whose children are the applications on the bus; each search begins here.
const Accessible desktop { QStringLiteral("org.a11y.atspi.Registry"),
                           QStringLiteral("/org/a11y/atspi/accessible/root") };

} // namespace

AccessibilityBus::AccessibilityBus(const QString &sessionBusAddress)
    : _connection(
          QDBusConnection::connectToBus(accessibilityBusAddress(sessionBusAddress), connectionName))
    , _focusWatch(std::make_unique<FocusWatch>())
{
    // Empty service and path match every sender, so focus changes in any application arrive. The
    // slot is only called while this thread's event loop runs.
    _connection.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                        QStringLiteral("StateChanged"), _focusWatch.get(),
                        SLOT(stateChanged(QDBusMessage)));
}

AccessibilityBus::~AccessibilityBus()
{
    // Frees the name: connectToBus hands back the existing connection for a name still in use,
    // whatever address it is given, so a later object could not join another bus.
    QDBusConnection::disconnectFromBus(connectionName);
}

QString AccessibilityBus::pressButton(const QString &name) const
{
    if (!_connection.isConnected())
        return QStringLiteral("The accessibility bus could not be joined.");
    const std::optional<Accessible> button
        = findAccessible(_connection, desktop, QStringLiteral("push button"), name);
    if (!button)
        return QStringLiteral("No application on the bus has a push button named \"%1\".")
            .arg(name);
    const QString actionInterface = QStringLiteral("Action");
    // Reads as 0 when the property cannot be had, so the loop is skipped and the button is
    // reported as having no press action.
    const int actions
        = property(_connection, *button, actionInterface, QStringLiteral("NActions")).toInt();
    for (int index = 0; index < actions; ++index) {
        const auto actionName = answer<QString>(
            call(_connection, *button, actionInterface, QStringLiteral("GetName"), { index }));
        // Actions are run by index but recognised by name, so each name is asked for until "Press"
        // turns up.
        if (actionName != QLatin1String("Press"))
            continue;
        const bool done = answer<bool>(
            call(_connection, *button, actionInterface, QStringLiteral("DoAction"), { index }));
        return done ? QString()
                    : QStringLiteral("The button \"%1\" refused to be pressed.").arg(name);
    }
    return QStringLiteral("The button \"%1\" has no press action.").arg(name);
}

QString AccessibilityBus::setText(const QString &name, const QString &text) const
{
    if (!_connection.isConnected())
        return QStringLiteral("The accessibility bus could not be joined.");
    const std::optional<Accessible> field
        = findAccessible(_connection, desktop, QStringLiteral("text"), name);
    if (!field)
        return QStringLiteral("No application on the bus has a text field named \"%1\".").arg(name);
    const bool done = answer<bool>(call(_connection, *field, QStringLiteral("EditableText"),
                                        QStringLiteral("SetTextContents"), { text }));
    return done ? QString() : QStringLiteral("The text field \"%1\" refused the text.").arg(name);
}

namespace {

// Asks each element in turn, in the order given. An element that no longer answers still gets an
// entry, with its defaults: empty texts, false states and a null rectangle.
QList<AccessibilityBus::Element> describe(const QDBusConnection &bus,
                                          const QList<Accessible> &nodes)
{
    QList<AccessibilityBus::Element> found;
    for (const Accessible &node : nodes) {
        AccessibilityBus::Element element;
        element.name
            = property(bus, node, QStringLiteral("Accessible"), QStringLiteral("Name")).toString();
        const auto states = answer<QList<uint>>(
            call(bus, node, QStringLiteral("Accessible"), QStringLiteral("GetState")));
        element.focusable = hasState(states, Focusable);
        element.sensitive = hasState(states, Sensitive);
        element.showing = hasState(states, Showing);
        element.focused = hasState(states, Focused);
        // The argument is unsigned because D-Bus matches types strictly; 0 asks for screen
        // coordinates.
        const QDBusMessage extents
            = call(bus, node, QStringLiteral("Component"), QStringLiteral("GetExtents"), { 0u });
        if (extents.type() == QDBusMessage::ReplyMessage && !extents.arguments().isEmpty()) {
            int x = 0;
            int y = 0;
            int width = 0;
            int height = 0;
            const auto box = extents.arguments().constFirst().value<QDBusArgument>();
            box.beginStructure();
            box >> x >> y >> width >> height;
            box.endStructure();
            element.extents = QRect(x, y, width, height);
        }
        // From offset 0 to -1, which stands for the end of the text.
        element.text = answer<QString>(
            call(bus, node, QStringLiteral("Text"), QStringLiteral("GetText"), { 0, -1 }));
        found.append(element);
    }
    return found;
}

} // namespace

QList<AccessibilityBus::Element> AccessibilityBus::elements(const QString &role) const
{
    QList<Accessible> nodes;
    // Without a connection each call fails, so the walk ends at the root and the list is empty.
    collect(_connection, desktop, role, nodes);
    return describe(_connection, nodes);
}

QList<AccessibilityBus::Element> AccessibilityBus::rowsOfFocusedMenu() const
{
    const Accessible &row = _focusWatch->focused;
    if (row.path.isEmpty())
        return {};
    const QVariant parentProperty
        = property(_connection, row, QStringLiteral("Accessible"), QStringLiteral("Parent"));
    // The parent arrives as an undecoded structure in a QDBusArgument. An invalid variant, from a
    // row that has gone, does not convert and ends here.
    if (!parentProperty.canConvert<QDBusArgument>())
        return {};
    Accessible menu;
    QDBusObjectPath path;
    const auto parent = parentProperty.value<QDBusArgument>();
    parent.beginStructure();
    parent >> menu.service >> path;
    parent.endStructure();
    menu.path = path.path();
    // The focused row is among its parent's children, so it is in the result too.
    return describe(_connection, childrenOf(_connection, menu));
}

QString AccessibilityBus::grabFocus(const QString &role, const QString &name) const
{
    if (!_connection.isConnected())
        return QStringLiteral("The accessibility bus could not be joined.");
    const std::optional<Accessible> element = findAccessible(_connection, desktop, role, name);
    if (!element)
        return QStringLiteral("No application on the bus has a %1 named \"%2\".").arg(role, name);
    const bool taken = answer<bool>(
        call(_connection, *element, QStringLiteral("Component"), QStringLiteral("GrabFocus")));
    return taken ? QString()
                 : QStringLiteral("The %1 \"%2\" said it did not take the focus.").arg(role, name);
}

#include "accessibilitybus.moc"
