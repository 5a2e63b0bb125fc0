/*
 * Builds a menu whose rows call the input's own edit methods, so the menu itself changes no text.
 * The rows are made once, with their shortcut texts fixed then; which of them are enabled is
 * worked out from the input and its model at each opening.
 */
#include "editmenu.h"

#include "lineinput.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QStyleHints>

namespace {

// A row's text with the standard key's shortcut after a tab, where QMenu draws it at the right.
QString withShortcut(const QString &text, QKeySequence::StandardKey key)
{
    if (QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus)
        || !QGuiApplication::styleHints()->showShortcutsInContextMenus())
        return text;
    // The key is only text here: no shortcut is set on the action, so the row does not react to
    // the key itself.
    return text + QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
}

} // namespace

// The input is also the parent, which deletes the menu with itself.
EditMenu::EditMenu(LineInput &input)
    : QMenu(&input)
    , _input(input)
{
    setObjectName(QStringLiteral("editMenu"));
    _undo = addAction(withShortcut(QStringLiteral("&Undo"), QKeySequence::Undo), &input,
                      &LineInput::undo);
    _redo = addAction(withShortcut(QStringLiteral("&Redo"), QKeySequence::Redo), &input,
                      &LineInput::redo);
    addSeparator();
    _cut = addAction(withShortcut(QStringLiteral("Cu&t"), QKeySequence::Cut), &input,
                     &LineInput::cut);
    _copy = addAction(withShortcut(QStringLiteral("&Copy"), QKeySequence::Copy), &input,
                      &LineInput::copy);
    _paste = addAction(withShortcut(QStringLiteral("&Paste"), QKeySequence::Paste), &input,
                       &LineInput::paste);
    // QLineEdit's menu shows no key for Delete.
    _delete = addAction(QStringLiteral("Delete"), &input, &LineInput::removeSelection);
    addSeparator();
    _selectAll = addAction(withShortcut(QStringLiteral("Select All"), QKeySequence::SelectAll),
                           &input, &LineInput::selectAll);
    connect(this, &QMenu::aboutToShow, this, &EditMenu::enableWhatApplies);
}

void EditMenu::enableWhatApplies()
{
    const EditModel &model = _input.model();
    _undo->setEnabled(model.canUndo());
    _redo->setEnabled(model.canRedo());
    _cut->setEnabled(model.hasSelection());
    _copy->setEnabled(model.hasSelection());
    // The model knows nothing of the clipboard, so the input answers this one.
    _paste->setEnabled(_input.canPaste());
    _delete->setEnabled(model.hasSelection());
    // With 5 characters, 3 selected leaves the row enabled and 5 disables it; an empty text
    // disables it too, as 0 < 0 is false.
    _selectAll->setEnabled(model.selectionEnd() - model.selectionStart() < model.length());
}
