#pragma once

#include "dialogfolder.h"
#include "fileopendialog.h"

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>

// The open dialogs the program can show.
enum class FileDialogBackend {
    Platform, // QFileDialog's native dialog: macOS, Windows
    Portal, // the desktop portal's dialog, drawn by the desktop and attached to our window
    Widgets, // Qt's widget dialog: works everywhere, attached by Qt itself
};

class WaylandWindowExport;

// What the choice depends on, found out when the dialog is first asked for.
struct DesktopFacts
{
    bool freedesktop = false; // Linux or a BSD: X11 or Wayland
    bool portalAnswers = false; // a desktop portal with a FileChooser is on the session bus
    bool windowExportable = false; // another process's dialog can be attached to our window
    // The Wayland window's export made to find that out, which the portal's first request uses.
    std::shared_ptr<WaylandWindowExport> windowExport;
};

// The one place the dialog is chosen. macOS and Windows have a native dialog that Qt attaches.
// Elsewhere the desktop portal shows the desktop's own dialog (GNOME's, GTK's, KDE's) when it
// runs and its dialog can be attached: always on X11, on Wayland where the compositor exports
// windows (xdg-foreign). Otherwise Qt's widget dialog, which needs nothing from the desktop.
FileDialogBackend chooseFileDialogBackend(const DesktopFacts &facts);

// The program's open dialog: the back end that chooseFileDialogBackend() picks for this desktop
// when the dialog is first asked for, so that nothing of it loads at start. The facts come
// without blocking: the dialog opens once they are in. A portal that fails gives way to Qt's
// widget dialog for good, starting in the same folder.
class SystemFileOpenDialog final : public QObject, public FileOpenDialog
{
    Q_OBJECT

public:
    using FactsAnswer = std::function<void(const DesktopFacts &facts)>;
    // Finds out the facts for the window and answers once, unless the context goes first.
    using FactsQuery = std::function<void(QObject *context, QWindow *window, FactsAnswer answer)>;

    // Asks this desktop: on Linux and the BSDs, the session bus whether a portal runs.
    SystemFileOpenDialog();
    explicit SystemFileOpenDialog(FactsQuery queryFacts);
    ~SystemFileOpenDialog() override;

protected:
    void show(QWindow *window, const FileTypeGroup &group, Chosen chosen, Failed failed) override;

private:
    struct Waiting
    {
        QPointer<QWindow> window;
        FileTypeGroup group;
        Chosen chosen;
        Failed failed;
    };

    static void queryDesktopFacts(QObject *context, QWindow *window, FactsAnswer answer);
    std::unique_ptr<FileOpenDialog> make(FileDialogBackend backend,
                                         std::shared_ptr<WaylandWindowExport> windowExport = {});
    void takeFacts(const DesktopFacts &facts);
    void openChosen(QWindow *window, const FileTypeGroup &group, Chosen chosen, Failed failed);
    // The portal has failed: Qt's widget dialog takes the request, and every one after it, and
    // the portal's back end goes once its call, still on the stack, has returned.
    void fallBackToWidgets(QWindow *window, const FileTypeGroup &group, Chosen chosen,
                           Failed failed, const QString &reason);

    FactsQuery _queryFacts;
    DialogFolder _folder;
    std::optional<Waiting> _waiting;
    FileDialogBackend _backend = FileDialogBackend::Platform;
    std::unique_ptr<FileOpenDialog> _dialog;
};
