#pragma once

#include "desktopuser.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Everything of a desktop's own on disk, in one temporary folder that its user may enter: a
// runtime folder for its sockets (XDG_RUNTIME_DIR, its user's alone), a home, a folder for the
// files the tests choose, and whatever else it names, all its user's.
class DesktopFolders
{
public:
    DesktopFolders() = default;
    // Takes down what a portal mounted in them, so that they go with the desktop.
    ~DesktopFolders();
    DesktopFolders(const DesktopFolders &) = delete;
    DesktopFolders &operator=(const DesktopFolders &) = delete;

    // Makes the folders, the user's where one is given; says why not where it cannot.
    QString make(const DesktopUser *user, const QStringList &others = {});
    // Makes a folder for the test's own processes, its own alone; says where.
    QString makeOwn(const QString &name);
    QString path(const QString &name) const { return _root.filePath(name); }
    QString runtime() const { return path(QStringLiteral("runtime")); }
    QString home() const { return path(QStringLiteral("home")); }
    QString files() const { return path(QStringLiteral("files")); }

private:
    QTemporaryDir _root;
};
