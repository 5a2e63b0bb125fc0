#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

// Who runs a desktop that refuses root: root (as on CI) hands it to an unprivileged account,
// anyone else runs it as themselves.
class DesktopUser
{
public:
    DesktopUser();

    // Empty where there is a user to run as; otherwise why not.
    const QString &failure() const { return _failure; }
    // The command, run as that user.
    QStringList command(const QStringList &command) const;
    // Makes the file or folder that user's own; false where it cannot.
    bool hand(const QString &path) const;
    // Empty where that user may run the program; otherwise why not, in words a person can act on.
    QString cannotRun(const QString &program) const;

private:
    bool _switch = false;
    uid_t _uid = 0;
    gid_t _gid = 0;
    QString _failure;
};
