#pragma once

#include "filedialogbackend.h"
#include "fileopendialog.h"

#include <memory>

// The program's open dialog: the back end that chooseFileDialogBackend() picks for this desktop
// when the dialog is first asked for, so that nothing of it loads at start. A portal that fails
// gives way to Qt's widget dialog for good.
class SystemFileOpenDialog final : public FileOpenDialog
{
public:
    SystemFileOpenDialog();
    ~SystemFileOpenDialog() override;

    void open(const FileTypeGroup &group, Chosen chosen, Failed failed) override;

private:
    static DesktopFacts currentDesktopFacts();
    static std::unique_ptr<FileOpenDialog> make(FileDialogBackend backend);

    FileDialogBackend _backend = FileDialogBackend::Platform;
    std::unique_ptr<FileOpenDialog> _dialog;
    std::unique_ptr<FileOpenDialog> _failedDialog;
};
