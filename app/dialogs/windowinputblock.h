#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

// Keeps a window from taking input while a dialog of another process is open for it, as Qt does
// for its own window-modal dialogs. The window takes input again when this object goes. Escape
// pressed in the blocked window is passed on, for giving up on a dialog that never shows.
class WindowInputBlock final : public QObject
{
    Q_OBJECT

public:
    explicit WindowInputBlock(QWindow *window);
    ~WindowInputBlock() override;

signals:
    void escapePressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWindow> _window;
};
