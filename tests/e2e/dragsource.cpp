#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

xcb_atom_t atomNamed(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie
        = xcb_intern_atom(connection, false, uint16_t(qstrlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Says each answer the drop target sends, so the harness moves and lets go only once the target
// has answered: "status accept" or "status refuse" for every position, "finished" for the drop.
class TargetAnswers : public QAbstractNativeEventFilter
{
public:
    explicit TargetAnswers(xcb_connection_t *connection)
        : _status(atomNamed(connection, "XdndStatus"))
        , _finished(atomNamed(connection, "XdndFinished"))
    { }

    bool nativeEventFilter(const QByteArray &, void *message, qintptr *) override
    {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto *client = static_cast<const xcb_client_message_event_t *>(message);
        if (client->type == _status)
            say((client->data.data32[1] & 1) != 0 ? "status accept" : "status refuse");
        else if (client->type == _finished)
            say("finished");
        return false;
    }

private:
    xcb_atom_t _status;
    xcb_atom_t _finished;
};

// A small window that drags the files named on its command line when pressed, as a file manager
// would, and prints "dragging" once the drag runs, then what the drop target made of them:
// "copy", "move", "link" or "ignore".
class DragSource : public QLabel
{
public:
    explicit DragSource(QList<QUrl> urls)
        : QLabel(QStringLiteral("drag me"))
        , _urls(std::move(urls))
    { }

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        auto *mimeData = new QMimeData;
        mimeData->setUrls(_urls);
        auto *drag = new QDrag(this);
        drag->setMimeData(mimeData);
        // Runs inside the drag's own event loop, so once the drag has taken the pointer.
        QTimer::singleShot(0, this, [] { say("dragging"); });
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction);
        say(action == Qt::CopyAction       ? "copy"
                : action == Qt::MoveAction ? "move"
                : action == Qt::LinkAction ? "link"
                                           : "ignore");
    }

private:
    QList<QUrl> _urls;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    auto *x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return 1;
    TargetAnswers answers(x11->connection());
    app.installNativeEventFilter(&answers);
    QList<QUrl> urls;
    for (const QString &argument : QApplication::arguments().mid(1))
        urls.append(QUrl::fromUserInput(argument));
    DragSource source(urls);
    source.setGeometry(0, 0, 120, 80);
    source.show();
    return QApplication::exec();
}
