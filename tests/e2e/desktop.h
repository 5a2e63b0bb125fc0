#pragma once

#include "e2eharness.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

// A desktop the suites start and run the built program on, worked as a person would: keys to
// whatever has the keyboard, the open dialog seen come and go, the program's log read back. The
// steps a person takes in a dialog are written here once, in those terms, for every desktop.
class Desktop
{
public:
    Desktop();
    virtual ~Desktop();
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

    // Starts the desktop; says why not where it does not start.
    virtual QString start() = 0;
    // Ends the program started last, and what went with it.
    virtual void quit() = 0;
    // Key names and characters; "ctrl+l" style chords are pressed together.
    virtual void keys(const QStringList &chords) = 0;
    virtual void type(const QString &text) = 0;
    // Whether the dialog opened last is still shown.
    virtual bool dialogShown() = 0;
    // Whether the dialog opened last has the keyboard.
    virtual bool dialogHasTheKeyboard() = 0;

    // Types a path into the open dialog's location field and presses Return there.
    void typePath(DialogKind kind, const QString &path);
    // Types a path into the open dialog's location field and confirms it there, until the
    // dialog takes it.
    void enterPath(DialogKind kind, const QString &path);
    // Presses Return until the open dialog has gone; says whether it went in time.
    bool returnUntilClosed();

    // Everything the program wrote to standard error so far.
    QString errors();
    QStringList selectionsLogged();

protected:
    // Starts the program, or the built one run through it, with this environment; false where
    // it does not start.
    bool startProgram(const QString &program, const QStringList &arguments,
                      const QProcessEnvironment &environment);
    // Ends the program at once; nothing where none runs.
    void killProgram();
    QProcess *program() const { return _program.get(); }

private:
    std::unique_ptr<QProcess> _program;
    QString _errors;
};
