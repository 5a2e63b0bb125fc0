#include "fileopendialog.h"

#include <utility>

void FileOpenDialog::open(QWindow *window, const FileTypeGroup &group, Chosen chosen, Failed failed)
{
    if (_open) {
        chosen({});
        return;
    }
    _open = true;
    // Closed before the answer is handled, which may ask for the next dialog.
    show(
        window, group,
        [this, chosen = std::move(chosen)](const QStringList &paths) {
            _open = false;
            chosen(paths);
        },
        [this, failed = std::move(failed)](const QString &reason) {
            _open = false;
            failed(reason);
        });
}
