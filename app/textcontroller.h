#pragma once

#include <editmodel.h>

// The text behind the selection field: what the user typed or the last selection wrote, with the
// cursor, selection and undo history the field shows. The field is a view of it, so a key edits
// this one text in place and no second copy of a long selection is ever made.
class TextController final : public EditModel
{
    Q_OBJECT
};
