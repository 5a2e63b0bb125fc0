#pragma once

#include <QString>
#include <QStringList>

// Where the next open dialog starts, kept once for every back end, so that a dialog standing in
// for another starts where the user left off.
class DialogFolder
{
public:
    // The folder of the last choice while it still exists, else the home folder if it exists,
    // else the root. Never the working directory, which is nobody's place to start.
    QString start() const;

    // Takes the folder of the first path; no paths (a cancel) leave the folder as it is. The
    // folder of the file chosen, not the one the dialog showed: a path typed in full leaves
    // the dialog's own folder where it was.
    void remember(const QStringList &chosenPaths);

private:
    QString _last;
};
