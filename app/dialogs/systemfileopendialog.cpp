#include "systemfileopendialog.h"

#include "qtfileopendialog.h"

#include <QGuiApplication>
#include <QLoggingCategory>

#include <utility>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include "parentwindow.h"
#include "portalfileopendialog.h"
#include "waylandwindowexport.h"
#define BRENVO_FREEDESKTOP 1
#endif

namespace {

Q_LOGGING_CATEGORY(lcDialog, "brenvo.pakbon.dialog")

} // namespace

SystemFileOpenDialog::SystemFileOpenDialog() = default;
SystemFileOpenDialog::~SystemFileOpenDialog() = default;

DesktopFacts SystemFileOpenDialog::currentDesktopFacts()
{
    DesktopFacts facts;
#ifdef BRENVO_FREEDESKTOP
    facts.freedesktop = true;
    facts.portalAnswers = PortalFileOpenDialog::isAvailable();
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        facts.windowExportable = true;
    else if (facts.portalAnswers)
        facts.windowExportable = !WaylandWindowExport(dialogParentWindow()).handle().isEmpty();
#endif
    return facts;
}

std::unique_ptr<FileOpenDialog> SystemFileOpenDialog::make(FileDialogBackend backend)
{
    switch (backend) {
    case FileDialogBackend::Portal:
#ifdef BRENVO_FREEDESKTOP
        return std::make_unique<PortalFileOpenDialog>();
#else
        break; // chosen only where there is a portal to ask
#endif
    case FileDialogBackend::Widgets:
        return std::make_unique<QtFileOpenDialog>(QtFileOpenDialog::Look::Widgets);
    case FileDialogBackend::Platform:
        break;
    }
    return std::make_unique<QtFileOpenDialog>(QtFileOpenDialog::Look::Native);
}

void SystemFileOpenDialog::open(const FileTypeGroup &group, Chosen chosen, Failed failed)
{
    if (!_dialog) {
        _backend = chooseFileDialogBackend(currentDesktopFacts());
        _dialog = make(_backend);
    }
    if (_backend != FileDialogBackend::Portal) {
        _dialog->open(group, std::move(chosen), std::move(failed));
        return;
    }
    _dialog->open(group, chosen, [this, group, chosen, failed](const QString &reason) {
        qCWarning(lcDialog).noquote()
            << "The desktop portal's dialog failed, Qt's shows instead:" << reason;
        _backend = FileDialogBackend::Widgets;
        _failedDialog = std::exchange(_dialog, make(_backend)); // its call is still on the stack

        _dialog->open(group, chosen, failed);
    });
}
