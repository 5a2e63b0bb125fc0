#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWindow;

// One labelled group of file-name extensions (lower case, no dot) that the dialog accepts.
struct FileTypeGroup
{
    QString label;
    QStringList extensions;
};

// The platform's file-open dialog, kept behind this seam so that tests can answer in its place.
// One dialog at a time, as a modal dialog would have it: not every desktop keeps the window's
// keys and clicks from reaching it while another process's dialog, or Qt's on Wayland, is open.
class FileOpenDialog
{
public:
    using Chosen = std::function<void(const QStringList &paths)>;
    using Failed = std::function<void(const QString &reason)>;

    FileOpenDialog() = default;
    virtual ~FileOpenDialog() = default;
    FileOpenDialog(const FileOpenDialog &) = delete;
    FileOpenDialog &operator=(const FileOpenDialog &) = delete;

    // Lets the user choose one or more existing files of the group's types, in a dialog that
    // belongs to the window (none: a dialog on its own), without blocking the event loop.
    // Exactly one callback runs, once: chosen with the full paths in the dialog's order (none on
    // cancel), or failed with a reason when the dialog cannot do its work. No callback runs once
    // the dialog is destroyed. While a dialog is open, a further request chooses nothing, at once.
    void open(QWindow *window, const FileTypeGroup &group, Chosen chosen, Failed failed);
    bool isOpen() const { return _open; }

protected:
    // Shows the dialog as open() describes, to a request that finds none open.
    virtual void show(QWindow *window, const FileTypeGroup &group, Chosen chosen, Failed failed)
        = 0;

private:
    bool _open = false;
};
