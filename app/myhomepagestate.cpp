/*
 * Turns a dialog's answer, a drop or a portal's transfer into the current selection. Whichever way
 * the files come, success ends in select(), which replaces the stored files and the field's text
 * together. A dialog's paths go there as given, while dropped ones are first checked against the
 * supported extensions. An open dialog shuts out drops, and a transfer tests for it again because
 * its answer comes later. Failures are logged and leave the selection alone.
 */
#include "myhomepagestate.h"

#include "logtext.h"
#include "spreadsheetdrop.h"
#include "systemfileopendialog.h"

#include <QLoggingCategory>
#include <QMimeData>

#ifdef BRENVO_FREEDESKTOP
#include "portalfiletransfer.h"
#endif

#include <spreadsheet.h>

namespace {

Q_LOGGING_CATEGORY(lcHomePage, "brenvo.pakbon.homepage")

QStringList supportedExtensions()
{
    // Both the dialog's filter and the drop checks take this list, so they agree on what counts as
    // a spreadsheet.
    QStringList extensions;
    for (const std::string &extension : Spreadsheet::getSupportedFileExtensions())
        extensions.append(QString::fromStdString(extension));
    return extensions;
}

} // namespace

MyHomePageState::MyHomePageState(std::unique_ptr<FileOpenDialog> dialog,
                                 std::unique_ptr<FileTransfer> transfer)
    : _dialog(std::move(dialog))
    , _transfer(std::move(transfer))
{ }

MyHomePageState::~MyHomePageState() = default;

std::unique_ptr<FileOpenDialog> MyHomePageState::defaultDialog()
{
    return std::make_unique<SystemFileOpenDialog>();
}

std::unique_ptr<FileTransfer> MyHomePageState::defaultTransfer()
{
#ifdef BRENVO_FREEDESKTOP
    return std::make_unique<PortalFileTransfer>();
#else
    // Null is a valid transfer: drops then work by path alone, and each use of _transfer tests it
    // first.
    return nullptr;
#endif
}

FileTypeGroup MyHomePageState::spreadsheetFileTypeGroup()
{
    // With the extensions xlsx and ods, the label reads "Spreadsheets (xlsx, ods)".
    const QString label = QLatin1String("Spreadsheets (")
        + supportedExtensions().join(QLatin1String(", ")) + QLatin1Char(')');
    return { label, supportedExtensions() };
}

void MyHomePageState::ON_SelectSpreadsheet(QWindow *window)
{
    // The state owns the dialog, so no answer can arrive after the state is gone.
    _dialog->open(
        window, spreadsheetFileTypeGroup(),
        [this](const QStringList &paths) {
            // A cancelled dialog answers with an empty list, not through the failure callback, and
            // must not clear the selection.
            if (!paths.isEmpty())
                select(paths);
        },
        [](const QString &reason) {
            qCWarning(lcHomePage).noquote()
                << "Could not choose spreadsheets, the selection is unchanged:" << reason;
        });
}

bool MyHomePageState::acceptsDrop(const QMimeData &data) const
{
    if (_dialog->isOpen())
        return false;
    const SpreadsheetDrop drop = readSpreadsheetDrop(data, supportedExtensions());
    // In a sandbox, a drop of host files that it cannot see is taken only to say why not.
    const bool sandboxed = _transfer && _transfer->sandboxed();
    return !drop.paths.isEmpty()
        || (sandboxed && (!drop.transferKey.isEmpty() || drop.missingHere));
}

bool MyHomePageState::ON_DropSpreadsheets(const QMimeData &data)
{
    if (_dialog->isOpen())
        return false;
    const SpreadsheetDrop drop = readSpreadsheetDrop(data, supportedExtensions());
    // Paths that can be read here win over a transfer key, even in a sandbox.
    if (!drop.paths.isEmpty()) {
        select(drop.paths);
        return true;
    }
    if (!_transfer || !_transfer->sandboxed())
        return false;
    if (!drop.transferKey.isEmpty()) {
        // The state owns the transfer, so no answer can arrive after the state is gone.
        _transfer->retrieve(
            drop.transferKey, [this](const QStringList &paths) { takeTransferred(paths); },
            [](const QString &reason) {
                qCWarning(lcHomePage).noquote()
                    << "The dropped files are refused: the file transfer portal refused their key:"
                    << reason;
            });
        // True means only that the drop is taken: the portal has yet to answer, and its files may
        // still be refused.
        return true;
    }
    if (drop.missingHere) {
        qCWarning(lcHomePage) << "The dropped files are refused: they do not exist inside the "
                                 "sandbox, and the drag offered no file transfer portal key for "
                                 "them";
    }
    return false;
}

void MyHomePageState::takeTransferred(const QStringList &paths)
{
    // The portal answers asynchronously, so the test made at the drop no longer holds.
    if (_dialog->isOpen()) {
        qCWarning(lcHomePage) << "The dropped files are refused: a dialog opened while the file "
                                 "transfer portal was asked for them";
        return;
    }
    // Checked as any other drop's, now that they are known.
    const QStringList spreadsheets
        = droppedSpreadsheetPaths(uriListOf(paths), {}, supportedExtensions());
    if (spreadsheets.isEmpty()) {
        qCWarning(lcHomePage) << "The dropped files are refused: the file transfer portal gave"
                              << paths.size() << "that are not all existing spreadsheets";
        return;
    }
    select(spreadsheets);
}

void MyHomePageState::select(const QStringList &paths)
{
    QList<SelectedFile> selection;
    selection.reserve(paths.size());
    for (const QString &path : paths)
        selection.append(SelectedFile { path });

    // The text is made before the move below, which leaves the local list without dependable
    // contents.
    const QString text = joinedTextForms(selection);
    qDebug().noquote().nospace() << '[' << visibleInLog(text) << ']';

    // Stored before the text is set, so whatever the text change sets off already finds the new
    // files.
    _spreadsheet = std::move(selection);
    _controller.setText(text);
}
