/*
 * Chooses the back end of the open dialog on the first request and sends requests on to it. That
 * request waits in _waiting while the facts are gathered; takeFacts() then builds _dialog and
 * opens it. Later requests find _dialog and skip the query. While the portal is in use, its
 * failure callback is wrapped so that the same request is opened again in the widget dialog.
 */
#include "systemfileopendialog.h"

#include "qtfileopendialog.h"

#include <QGuiApplication>
#include <QLoggingCategory>

#include <utility>

#ifdef BRENVO_FREEDESKTOP
#include "portalfileopendialog.h"
#include "waylandwindowexport.h"
#endif

namespace {

Q_LOGGING_CATEGORY(lcDialog, "brenvo.pakbon.dialog")

} // namespace

FileDialogBackend chooseFileDialogBackend(const DesktopFacts &facts)
{
    if (!facts.freedesktop)
        return FileDialogBackend::Platform;
    // With a portal but no exported window, as on Wayland when the handle is empty, the answer is
    // Widgets.
    if (facts.portalAnswers && facts.windowExportable)
        return FileDialogBackend::Portal;
    return FileDialogBackend::Widgets;
}

SystemFileOpenDialog::SystemFileOpenDialog()
    : SystemFileOpenDialog(queryDesktopFacts)
{ }

SystemFileOpenDialog::SystemFileOpenDialog(FactsQuery queryFacts)
    : _queryFacts(std::move(queryFacts))
{ }

SystemFileOpenDialog::~SystemFileOpenDialog() = default;

void SystemFileOpenDialog::queryDesktopFacts(QObject *context, QWindow *window, FactsAnswer answer)
{
#ifdef BRENVO_FREEDESKTOP
    // The answer comes later, so the window is held by a QPointer: if it has gone, the export gets
    // null, its handle stays empty and the choice falls to Widgets.
    PortalFileOpenDialog::askAvailable(
        context, [window = QPointer<QWindow>(window), answer = std::move(answer)](bool available) {
            DesktopFacts facts;
            facts.freedesktop = true;
            facts.portalAnswers = available;
            if (QGuiApplication::platformName() == QLatin1String("xcb")) {
                facts.windowExportable = true;
            } else if (available) {
                // Made only once a portal has answered, since the export waits for the compositor.
                facts.windowExport = std::make_shared<WaylandWindowExport>(window);
                facts.windowExportable = !facts.windowExport->handle().isEmpty();
            }
            answer(facts);
        });
#else
    Q_UNUSED(context);
    Q_UNUSED(window);
    answer(DesktopFacts {});
#endif
}

std::unique_ptr<FileOpenDialog>
SystemFileOpenDialog::make(FileDialogBackend backend,
                           std::shared_ptr<WaylandWindowExport> windowExport)
{
    switch (backend) {
    case FileDialogBackend::Portal:
#ifdef BRENVO_FREEDESKTOP
        return std::make_unique<PortalFileOpenDialog>(_folder, std::move(windowExport));
#else
        break; // chosen only where there is a portal to ask
#endif
    case FileDialogBackend::Widgets:
        return std::make_unique<QtFileOpenDialog>(QtFileOpenDialog::Look::Widgets, _folder);
    case FileDialogBackend::Platform:
        break;
    }
    // Portal ends up here too in a build without it.
    return std::make_unique<QtFileOpenDialog>(QtFileOpenDialog::Look::Native, _folder);
}

void SystemFileOpenDialog::show(QWindow *window, const FileTypeGroup &group, Chosen chosen,
                                Failed failed)
{
    if (_dialog) {
        openChosen(window, group, std::move(chosen), std::move(failed));
        return;
    }
    // Stored before the query starts, because the answer may come before the call returns, as it
    // does off freedesktop.
    _waiting = Waiting { window, group, std::move(chosen), std::move(failed) };
    _queryFacts(this, window, [this](const DesktopFacts &facts) { takeFacts(facts); });
}

void SystemFileOpenDialog::takeFacts(const DesktopFacts &facts)
{
    _backend = chooseFileDialogBackend(facts);
    _dialog = make(_backend, facts.windowExport);
    Waiting waiting = std::move(*_waiting);
    // Moving out of an optional leaves it engaged, so it is emptied by hand.
    _waiting.reset();
    openChosen(waiting.window, waiting.group, std::move(waiting.chosen), std::move(waiting.failed));
}

void SystemFileOpenDialog::openChosen(QWindow *window, const FileTypeGroup &group, Chosen chosen,
                                      Failed failed)
{
    if (_backend != FileDialogBackend::Portal) {
        _dialog->open(window, group, std::move(chosen), std::move(failed));
        return;
    }
    // The callbacks are copied, not moved: the wrapper needs its own pair to hand the request on.
    _dialog->open(
        window, group, chosen,
        [this, window = QPointer<QWindow>(window), group, chosen, failed](const QString &reason) {
            fallBackToWidgets(window, group, chosen, failed, reason);
        });
}

void SystemFileOpenDialog::fallBackToWidgets(QWindow *window, const FileTypeGroup &group,
                                             Chosen chosen, Failed failed, const QString &reason)
{
    qCWarning(lcDialog).noquote() << "The desktop portal's dialog failed, Qt's shows instead:"
                                  << reason;
    // Set first, so that openChosen() wraps no later failure and the caller hears of it directly.
    _backend = FileDialogBackend::Widgets;
    const std::shared_ptr<FileOpenDialog> failedDialog = std::exchange(_dialog, make(_backend));
    // The empty call only holds the failed dialog until the event loop runs it; a shared pointer
    // lets the lambda copy it.
    QMetaObject::invokeMethod(this, [failedDialog] { }, Qt::QueuedConnection);
    _dialog->open(window, group, std::move(chosen), std::move(failed));
}
