#pragma once

class QWidget;

// Input-method modes a field can carry. Only Close (method off, for codes, numbers and
// passwords) and Open (method on, for Japanese text) change anything; the others have
// their names so that any mode a field is given reads as what it is.
enum class ImeMode {
    Disable = 0,
    Close = 1,
    Open = 2,
    DontCare = 3,
    SAlpha = 4,
    Alpha = 5,
    Hira = 6,
    SKata = 7,
    Kata = 8,
    Chinese = 9,
    SHanguel = 10,
    Hanguel = 11,
};

// Gives a field its mode and applies it at once, so that the toolkit switches the input
// method whenever the field takes the focus: Close makes the field latin-only with the
// method disabled, Open enables the method; other modes leave the field as it is.
void setImeMode(QWidget *field, ImeMode mode);

// The mode of a control: the selected column's for a data grid; the control's own for
// edits, memos, combo boxes and numeric edits; DontCare for anything else and for a field
// that was given no mode.
ImeMode GetImeMode(const QWidget *control);

// Applies a mode to the input method of the window's focused control: Open turns it on,
// Close turns it off, any other mode changes nothing.
void Imeset(QWidget *window, ImeMode mode);
