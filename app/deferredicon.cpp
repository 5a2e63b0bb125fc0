/*
 * Wraps a function that makes an icon in an icon engine, and calls it on first use. Drawing, size
 * and pixmap requests all go through icon(), which makes the icon if needed and hands the request
 * on to it.
 */
#include "deferredicon.h"

#include <QIconEngine>
#include <QPainter>

#include <memory>
#include <utility>

namespace {

class DeferredIconEngine final : public QIconEngine
{
public:
    explicit DeferredIconEngine(std::function<QIcon()> make)
        : _made(std::make_shared<Made>(Made { std::move(make), QIcon() }))
    { }

    // Copies the shared pointer, not the icon: whichever copy is used first makes the icon for
    // both.
    QIconEngine *clone() const override { return new DeferredIconEngine(*this); }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }

private:
    // Shared by the copies an icon makes of its engine, so that it is made once.
    struct Made
    {
        std::function<QIcon()> make;
        QIcon icon;
    };

    const QIcon &icon() const
    {
        // An empty function means the icon is already made. The exchange empties it before the
        // call, so a request arriving during the call finds a null icon instead of starting a
        // second one, and whatever the function captured is released afterwards.
        if (_made->make)
            _made->icon = std::exchange(_made->make, nullptr)();
        return _made->icon;
    }

    std::shared_ptr<Made> _made;
};

} // namespace

QIcon deferredIcon(std::function<QIcon()> make)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new DeferredIconEngine(std::move(make)));
}
