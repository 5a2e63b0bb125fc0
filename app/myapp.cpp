#include "myapp.h"

#include "blueswatch.h"
#include "deferredicon.h"
#include "freedmemory.h"
#include "myhomepage.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QLocale>
#include <QPalette>
#include <QStyleHints>
#include <QTimer>
#include <QWindow>

namespace {

const QString title = QStringLiteral("Brenvo - pakbon");

// Material's light greys: the body, the text on it, and the hint (4.6:1 on the field's white).
const QColor grey50(0xfa, 0xfa, 0xfa);
const QColor grey600(0x75, 0x75, 0x75);
const QColor grey900(0x21, 0x21, 0x21);

// Every colour set, so that no system appearance shows through: the style's light colours for
// the rest, the Blue swatch for what is selected and for links.
QPalette lightPalette()
{
    QPalette palette(grey50, grey50);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, grey50.darker(104));
    for (const QPalette::ColorRole role :
         { QPalette::Text, QPalette::WindowText, QPalette::ButtonText }) {
        palette.setColor(QPalette::Active, role, grey900);
        palette.setColor(QPalette::Inactive, role, grey900);
    }
    palette.setColor(QPalette::PlaceholderText, grey600);
    palette.setColor(QPalette::Highlight, BlueSwatch::shade700);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, BlueSwatch::shade800);
    palette.setColor(QPalette::LinkVisited, BlueSwatch::shade900);
    palette.setColor(QPalette::ToolTipBase, grey900);
    palette.setColor(QPalette::ToolTipText, Qt::white);
    return palette;
}

// The desktop's icon theme's icon by the desktop entry's name, else our own, in the sizes taskbars
// and window switchers show; X11 carries every size an icon has.
QIcon programIcon()
{
    constexpr int sizes[] = { 16, 32, 48, 64, 128 };
    QIcon ownIcon;
    for (const int size : sizes)
        ownIcon.addFile(QStringLiteral(":/brenvo/icons/brenvo-pakbon-%1.png").arg(size),
                        QSize(size, size));
    const QIcon themed = QIcon::fromTheme(QGuiApplication::desktopFileName(), ownIcon);
    QIcon icon;
    for (const int size : sizes)
        icon.addPixmap(themed.pixmap(size));
    return icon;
}

// Reading the icon theme's index takes milliseconds: it is read only where the platform draws the
// icon (X11 at once; Wayland only where the compositor takes window icons).
void setProgramIcon()
{
    QApplication::setWindowIcon(deferredIcon(programIcon));
}

// What waits until the window has drawn its first frame: the window icon, which finding in the
// desktop's icon theme would hold back, and then handing back the memory the start has freed. A
// window draws as it is exposed, so this waits for the first exposure to be handled, or for the
// current one where the window shows already.
class AfterFirstFrame final : public QObject
{
public:
    explicit AfterFirstFrame(QWindow *window)
        : QObject(window)
    {
        if (window->isExposed())
            runSoon();
        else
            window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            runSoon();
        }
        return false;
    }

private:
    void runSoon()
    {
        QTimer::singleShot(0, this, [this] {
            setProgramIcon();
            returnFreedMemory();
            deleteLater();
        });
    }
};

} // namespace

MyApp::MyApp(MyHomePageState &homeState)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Native styles draw in the system's appearance unless told otherwise.
    QGuiApplication::styleHints()->setColorScheme(Qt::ColorScheme::Light);
#endif
    QApplication::setPalette(lightPalette());

    _homePage = std::make_unique<MyHomePage>(title, homeState);
    _homePage->setWindowTitle(title);
    _homePage->resize(800, 600);
    _homePage->setMinimumSize(360, 160);
    _homePage->show();
    new AfterFirstFrame(_homePage->windowHandle());
}

MyApp::~MyApp() = default;
