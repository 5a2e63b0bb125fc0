#pragma once

#include "fileopendialog.h"
#include "filetransfer.h"
#include "selectedfile.h"
#include "textcontroller.h"

#include <QList>
#include <QObject>
#include <QUrl>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QMimeData;

// The home screen's state: the current selection and the text of the selection field.
class MyHomePageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The home screen's state is made once, before the window, and handed to it.")
    Q_PROPERTY(TextController *controller READ controller CONSTANT)

public:
    explicit MyHomePageState(std::unique_ptr<FileOpenDialog> dialog = defaultDialog(),
                             std::unique_ptr<FileTransfer> transfer = defaultTransfer(),
                             QObject *parent = nullptr);
    ~MyHomePageState() override;

    TextController *controller() const { return _controller; }
    const QList<SelectedFile> &spreadsheet() const { return _spreadsheet; }

    // Asks for spreadsheet files in a dialog of the window the request comes from; a non-empty
    // choice replaces the selection and the field's text. Returns at once: the choice arrives
    // later. While a dialog is open, this does nothing.
    Q_INVOKABLE void ON_SelectSpreadsheet(QWindow *window);

    // Whether a drag would be taken: only existing local spreadsheet files, and only while no
    // dialog is open. The items are the drag's text/uri-list bytes, or its URLs where it has no
    // such bytes. In a sandbox, a drag that offers the file transfer portal's key is taken for
    // the files it stands for, which are known only on the drop.
    bool acceptsDrop(const QMimeData &data) const;
    // A taken drop is a selection like one made in the dialog; any other drop changes nothing.
    // Returns whether it was taken: the files of a portal's key are checked as any dropped file
    // once the portal has given them, and a key the portal refuses changes nothing.
    bool ON_DropSpreadsheets(const QMimeData &data);

    // The QML page reads a drag's data by format, the file transfer portal's key included.
    Q_INVOKABLE bool acceptsDrop(const QByteArray &uriList, const QList<QUrl> &urls,
                                 const QByteArray &transferKey) const;
    Q_INVOKABLE bool ON_DropSpreadsheets(const QByteArray &uriList, const QList<QUrl> &urls,
                                         const QByteArray &transferKey);

    static FileTypeGroup spreadsheetFileTypeGroup();

private:
    static std::unique_ptr<FileOpenDialog> defaultDialog();
    static std::unique_ptr<FileTransfer> defaultTransfer();
    void takeTransferred(const QStringList &paths);
    void select(const QStringList &paths);

    std::unique_ptr<FileOpenDialog> _dialog;
    std::unique_ptr<FileTransfer> _transfer; // none where there is no portal to ask
    QList<SelectedFile> _spreadsheet;
    TextController *_controller;
};
