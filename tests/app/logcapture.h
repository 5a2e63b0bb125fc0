/*
 * Swaps in its own Qt message handler on construction and puts the previous one back on
 * destruction, storing messages in between without passing them on. The handler is a plain
 * function, so it reaches the object through the static `current`, which allows one capture at a
 * time.
 */
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// Collects what the code under test writes to Qt's message handler, while it lives.
class LogCapture
{
public:
    struct Message
    {
        QtMsgType type;
        QString text;
    };

    LogCapture()
    {
        current = this;
        _previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        // The handler is restored before `current` is cleared, since handle() dereferences it.
        qInstallMessageHandler(_previous);
        current = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList texts(QtMsgType type) const
    {
        QStringList result;
        for (const Message &message : messages) {
            if (message.type == type)
                result.append(message.text);
        }
        return result;
    }

    QList<Message> messages;

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        current->messages.append({ type, text });
    }

    static inline LogCapture *current = nullptr;
    QtMessageHandler _previous;
};
