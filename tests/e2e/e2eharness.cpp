/*
 * Gives the suites their shared helpers for processes, log lines and records, and reads the
 * program's window from its pixels. Picture::of() measures the app bar and the bounding box of
 * everything drawn below it, and the other readings take their points from that box, so they hold
 * only while the window keeps its size and layout. Methods that take a later picture apply this
 * picture's box to the new pixels. The colour tests at the top decide what counts as label, accent
 * or background.
 */
#include "e2eharness.h"

#include "sessionvariables.h"

#include <QCoreApplication>
#include <QDir>

namespace {

const QColor blue500(0x21, 0x96, 0xf3);

// The blue of a label's text: the button's label, Blue 800 and its antialiased edge, and the
// field's focus frame, not the button's faint hover tint.
bool isLabelBlue(const QColor &c)
{
    // Blue 800, #1565c0, has red 21 and blue 192: it passes here, but falls short of the 200 that
    // isAccent() asks for. The accent #2196f3, with 33 and 243, passes both.
    return c.blue() - c.red() > 100 && c.blue() > 150;
}

// The accent colour itself, of the field's selection and of its focus frame's edges, without
// the antialiased shades around them.
bool isAccent(const QColor &c)
{
    return c.blue() - c.red() > 100 && c.blue() > 200;
}

} // namespace

bool isPortalDialog(DialogKind kind)
{
    return kind != DialogKind::Qt;
}

QString logLine(const QStringList &paths)
{
    return QLatin1Char('[') + fieldLine(paths) + QLatin1Char(']');
}

QString fieldLine(const QStringList &paths)
{
    QStringList forms;
    for (const QString &path : paths)
        forms.append(QStringLiteral("File: '%1'").arg(path));
    return forms.join(QLatin1String(", "));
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
    // The process gets five seconds to end by itself. The last wait lets QProcess take note of the
    // end after a kill, and returns at once if it has already ended.
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished();
}

bool hasEnded(const QProcess &process)
{
    // A process that was never started is NotRunning too; only its empty program name tells it
    // apart.
    return !process.program().isEmpty() && process.state() == QProcess::NotRunning;
}

void startCommand(QProcess &process, const QStringList &command)
{
    process.start(command.value(0), command.mid(1));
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

QStringList selectionLines(const QString &errors)
{
    QStringList lines;
    for (const QString &line : errors.split(QLatin1Char('\n'))) {
        // An empty selection, which logLine() writes as "[]", is not picked up.
        if (line.startsWith(QLatin1String("[File: ")))
            lines.append(line);
    }
    return lines;
}

Picture Picture::of(const QImage &image)
{
    Picture picture { image, 0, QRect() };
    if (image.isNull())
        return picture;
    // One column near the right edge stands for the whole bar. The match is exact, so the count
    // stops at the first row of any other shade and stays 0 where no bar is drawn.
    const int x = image.width() - 4;
    while (picture.appBarBottom < image.height()
           && image.pixelColor(x, picture.appBarBottom) == blue500)
        ++picture.appBarBottom;
    for (int y = picture.appBarBottom + 4; y < image.height(); ++y) {
        for (int col = 0; col < image.width(); ++col) {
            // Uniting single pixels grows the smallest rectangle around all that is drawn. A blank
            // body leaves it empty, with right() below left(), so loops over its columns do not
            // run.
            if (!isBackground(image.pixelColor(col, y)))
                picture.content |= QRect(col, y, 1, 1);
        }
    }
    return picture;
}

QRect Picture::windowIn(const QImage &screen)
{
    QRect bar;
    for (int y = 0; y < screen.height(); ++y) {
        int run = 0;
        for (int x = 0; x < screen.width(); ++x) {
            run = screen.pixelColor(x, y) == blue500 ? run + 1 : 0;
            // Only a run of 100 pixels counts as app bar, which keeps smaller blue drawings out.
            // The hundredth pixel adds the whole run: reached at x = 149, it adds columns 50 to
            // 149, and later pixels add themselves.
            if (run == 100)
                bar |= QRect(x - 99, y, 100, 1);
            else if (run > 100)
                bar |= QRect(x, y, 1, 1);
        }
    }
    if (bar.isEmpty())
        return {};
    // The window's light body ends where the desktop's dark background begins.
    int bottom = bar.bottom() + 1;
    // Follows the body down two columns inside the window's left edge. bottom ends one row past
    // the body, hence the bottom - 1 below.
    while (bottom < screen.height() && isBackground(screen.pixelColor(bar.left() + 2, bottom)))
        ++bottom;
    return QRect(bar.topLeft(), QPoint(bar.right(), bottom - 1));
}

bool Picture::isDrawn() const
{
    return appBarBottom > 0 && firstBlueColumnInBody() >= 0;
}

QPoint Picture::bodyCentre() const
{
    return QPoint(image.width() / 2, (appBarBottom + image.height()) / 2);
}

int Picture::firstBlueColumnInBody(int from) const
{
    // Goes column by column, so the result is the leftmost blue at any height, not the topmost.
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
    return inFieldText(100);
}

QPoint Picture::inFieldText(int x) const
{
    return QPoint(content.left() + x, content.center().y());
}

QPoint Picture::buttonCentre() const
{
    // Starts right of the field, since its focus frame would pass for label blue as well.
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
                // top keeps the first row with blue in it and bottom the last, so gaps between the
                // letters' strokes do not matter. A column was found above, so both are set by the
                // end.
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
        }
    }
    return QPoint(column + 10, (top + bottom) / 2);
}

bool Picture::fieldHasTheKeyboard() const
{
    if (!isDrawn())
        return false;
    // The bottom edge of the style's frame is the lowest thing drawn below the field's text:
    // grey, and blue while the field has the keyboard. A selection stands above it.
    const QPoint centre = fieldCentre();
    // Climbs from the lowest drawn row to the first pixel at the field's centre that is not
    // background, since the button may reach lower than the field.
    int bottom = content.bottom();
    while (bottom > centre.y() && isBackground(image.pixelColor(centre.x(), bottom)))
        --bottom;
    // Ten blue pixels side by side are asked for, so a single stray one does not pass for the
    // frame.
    for (int x = centre.x(); x < centre.x() + 10; ++x) {
        if (!isLabelBlue(image.pixelColor(x, bottom)))
            return false;
    }
    return true;
}

QPoint Picture::belowTheField() const
{
    return QPoint(image.width() / 2, image.height() - 40);
}

// The later picture must have this one's size and layout, as the row and columns searched are this
// one's.
bool Picture::showsASelection(const QImage &later) const
{
    const int y = content.center().y();
    for (int x = content.left(); x < content.left() + 190; ++x) {
        if (isAccent(later.pixelColor(x, y)))
            return true;
    }
    return false;
}

int Picture::accentFrameRows(const QImage &later) const
{
    const int x = content.left() + 190;
    int rows = 0;
    // Goes two rows beyond this picture's content, so that a frame drawn slightly lower in the
    // later picture is still counted.
    for (int y = content.top(); y <= content.bottom() + 2; ++y)
        rows += isAccent(later.pixelColor(x, y)) ? 1 : 0;
    return rows;
}

bool Picture::showsTheCursor(const QImage &later) const
{
    const int y = content.center().y();
    for (int x = content.left(); x < content.left() + 8; ++x) {
        const QColor c = later.pixelColor(x, y);
        // All three channels must be dark, so the accent blue of a focus frame, with blue at 243,
        // is not taken for the cursor.
        if (c.red() < 80 && c.green() < 80 && c.blue() < 80)
            return true;
    }
    return false;
}

QString recordPath(const QString &name)
{
    // Runs once, at the first call in the process: it empties the folder then, and later calls add
    // to it. The desktop's name in the folder keeps runs side by side from deleting each other's
    // records. The application's name must be set before that first call.
    static const QString folder = [] {
        QString suite = QCoreApplication::applicationName();
        const QString desktop = qEnvironmentVariable("BRENVO_E2E_DESKTOP");
        if (!desktop.isEmpty())
            suite += QLatin1Char('.') + desktop;
        QDir records(QStringLiteral(BRENVO_E2E_OUTPUT_DIR "/") + suite);
        records.removeRecursively();
        records.mkpath(QStringLiteral("."));
        return records.path();
    }();
    // A data tag may hold a slash.
    return folder + QLatin1Char('/') + QString(name).replace(QLatin1Char('/'), QLatin1Char('-'));
}

QString saveForTheRecord(const QImage &image, const QString &name)
{
    const QString path = recordPath(name + QStringLiteral(".png"));
    // An empty result tells the caller that nothing was written, as with a null image.
    return image.save(path) ? path : QString();
}
