#include "desktopuser.h"

#include <QFile>

#include <pwd.h>
#include <unistd.h>

namespace {

// Any unprivileged account the system has.
constexpr const char *desktopAccount = "nobody";

} // namespace

DesktopUser::DesktopUser()
{
    if (geteuid() != 0)
        return;
    const passwd *user = getpwnam(desktopAccount);
    if (!user) {
        _failure = QStringLiteral("There is no user '%1' to run the desktop.").arg(desktopAccount);
        return;
    }
    _switch = true;
    _uid = user->pw_uid;
    _gid = user->pw_gid;
}

QStringList DesktopUser::command(const QStringList &command) const
{
    if (!_switch)
        return command;
    return QStringList {
        "setpriv",       "--reuid", QString::number(_uid), "--regid", QString::number(_gid),
        "--clear-groups"
    }
    + command;
}

bool DesktopUser::hand(const QString &folder) const
{
    return !_switch || chown(QFile::encodeName(folder).constData(), _uid, _gid) == 0;
}
