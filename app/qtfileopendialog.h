#pragma once

#include "fileopendialog.h"

#include <QObject>
#include <QString>

// The platform's own open dialog through QFileDialog: native on macOS, Windows and GNOME,
// Qt's widget dialog elsewhere.
class QtFileOpenDialog final : public QObject, public FileOpenDialog
{
    Q_OBJECT

public:
    using QObject::QObject;

    void open(const FileTypeGroup &group, Chosen chosen, Failed failed) override;

    // The Qt name filter for a group: its label as it stands, then the patterns Qt matches on.
    static QString nameFilter(const FileTypeGroup &group);

private:
    QString _lastDirectory;
};
