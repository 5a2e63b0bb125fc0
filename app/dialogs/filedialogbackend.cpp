/*
 * Picks the dialog from the given facts alone; on a freedesktop system either portal fact being
 * false leads to Widgets.
 */
#include "filedialogbackend.h"

FileDialogBackend chooseFileDialogBackend(const DesktopFacts &facts)
{
    if (!facts.freedesktop)
        return FileDialogBackend::Platform;
    if (facts.portalAnswers && facts.windowExportable)
        return FileDialogBackend::Portal;
    return FileDialogBackend::Widgets;
}
