#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QUrl>
#include <QWindow>

#include <cstdio>

// A small window that prints the clipboard's text, percent-encoded, once it has the keyboard:
// a Wayland compositor offers the clipboard to the focused client alone.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("clipboard"));
    const auto print = [&] {
        const QString text = QApplication::clipboard()->text();
        if (!window.isActiveWindow() || text.isEmpty())
            return;
        std::printf("%s\n", QUrl::toPercentEncoding(text).constData());
        std::fflush(stdout);
        QApplication::quit();
    };
    QObject::connect(QApplication::clipboard(), &QClipboard::dataChanged, &window, print);
    QObject::connect(&app, &QGuiApplication::focusWindowChanged, &window, print);
    window.resize(200, 80);
    window.show();
    return QApplication::exec();
}
