#include "desktop.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <utility>

Desktop::Desktop() = default;

Desktop::~Desktop() = default;

QString Desktop::cannotRunTheProgram() const
{
    return QString();
}

bool Desktop::fieldHasTheKeyboard()
{
    return Picture::of(windowPicture()).fieldHasTheKeyboard();
}

bool Desktop::moveDialogAside()
{
    return false;
}

QTemporaryDir Desktop::spreadsheetFolder(const QStringList &names) const
{
    QTemporaryDir folder(filesFolder() + QStringLiteral("/brenvo e2e-XXXXXX"));
    // Where the desktop runs as a user of its own, that user reads it.
    QFile::setPermissions(folder.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                              | QFileDevice::ReadOther | QFileDevice::ExeOther);
    for (const QString &name : names) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            qWarning("cannot make %s", qPrintable(file.fileName()));
    }
    return folder;
}

Picture Desktop::drawnPicture()
{
    Picture picture;
    waitUntil([&] {
        picture = Picture::of(windowPicture());
        return picture.isDrawn();
    });
    return picture;
}

bool Desktop::readLayout()
{
    movePointerAway();
    Picture picture = Picture::of(windowPicture());
    Picture previous;
    const bool agreed = waitUntil([&] {
        previous = std::exchange(picture, Picture::of(windowPicture()));
        return picture.isDrawn() && picture.buttonCentre() == previous.buttonCentre()
            && picture.content == previous.content;
    });
    _layout = agreed ? picture : Picture();
    return agreed;
}

void Desktop::pressButton()
{
    clickAt(_layout.buttonCentre());
}

bool Desktop::openDialog()
{
    pressButton();
    return waitForDialog();
}

bool Desktop::waitForDialog()
{
    return waitUntil([this] { return !dialogs().isEmpty(); })
        && waitUntil([this] { return dialogs().value(0).focused; });
}

void Desktop::typePath(DialogKind kind, const QString &path)
{
    // GTK's dialogs open their location field on Ctrl+L; Qt's and KDE's have the keyboard in
    // their name field. Whatever either holds is replaced.
    const bool gtk
        = kind == DialogKind::Gtk || kind == DialogKind::Gnome || kind == DialogKind::Portal;
    keys(gtk ? QStringList { "ctrl+l", "ctrl+a" } : QStringList { "ctrl+a" });
    type(path);
    if (gtk)
        keys({ "Delete" }); // GTK completes names inline; the completion must not stay
    // Return in the field typed into takes what it holds, completion list shown or not; the
    // Open button's mnemonic would go to that list, and GNOME's header bar has none.
    keys({ "Return" });
}

bool Desktop::enterPath(DialogKind kind, const QString &path)
{
    if (!waitUntil([this] { return dialogs().value(0).focused; })) {
        qWarning("The dialog never had the keyboard, so no path was typed into it.");
        return false;
    }
    if (kind == DialogKind::Qt || kind == DialogKind::Kde) {
        // A key can be lost on its way while the dialog's list of completions opens or closes
        // (seen with KWin's fake input on a busy machine). The dialog then refuses what it took:
        // it says so in a message of its own, or opens the folder the text names. The path is
        // typed again, as a person would; the program has been told nothing meanwhile.
        constexpr int tries = 3;
        for (int typed = 1; typed <= tries; ++typed) {
            typePath(kind, path);
            waitUntil([this] { return dialogs().size() != 1; });
            if (dialogs().isEmpty())
                return true;
            if (typed == tries)
                break;
            qWarning("The dialog did not take the typed path (a key lost on the way?): it is "
                     "typed again.");
            if (dialogs().size() > 1)
                keys({ "Return" }); // the message's only button
            if (!waitUntil([this] {
                    const QList<Window> shown = dialogs();
                    return shown.size() == 1 && shown.constFirst().focused;
                }))
                break;
        }
        return false;
    }
    // GTK takes a typed file only once its location field has read the folder, and lets
    // Return pass until then: the path is typed again until the dialog has taken it. GNOME
    // 48's dialog then shows the file chosen in its folder and opens it on the next Return
    // (one that came while it still read the folder was seen to answer with the folder itself);
    // GNOME 51's opens the folder first, and takes the file typed again there.
    waitUntil([&] {
        if (dialogs().isEmpty())
            return true;
        typePath(kind, path);
        return waitUntil([this] { return dialogs().isEmpty() || dialogWouldOpen(); }, 3000);
    });
    return returnUntilClosed();
}

bool Desktop::returnUntilClosed()
{
    return waitUntil([this] {
        if (dialogs().isEmpty())
            return true;
        keys({ "Return" });
        return false;
    });
}

bool Desktop::waitForDialogToClose()
{
    return waitUntil([this] { return dialogs().isEmpty(); });
}

QString Desktop::fieldText()
{
    // Where no picture tells where the field stands, it has the keyboard as the window has.
    if (!_layout.image.isNull())
        clickAt(_layout.fieldCentre());
    if (!waitUntil([this] { return fieldHasTheKeyboard(); })) {
        qWarning("The field never had the keyboard, so its text could not be copied.");
        return QString();
    }
    keys({ "ctrl+a" });
    return copySelection();
}

void Desktop::typeIntoField(const QString &text)
{
    clickAt(_layout.fieldCentre());
    waitUntil([this] { return fieldHasTheKeyboard(); });
    keys({ "ctrl+a", "BackSpace" });
    type(text);
}

QList<Window> dialogsAmong(const QList<Window> &windows)
{
    QList<Window> found;
    for (const Window &each : windows) {
        if (each.title.startsWith(dialogTitle))
            found.append(each);
    }
    return found;
}

QString Desktop::errors()
{
    if (_program)
        _errors += QString::fromUtf8(_program->readAllStandardError());
    return _errors;
}

QStringList Desktop::selectionsLogged()
{
    return selectionLines(errors());
}

QString Desktop::keepForTheRecord(const QString &name)
{
    QStringList kept;
    const QString picture = saveForTheRecord(screenPicture(), name);
    if (!picture.isEmpty())
        kept.append(QStringLiteral("a picture of the screen in %1").arg(picture));
    QFile log(recordPath(name + QStringLiteral(".stderr.txt")));
    if (_program && log.open(QIODevice::WriteOnly)) {
        log.write(errors().toUtf8());
        kept.append(QStringLiteral("the program's standard error in %1").arg(log.fileName()));
    }
    kept.append(QStringLiteral("the desktop's logs in ") + logs().join(QLatin1String(", ")));
    QStringList sentences;
    QString gone = ended();
    if (!gone.isEmpty())
        sentences.append(gone.replace(0, 1, gone.at(0).toUpper()) + QLatin1Char('.'));
    if (_program && _program->state() == QProcess::NotRunning)
        sentences.append(
            QStringLiteral("The program ended with status %1.").arg(_program->exitCode()));
    sentences.append(QStringLiteral("Kept ") + kept.join(QLatin1String("; ")) + QLatin1Char('.'));
    return sentences.join(QLatin1Char(' '));
}

bool Desktop::startProgram(const QStringList &command, const QProcessEnvironment &environment)
{
    _errors.clear();
    _layout = Picture();
    _program = std::make_unique<QProcess>();
    _program->setProcessEnvironment(environment);
    startCommand(*_program, command);
    return _program->waitForStarted(waitMs);
}

QString Desktop::readClipboard(const QStringList &runAs, const QProcessEnvironment &environment)
{
    QProcess reader;
    reader.setProcessEnvironment(environment);
    startCommand(reader, runAs + QStringList { QStringLiteral(BRENVO_E2E_CLIPBOARD_READER) });
    if (!reader.waitForFinished(waitMs))
        reader.kill();
    reader.waitForFinished();
    return QUrl::fromPercentEncoding(reader.readAllStandardOutput().trimmed());
}

void Desktop::killProgram()
{
    if (!_program)
        return;
    errors();
    _program->kill();
    _program->waitForFinished();
    _program.reset();
}
