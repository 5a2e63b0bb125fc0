#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <cstdio>

namespace {

// A small window that drags the files named on its command line when pressed, as a file manager
// would, and prints what the drop target made of them: "copy", "move", "link" or "ignore".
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
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction);
        const char *name = action == Qt::CopyAction ? "copy"
            : action == Qt::MoveAction              ? "move"
            : action == Qt::LinkAction              ? "link"
                                                    : "ignore";
        std::printf("%s\n", name);
        std::fflush(stdout);
    }

private:
    QList<QUrl> _urls;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (const QString &argument : QApplication::arguments().mid(1))
        urls.append(QUrl::fromUserInput(argument));
    DragSource source(urls);
    source.setGeometry(0, 0, 120, 80);
    source.show();
    return QApplication::exec();
}
