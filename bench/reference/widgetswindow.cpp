// The reference for the program's window in plain Qt Widgets: the same layout (a Blue 500 bar
// with the title, a 200-px field and a flat button "Kies de files", centred) in stock widgets.
// The button asks the desktop portal for files and shows them as the program does, through
// QLineEdit, so that a large selection can be set beside the program's own field.
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantMap>
#include <QWidget>
#include <QtDebug>

#include <limits>

namespace {

const QColor blue500(0x21, 0x96, 0xf3);

class PortalAnswer final : public QObject
{
    Q_OBJECT

public:
    explicit PortalAnswer(QLineEdit *field)
        : _field(field)
    {
        QDBusConnection::sessionBus().connect(
            QString(), QString(), QStringLiteral("org.freedesktop.portal.Request"),
            QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
    }

    void ask() const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"),
            QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.FileChooser"), QStringLiteral("OpenFile"));
        call << QString() << QStringLiteral("Kies de files")
             << QVariantMap { { QStringLiteral("handle_token"), QStringLiteral("reference") },
                              { QStringLiteral("multiple"), true } };
        QDBusConnection::sessionBus().asyncCall(call);
    }

private slots:
    void onResponse(uint code, const QVariantMap &results)
    {
        if (code != 0)
            return;
        QStringList forms;
        for (const QString &uri : results.value(QStringLiteral("uris")).toStringList())
            forms.append(QLatin1String("File: '") + QUrl(uri).toLocalFile() + QLatin1Char('\''));
        const QString text = forms.join(QLatin1String(", "));
        qDebug().noquote() << QLatin1Char('[') + text + QLatin1Char(']');
        _field->setText(text);
    }

private:
    QLineEdit *_field;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Brenvo - pakbon"));
    window.resize(800, 600);

    auto *bar = new QLabel(window.windowTitle());
    bar->setContentsMargins(16, 0, 16, 0);
    bar->setFixedHeight(56);
    bar->setAutoFillBackground(true);
    QPalette barColours = bar->palette();
    barColours.setColor(QPalette::Window, blue500);
    barColours.setColor(QPalette::WindowText, Qt::white);
    bar->setPalette(barColours);
    QFont titleFont = bar->font();
    titleFont.setPixelSize(20);
    bar->setFont(titleFont);

    auto *field = new QLineEdit;
    // QLineEdit keeps 32,767 characters unless told otherwise; the program's field keeps all.
    field->setMaxLength(std::numeric_limits<int>::max());
    field->setFixedWidth(200);
    field->setPlaceholderText(QStringLiteral("De files"));
    auto *button = new QPushButton(QStringLiteral("Kies de files"));
    button->setFlat(true);
    QPalette buttonColours = button->palette();
    buttonColours.setColor(QPalette::ButtonText, blue500);
    button->setPalette(buttonColours);

    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(field);
    row->addWidget(button);
    row->addStretch();
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(bar);
    column->addStretch();
    column->addLayout(row);
    column->addStretch();

    PortalAnswer answer(field);
    QObject::connect(button, &QPushButton::clicked, &answer, &PortalAnswer::ask);
    window.show();
    return QApplication::exec();
}

#include "widgetswindow.moc"
