#pragma once

#include "fileopendialog.h"
#include "selectedfile.h"
#include "textcontroller.h"

#include <QList>

#include <memory>

class QMimeData;
class QWindow;

// The home screen's state: the current selection and the text of the selection field.
class MyHomePageState
{
public:
    explicit MyHomePageState(std::unique_ptr<FileOpenDialog> dialog = defaultDialog());
    ~MyHomePageState();
    MyHomePageState(const MyHomePageState &) = delete;
    MyHomePageState &operator=(const MyHomePageState &) = delete;

    TextController &controller() { return _controller; }
    const QList<SelectedFile> &spreadsheet() const { return _spreadsheet; }

    // Asks for spreadsheet files in a dialog of the window the request comes from; a non-empty
    // choice replaces the selection and the field's text. Returns at once: the choice arrives
    // later. While a dialog is open, this does nothing, as a modal dialog would: not every
    // desktop keeps the window's keys from reaching it.
    void ON_SelectSpreadsheet(QWindow *window);

    // Whether a drag of this data would be taken: only existing local spreadsheet files, and
    // only while no dialog is open. The files are read from the data's text/uri-list bytes, or
    // from its URLs where it has no such bytes.
    bool acceptsDrop(const QMimeData &data) const;
    // A taken drop is a selection like one made in the dialog; any other drop changes nothing.
    // Returns whether it was taken.
    bool ON_DropSpreadsheets(const QMimeData &data);

    static FileTypeGroup spreadsheetFileTypeGroup();

private:
    static std::unique_ptr<FileOpenDialog> defaultDialog();
    void select(const QStringList &paths);

    std::unique_ptr<FileOpenDialog> _dialog;
    bool _dialogOpen = false;
    QList<SelectedFile> _spreadsheet;
    TextController _controller;
};
