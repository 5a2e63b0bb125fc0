/*
 * Keeps the field's text, signalling a change just when it differs.
 */
#include "textcontroller.h"

void TextController::setText(const QString &text)
{
    if (text == _text)
        return;
    _text = text;
    emit textChanged();
}
