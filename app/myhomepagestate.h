#pragma once

#include "fileopendialog.h"
#include "selectedfile.h"
#include "textcontroller.h"

#include <QList>
#include <QObject>
#include <QUrl>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <memory>

// The home screen's state: the current selection and the text of the selection field.
class MyHomePageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The home screen's state is made once, before the window, and handed to it.")
    Q_PROPERTY(TextController *controller READ controller CONSTANT)

public:
    explicit MyHomePageState(std::unique_ptr<FileOpenDialog> dialog = defaultDialog(),
                             QObject *parent = nullptr);
    ~MyHomePageState() override;

    TextController *controller() const { return _controller; }
    const QList<SelectedFile> &spreadsheet() const { return _spreadsheet; }

    // Asks for spreadsheet files in a dialog of the window the request comes from; a non-empty
    // choice replaces the selection and the field's text. Returns at once: the choice arrives
    // later. While a dialog is open, this does nothing.
    Q_INVOKABLE void ON_SelectSpreadsheet(QWindow *window);

    // Whether a drag of these items would be taken: only existing local spreadsheet files, and
    // only while no dialog is open. The items are the drag's text/uri-list bytes, or its URLs
    // where it has no such bytes.
    Q_INVOKABLE bool acceptsDrop(const QByteArray &uriList, const QList<QUrl> &urls) const;
    // A taken drop is a selection like one made in the dialog; any other drop changes nothing.
    // Returns whether it was taken.
    Q_INVOKABLE bool ON_DropSpreadsheets(const QByteArray &uriList, const QList<QUrl> &urls);

    static FileTypeGroup spreadsheetFileTypeGroup();

private:
    static std::unique_ptr<FileOpenDialog> defaultDialog();
    void select(const QStringList &paths);

    std::unique_ptr<FileOpenDialog> _dialog;
    QList<SelectedFile> _spreadsheet;
    TextController *_controller;
};
