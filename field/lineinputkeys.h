#pragma once

class LineInput;
class QKeyEvent;

// The keys a LineInput takes, read from the platform's standard keys as QLineEdit reads them.
namespace LineInputKeys {

// Does what the key asks of the field; false for a key that is not the field's, such as Tab or
// Return, which belong to the window.
bool press(LineInput &input, const QKeyEvent *event);

} // namespace LineInputKeys
