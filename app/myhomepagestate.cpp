#include "myhomepagestate.h"

#include "logtext.h"
#include "spreadsheetdrop.h"
#include "systemfileopendialog.h"

#include <QLoggingCategory>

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

} // namespace

MyHomePageState::MyHomePageState(std::unique_ptr<FileOpenDialog> dialog, QObject *parent)
    : QObject(parent)
    , _dialog(std::move(dialog))
    , _controller(new TextController(this))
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

bool MyHomePageState::acceptsDrop(const QByteArray &uriList, const QList<QUrl> &urls) const
{
    return !_dialogOpen && !droppedSpreadsheetPaths(uriList, urls, supportedExtensions()).isEmpty();
}

bool MyHomePageState::ON_DropSpreadsheets(const QByteArray &uriList, const QList<QUrl> &urls)
{
    if (_dialogOpen)
        return false;
    const QStringList paths = droppedSpreadsheetPaths(uriList, urls, supportedExtensions());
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
    qDebug().noquote().nospace() << '[' << visibleInLog(text) << ']';

    _spreadsheet = std::move(selection);
    _controller->setText(text);
}
