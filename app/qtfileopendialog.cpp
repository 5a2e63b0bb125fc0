#include "qtfileopendialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QWindow>

namespace {

// GTK's dialog and the desktop portal match patterns by case; REPORT.XLSX is a spreadsheet too.
// macOS and Windows ignore case already, and Windows takes no bracket patterns.
QString caseFolded(const QString &extension)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    QString pattern;
    for (const QChar c : extension) {
        const QChar upper = c.toUpper();
        if (upper == c)
            pattern += c;
        else
            pattern += QLatin1Char('[') + c + upper + QLatin1Char(']');
    }
    return pattern;
#else
    return extension;
#endif
}

} // namespace

QString QtFileOpenDialog::nameFilter(const FileTypeGroup &group)
{
    QStringList patterns;
    for (const QString &extension : group.extensions)
        patterns.append(QLatin1String("*.") + caseFolded(extension));
    return group.label + QLatin1String(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

void QtFileOpenDialog::open(const FileTypeGroup &group, Chosen chosen, Failed failed)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        failed(QStringLiteral("the file dialog needs a QApplication"));
        return;
    }

    auto *dialog = new QFileDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilter(nameFilter(group));
    // A program started from the Finder runs in '/', which is nobody's place to start from.
    dialog->setDirectory(_lastDirectory.isEmpty() ? QDir::homePath() : _lastDirectory);

    // Tie the dialog to the window it was asked from, so it opens in front of it and blocks it.
    if (QWindow *window = QGuiApplication::focusWindow()) {
        dialog->createWinId();
        dialog->windowHandle()->setTransientParent(window);
    }

    connect(dialog, &QDialog::finished, this, [this, dialog, chosen](int result) {
        if (result != QDialog::Accepted) {
            chosen({});
            return;
        }
        _lastDirectory = dialog->directory().absolutePath();
        QStringList paths = dialog->selectedFiles();
        for (QString &path : paths)
            path = QDir::toNativeSeparators(path);
        chosen(paths);
    });

    dialog->open();
    if (!dialog->isVisible()) {
        dialog->deleteLater();
        failed(QStringLiteral("the file dialog could not be shown"));
    }
}
