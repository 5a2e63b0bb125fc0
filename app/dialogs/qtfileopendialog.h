#pragma once

#include "fileopendialog.h"

#include <QObject>
#include <QString>

// The open dialog through QFileDialog: with Native, the platform's own where Qt has one (macOS,
// Windows); with Widgets, always Qt's widget dialog, which works on every desktop.
class QtFileOpenDialog final : public QObject, public FileOpenDialog
{
    Q_OBJECT

public:
    enum class Look { Native, Widgets };

    explicit QtFileOpenDialog(Look look = Look::Native, QObject *parent = nullptr);

    void open(const FileTypeGroup &group, Chosen chosen, Failed failed) override;

    // The Qt name filter for a group: its label as it stands, then the patterns Qt matches on.
    static QString nameFilter(const FileTypeGroup &group);

private:
    Look _look;
    QString _lastFolder;
};
