#pragma once

#include <QString>
#include <QWidget>

class MyHomePageState;

// The home screen: an app bar with the title, and below it the selection field and the button
// that fills it, centred. The field is a view of the state's text controller, so it shows what
// the state holds after every change. Spreadsheets dropped anywhere on the screen are chosen as
// if in the dialog, and the platform's Open shortcut opens the dialog from anywhere in it.
class MyHomePage : public QWidget
{
    Q_OBJECT

public:
    MyHomePage(const QString &title, MyHomePageState &state, QWidget *parent = nullptr);

    const QString &title() const { return _title; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setDropHighlighted(bool highlighted);

    const QString _title;
    MyHomePageState &_state;
    QWidget *_appBar;
    bool _dropHighlighted = false;
};
