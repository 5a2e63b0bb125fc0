#pragma once

#include <QList>
#include <QString>

// One file chosen in the open dialog, known by the path exactly as the dialog returned it.
struct SelectedFile
{
    QString path;

    // "File: '<path>'", with the path unescaped.
    QString toString() const;
};

// The text forms of the files joined by ", ", as the selection field shows them.
QString joinedTextForms(const QList<SelectedFile> &files);
