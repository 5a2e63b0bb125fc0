/*
 * Builds the folder tree a desktop lives in and takes it down again, all under one temporary root.
 * make() opens the root to everyone, creates each folder and hands it over, and last closes the
 * runtime folder to all but its owner. The path methods only join names, so nothing stands there
 * until make() or makeOwn() has run. The destructor's body runs before _root is destroyed, so
 * mounts are gone before QTemporaryDir removes the tree.
 */
#include "desktopfolders.h"

#include <QDir>
#include <QFile>
#include <QProcess>

QString DesktopFolders::make(const DesktopUser *user, const QStringList &others)
{
    if (!_root.isValid())
        return QStringLiteral("No folders could be made for the desktop.");
    // QTemporaryDir makes its folder for its owner alone; without this another account could not
    // reach the folders inside, even those it owns.
    QFile::setPermissions(_root.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                              | QFileDevice::ReadOther | QFileDevice::ExeOther);
    for (const QString &folder : QStringList { "runtime", "home", "files" } + others) {
        // Each folder on the way is the user's too.
        QString made;
        // For "a/b" this makes and hands over "a", then "a/b". One mkpath() of the whole would
        // leave "a" belonging to the test's own account.
        for (const QString &part : folder.split(QLatin1Char('/'))) {
            made += (made.isEmpty() ? QString() : QStringLiteral("/")) + part;
            if (!QDir(_root.path()).mkpath(made) || (user && !user->hand(path(made))))
                return QStringLiteral("The desktop's folder %1 cannot be made its user's.")
                    .arg(path(made));
        }
    }
    QFile::setPermissions(runtime(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return QString();
}

QString DesktopFolders::makeOwn(const QString &name)
{
    QDir(_root.path()).mkpath(name);
    QFile::setPermissions(path(name),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path(name);
}

DesktopFolders::~DesktopFolders()
{
    // The document portal mounts its files in the runtime folder, and may not have let go of
    // them by the time the desktop ends.
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!_root.isValid() || !mounts.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : mounts.readAll().split('\n')) {
        // The second field is the mount point. The empty piece after the last newline has none,
        // and value(1) then gives an empty string that matches nothing.
        const QString point = QString::fromUtf8(line.split(' ').value(1));
        if (point.startsWith(_root.path() + QLatin1Char('/')))
            QProcess::execute(QStringLiteral("fusermount3"), { "-u", "-z", point });
    }
}
