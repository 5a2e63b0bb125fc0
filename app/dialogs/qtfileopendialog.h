#pragma once

#include "fileopendialog.h"

#include <QObject>
#include <QString>

#include <memory>

class DialogFolder;
class QFileDialog;

// The open dialog through QFileDialog: with Native, the platform's own where Qt has one (macOS,
// Windows); with Widgets, always Qt's widget dialog, which works on every desktop. It starts in
// the folder it is given, and tells that folder where the user chose.
class QtFileOpenDialog final : public QObject, public FileOpenDialog
{
    Q_OBJECT

public:
    enum class Look { Native, Widgets };

    QtFileOpenDialog(Look look, DialogFolder &folder, QObject *parent = nullptr);
    ~QtFileOpenDialog() override;

    // The Qt name filter for a group: its label as it stands, then the patterns Qt matches on.
    static QString nameFilter(const FileTypeGroup &group);

protected:
    void show(QWindow *window, const FileTypeGroup &group, Chosen chosen, Failed failed) override;

private:
    Look _look;
    DialogFolder &_folder;
    // The last dialog, kept hidden once it has answered until the next one opens: a screen
    // reader announcing the window may still ask about the control that had the focus in it.
    std::unique_ptr<QFileDialog> _shown;
};
