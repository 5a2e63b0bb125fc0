#pragma once

#include "editmodel.h"

#include <QAccessibleWidget>

#include <optional>

class LineInput;

// What assistive technology reads and sets of a LineInput: its text, caret and selection, and
// edits through the same path as the user's: the field's EditModel, and its LineView for where
// characters stand, also those scrolled out of view. Qt's own interfaces know only QLineEdit.
class LineInputAccessible : public QAccessibleWidget,
                            public QAccessibleTextInterface,
                            public QAccessibleEditableTextInterface
{
public:
    explicit LineInputAccessible(LineInput *input);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int *startOffset, int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int *startOffset, int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

private:
    LineInput *input() const;
    EditModel &model() const;
    QString nearOffset(int offset, int direction, QAccessible::TextBoundaryType boundaryType,
                       int *startOffset, int *endOffset) const;

    // While set, text() and characterCount() show Qt's boundary search only this stretch.
    mutable std::optional<EditModel::Stretch> _searched;
};
