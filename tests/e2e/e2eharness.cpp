#include "e2eharness.h"

#include "sessionvariables.h"

#include <QDir>
#include <QFile>

QString logLine(const QStringList &paths)
{
    QStringList forms;
    for (const QString &path : paths)
        forms.append(QStringLiteral("File: '%1'").arg(path));
    return QLatin1Char('[') + forms.join(QLatin1String(", ")) + QLatin1Char(']');
}

bool isBackground(const QColor &c)
{
    return c.red() > 240 && c.green() > 240 && c.blue() > 240;
}

void stopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished();
}

QProcessEnvironment environmentWithoutSession()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : sessionVariables)
        environment.remove(QString::fromLatin1(name));
    environment.insert("LANG", "C.UTF-8");
    environment.insert("GSETTINGS_BACKEND", "memory");
    environment.insert("NO_AT_BRIDGE", "1");
    return environment;
}

void addDialogRows()
{
    QTest::addColumn<DialogKind>("kind");
    QTest::newRow("GTK dialog (GNOME)") << DialogKind::Gtk;
    QTest::newRow("Qt's own dialog") << DialogKind::Qt;
}

QTemporaryDir spreadsheetFolder(const QStringList &names)
{
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/brenvo e2e-XXXXXX"));
    for (const QString &name : names) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            qWarning("cannot make %s", qPrintable(file.fileName()));
    }
    return folder;
}

Picture Picture::of(const QImage &image)
{
    Picture picture { image, 0, QRect() };
    const int x = image.width() - 4;
    while (picture.appBarBottom < image.height()
           && image.pixelColor(x, picture.appBarBottom) == blue500)
        ++picture.appBarBottom;
    for (int y = picture.appBarBottom + 4; y < image.height(); ++y) {
        for (int col = 0; col < image.width(); ++col) {
            if (!isBackground(image.pixelColor(col, y)))
                picture.content |= QRect(col, y, 1, 1);
        }
    }
    return picture;
}

QPoint Picture::bodyCentre() const
{
    return QPoint(image.width() / 2, (appBarBottom + image.height()) / 2);
}

// The blue of a label's text: the button's label, Blue 800 and its antialiased edge, and the
// field's focus frame, not the button's faint hover tint.
static bool isLabelBlue(const QColor &c)
{
    return c.blue() - c.red() > 100 && c.blue() > 150;
}

int Picture::firstBlueColumnInBody(int from) const
{
    for (int col = qMax(from, content.left()); col <= content.right(); ++col) {
        for (int y = content.top(); y <= content.bottom(); ++y) {
            if (isLabelBlue(image.pixelColor(col, y)))
                return col;
        }
    }
    return -1;
}

QPoint Picture::fieldCentre() const
{
    return QPoint(content.left() + 100, content.center().y());
}

bool Picture::fieldHasTheKeyboard() const
{
    // The bottom edge of the style's frame is the lowest thing drawn below the field's text:
    // grey, and blue while the field has the keyboard. A selection stands above it.
    const QPoint centre = fieldCentre();
    int bottom = content.bottom();
    while (bottom > centre.y() && isBackground(image.pixelColor(centre.x(), bottom)))
        --bottom;
    for (int x = centre.x(); x < centre.x() + 10; ++x) {
        if (!isLabelBlue(image.pixelColor(x, bottom)))
            return false;
    }
    return true;
}

QPoint Picture::buttonCentre() const
{
    const int column = firstBlueColumnInBody(content.left() + 201);
    if (column < 0)
        return {};
    // Halfway down the label, not down the content: the field's blinking cursor reaches above
    // the rest, so the content's middle moves with the blink.
    int top = -1;
    int bottom = -1;
    for (int y = content.top(); y <= content.bottom(); ++y) {
        for (int x = column; x <= content.right(); ++x) {
            if (isLabelBlue(image.pixelColor(x, y))) {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
        }
    }
    return QPoint(column + 10, (top + bottom) / 2);
}

QStringList selectionLines(const QString &errors)
{
    QStringList lines;
    for (const QString &line : errors.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("[File: ")))
            lines.append(line);
    }
    return lines;
}

void saveForTheRecord(const QImage &image, const QString &name)
{
    QDir().mkpath(QStringLiteral(BRENVO_E2E_OUTPUT_DIR));
    image.save(QStringLiteral(BRENVO_E2E_OUTPUT_DIR "/%1.png").arg(name));
}
