/*
 * Decides once, in the constructor, whether commands must change account, and keeps the answer in
 * _switch. Only root switches; for anyone else command() returns its argument unchanged, hand()
 * succeeds without doing anything and cannotRun() finds no obstacle. Where root finds no such
 * account, _switch stays false as well, so failure() has to be read before the rest is relied on.
 */
#include "desktopuser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <pwd.h>
#include <sys/stat.h>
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
    // Changing the user and group ids alone would leave root's supplementary groups in force;
    // --clear-groups drops them.
    return QStringList {
        "setpriv",       "--reuid", QString::number(_uid), "--regid", QString::number(_gid),
        "--clear-groups"
    }
    + command;
}

bool DesktopUser::hand(const QString &path) const
{
    return !_switch || chown(QFile::encodeName(path).constData(), _uid, _gid) == 0;
}

QString DesktopUser::cannotRun(const QString &program) const
{
    if (!_switch)
        return QString();
    // Asks by running test -x as the user, which for a folder means that it may be entered. A
    // check that cannot start counts as a no.
    const auto mayRun = [this](const QString &path) {
        const QStringList asUser = command({ "test", "-x", path });
        QProcess check;
        check.start(asUser.value(0), asUser.mid(1));
        return check.waitForFinished() && check.exitStatus() == QProcess::NormalExit
            && check.exitCode() == 0;
    };
    if (mayRun(program))
        return QString();
    // The first folder on the way that the user may not enter, as mktemp -d makes them.
    QString blocked = program;
    // Climbs towards the root and overwrites blocked each time, so the topmost closed folder wins.
    // With /a/b closed, /a/b/c fails as well, but /a/b is what gets reported. If every folder can
    // be entered, the program itself stays named.
    for (QDir folder = QFileInfo(program).absoluteDir(); !folder.isRoot(); folder.cdUp()) {
        if (!mayRun(folder.path()))
            blocked = folder.path();
    }
    struct stat status = {};
    stat(QFile::encodeName(blocked).constData(), &status);
    // The mask drops the file type from st_mode, and base 8 prints the rest as chmod takes it,
    // such as 700.
    return QStringLiteral(
               "The desktop's user '%1' cannot run the program %2: it may not enter %3 (mode "
               "%4, owner %5). Run the tests from a checkout in a folder that others may enter, "
               "or as an ordinary user with sudo.")
        .arg(desktopAccount, program, blocked, QString::number(status.st_mode & 07777, 8),
             QFileInfo(blocked).owner());
}
