#include "myhomepage.h"

#include "appbar.h"
#include "blueswatch.h"
#include "flatbutton.h"
#include "myhomepagestate.h"

#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QDropEvent>
#include <QKeySequence>
#include <QPainter>
#include <QShortcut>

#include <accessiblefactory.h>
#include <lineinput.h>

namespace {

// The screen is the window, and is heard as one: a plain widget would be a panel.
class WindowAccessible final : public QAccessibleWidget
{
public:
    explicit WindowAccessible(QWidget *window)
        : QAccessibleWidget(window, QAccessible::Window)
    { }
};

// Copy, never move, on every step of the drag: the files stay where they are.
bool takeAsCopy(QDropEvent *event)
{
    if (!(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

} // namespace

MyHomePage::MyHomePage(const QString &title, MyHomePageState &state, QWidget *parent)
    : QWidget(parent)
    , _title(title)
    , _state(state)
    , _appBar(new AppBar(title, this))
{
    installAccessibleFactory<MyHomePage, WindowAccessible>();
    setAcceptDrops(true);

    auto *field = new LineInput(state.controller(), this);
    field->setFixedWidth(200);
    field->setPlaceholderText(QStringLiteral("De files"));
    field->setRunSeparator(QStringLiteral(", "));

    auto *button = new FlatButton(QStringLiteral("Kies de files"), this);
    const auto choose = [this] { _state.ON_SelectSpreadsheet(windowHandle()); };
    connect(button, &QPushButton::clicked, this, choose);
    // QKeySequence::Open's first binding, from anywhere in the window. The tooltip names it, and
    // is the button's description for assistive technology: the shortcut is not the button's
    // own as well, or a screen reader would say it twice.
    auto *open = new QShortcut(QKeySequence(QKeySequence::Open), this);
    connect(open, &QShortcut::activated, this, choose);
    button->setToolTip(open->key().toString(QKeySequence::NativeText));

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch();
    row->addWidget(field, 0, Qt::AlignVCenter);
    row->addWidget(button, 0, Qt::AlignVCenter);
    row->addStretch();
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(_appBar);
    page->addStretch();
    page->addLayout(row);
    page->addStretch();

    // As on every desktop, a new window gives its first control the keyboard focus.
    field->setFocus();
}

// Shows over the body that a drag of spreadsheets will be taken.
void MyHomePage::paintEvent(QPaintEvent *)
{
    if (!_dropHighlighted)
        return;
    QPainter painter(this);
    const QRect body = rect().adjusted(0, _appBar->height(), 0, 0);
    QColor tint = BlueSwatch::shade500;
    tint.setAlphaF(0.08f);
    painter.fillRect(body, tint);
    painter.setPen(QPen(BlueSwatch::shade500, 2));
    painter.drawRect(QRectF(body).adjusted(1, 1, -1, -1));
}

void MyHomePage::setDropHighlighted(bool highlighted)
{
    _dropHighlighted = highlighted;
    update();
}

void MyHomePage::dragEnterEvent(QDragEnterEvent *event)
{
    if (_state.acceptsDrop(*event->mimeData()) && takeAsCopy(event))
        setDropHighlighted(true);
    else
        event->ignore();
}

void MyHomePage::dragMoveEvent(QDragMoveEvent *event)
{
    takeAsCopy(event);
}

void MyHomePage::dragLeaveEvent(QDragLeaveEvent *)
{
    setDropHighlighted(false);
}

void MyHomePage::dropEvent(QDropEvent *event)
{
    setDropHighlighted(false);
    if (_state.ON_DropSpreadsheets(*event->mimeData()))
        takeAsCopy(event);
    else
        event->ignore();
}
