#include "qtfileopendialog.h"

#include "dialogcontent.h"
#include "dialogfolder.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QWindow>

QtFileOpenDialog::QtFileOpenDialog(Look look, DialogFolder &folder, QObject *parent)
    : QObject(parent)
    , _look(look)
    , _folder(folder)
{ }

QtFileOpenDialog::~QtFileOpenDialog() = default;

QString QtFileOpenDialog::nameFilter(const FileTypeGroup &group)
{
    return group.label + QLatin1String(" (") + globPatterns(group).join(QLatin1Char(' '))
        + QLatin1Char(')');
}

void QtFileOpenDialog::show(QWindow *window, const FileTypeGroup &group, Chosen chosen,
                            Failed failed)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        failed(QStringLiteral("the file dialog needs a QApplication"));
        return;
    }

    // Not deleted at once: a new dialog can be asked for from the last one's answer.
    if (_shown)
        _shown.release()->deleteLater();
    _shown = std::make_unique<QFileDialog>();
    QFileDialog *dialog = _shown.get();
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setOption(QFileDialog::DontUseNativeDialog, _look == Look::Widgets);
    dialog->setWindowTitle(dialogTitle());
    dialog->setNameFilter(nameFilter(group));
    dialog->setDirectory(_folder.start());

    // Tie the dialog to its window, so it opens in front of it and blocks it.
    // Both are set before it shows: a Wayland compositor learns them only then, and places the
    // dialog over its parent where it lets the client decide.
    dialog->setWindowModality(Qt::WindowModal);
    if (window) {
        dialog->createWinId();
        dialog->windowHandle()->setTransientParent(window);
    }

    connect(dialog, &QDialog::finished, this, [this, dialog, chosen](int result) {
        // Return in the name field can close the dialog with its list of completions still up.
        // Qt closes that list only once this answer has been handled, and until then it holds
        // the pointer: a click on the window meanwhile would be lost.
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->hide();
        if (result != QDialog::Accepted) {
            chosen({});
            return;
        }
        QStringList paths = dialog->selectedFiles();
        _folder.remember(paths);
        for (QString &path : paths)
            path = QDir::toNativeSeparators(path);
        chosen(paths);
    });

    dialog->open();
    if (!dialog->isVisible()) {
        _shown.reset();
        failed(QStringLiteral("the file dialog could not be shown"));
    }
}
