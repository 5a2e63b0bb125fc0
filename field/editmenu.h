#pragma once

#include <QMenu>

class LineInput;

// The edit menu of the platform's own fields: QLineEdit's rows, in US English like the rest of
// Qt's texts, each with its mnemonic and the shortcut of its standard key as QLineEdit writes
// it, and each enabled only where its edit applies when the menu opens.
class EditMenu : public QMenu
{
    Q_OBJECT

public:
    explicit EditMenu(LineInput &input);

private:
    void enableWhatApplies();

    LineInput &_input;
    QAction *_undo = nullptr;
    QAction *_redo = nullptr;
    QAction *_cut = nullptr;
    QAction *_copy = nullptr;
    QAction *_paste = nullptr;
    QAction *_delete = nullptr;
    QAction *_selectAll = nullptr;
};
