#include "myhomepagestate.h"

#include "logtext.h"
#include "spreadsheetdrop.h"
#include "systemfileopendialog.h"

#include <QLoggingCategory>
#include <QMimeData>

#include <spreadsheet.h>

namespace {

Q_LOGGING_CATEGORY(lcHomePage, "brenvo.pakbon.homepage")

QStringList supportedExtensions()
{
    QStringList extensions;
    for (const std::string &extension : Spreadsheet::getSupportedFileExtensions())
        extensions.append(QString::fromStdString(extension));
    return extensions;
}

QStringList droppedSpreadsheets(const QMimeData &data)
{
    const QByteArray uriList = data.data(QStringLiteral("text/uri-list"));
    return droppedSpreadsheetPaths(uriList, uriList.isEmpty() ? data.urls() : QList<QUrl>(),
                                   supportedExtensions());
}

} // namespace

MyHomePageState::MyHomePageState(std::unique_ptr<FileOpenDialog> dialog)
    : _dialog(std::move(dialog))
{ }

MyHomePageState::~MyHomePageState() = default;

std::unique_ptr<FileOpenDialog> MyHomePageState::defaultDialog()
{
    return std::make_unique<SystemFileOpenDialog>();
}

FileTypeGroup MyHomePageState::spreadsheetFileTypeGroup()
{
    const QString label = QLatin1String("Spreadsheets (")
        + supportedExtensions().join(QLatin1String(", ")) + QLatin1Char(')');
    return { label, supportedExtensions() };
}

void MyHomePageState::ON_SelectSpreadsheet(QWindow *window)
{
    if (_dialogOpen)
        return;
    _dialogOpen = true;
    // The state owns the dialog, so no answer can arrive after the state is gone.
    _dialog->open(
        window, spreadsheetFileTypeGroup(),
        [this](const QStringList &paths) {
            _dialogOpen = false;
            if (!paths.isEmpty())
                select(paths);
        },
        [this](const QString &reason) {
            _dialogOpen = false;
            qCWarning(lcHomePage).noquote()
                << "Could not choose spreadsheets, the selection is unchanged:" << reason;
        });
}

bool MyHomePageState::acceptsDrop(const QMimeData &data) const
{
    return !_dialogOpen && !droppedSpreadsheets(data).isEmpty();
}

bool MyHomePageState::ON_DropSpreadsheets(const QMimeData &data)
{
    if (_dialogOpen)
        return false;
    const QStringList paths = droppedSpreadsheets(data);
    if (paths.isEmpty())
        return false;
    select(paths);
    return true;
}

void MyHomePageState::select(const QStringList &paths)
{
    QList<SelectedFile> selection;
    selection.reserve(paths.size());
    for (const QString &path : paths)
        selection.append(SelectedFile { path });

    const QString text = joinedTextForms(selection);
    qDebug().noquote() << visibleInLog(QLatin1Char('[') + text + QLatin1Char(']'));

    _spreadsheet = std::move(selection);
    _controller.setText(text);
}
