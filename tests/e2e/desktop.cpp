#include "desktop.h"

Desktop::Desktop() = default;

Desktop::~Desktop() = default;

void Desktop::typePath(DialogKind kind, const QString &path)
{
    // GTK's dialog opens its location field on Ctrl+L; Qt's has the keyboard in its name field.
    // Whatever either holds is replaced.
    keys(kind == DialogKind::Qt ? QStringList { "ctrl+a" } : QStringList { "ctrl+l", "ctrl+a" });
    type(path);
    if (kind != DialogKind::Qt)
        keys({ "Delete" }); // GTK completes names inline; the completion must not stay
    // Return in the field typed into takes what it holds, completion list shown or not; the
    // Open button's mnemonic would go to that list, and GNOME's header bar has none.
    keys({ "Return" });
}

void Desktop::enterPath(DialogKind kind, const QString &path)
{
    waitUntil([this] { return dialogHasTheKeyboard(); });
    typePath(kind, path);
    // GTK takes a typed file only once its location field has read the folder, and lets
    // Return pass until then: again, until the dialog has taken it and gone.
    if (kind != DialogKind::Qt)
        returnUntilClosed();
}

bool Desktop::returnUntilClosed()
{
    return waitUntil([this] {
        if (!dialogShown())
            return true;
        keys({ "Return" });
        return false;
    });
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

bool Desktop::startProgram(const QString &program, const QStringList &arguments,
                           const QProcessEnvironment &environment)
{
    _errors.clear();
    _program = std::make_unique<QProcess>();
    _program->setProcessEnvironment(environment);
    _program->start(program, arguments);
    return _program->waitForStarted(waitMs);
}

void Desktop::killProgram()
{
    if (!_program)
        return;
    _program->kill();
    _program->waitForFinished();
    _program.reset();
}
