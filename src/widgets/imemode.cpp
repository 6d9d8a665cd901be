/*
 * Keeps a field's input mode in a dynamic property and puts it into effect through the widget's
 * input-method attribute and hints. setImeMode does both and GetImeMode reads the property back.
 * Imeset applies a mode without storing it, so GetImeMode still reports the field's own mode
 * afterwards.
 */
#include "imemode.h"

#include "datagrid.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>

namespace {

// Dynamic property holding a field's mode as an int.
constexpr char kImeModeProperty[] = "clocklogImeMode";

bool isTextField(const QWidget *control)
{
    return qobject_cast<const QLineEdit *>(control) || qobject_cast<const QPlainTextEdit *>(control) ||
           qobject_cast<const QTextEdit *>(control) || qobject_cast<const QComboBox *>(control) ||
           qobject_cast<const QAbstractSpinBox *>(control);
}

// Only the Latin-only bit is added or removed; other hints the field was given survive.
void applyTo(QWidget *widget, ImeMode mode)
{
    if (mode == ImeMode::Close) {
        widget->setAttribute(Qt::WA_InputMethodEnabled, false);
        widget->setInputMethodHints(widget->inputMethodHints() | Qt::ImhLatinOnly);
    } else if (mode == ImeMode::Open) {
        widget->setAttribute(Qt::WA_InputMethodEnabled, true);
        widget->setInputMethodHints(widget->inputMethodHints() & ~Qt::ImhLatinOnly);
    }
}

void apply(QWidget *field, ImeMode mode)
{
    if (mode != ImeMode::Close && mode != ImeMode::Open)
        return;
    applyTo(field, mode);
    // An editable combo box forwards its input to its line edit, which answers the
    // input method's questions itself.
    if (auto *combo = qobject_cast<QComboBox *>(field); combo && combo->lineEdit())
        applyTo(combo->lineEdit(), mode);
    // A control that already has the focus would not be queried again by itself, so the input
    // method is told that its answers changed.
    if (field->hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImEnabled | Qt::ImHints);
}

} // namespace

void setImeMode(QWidget *field, ImeMode mode)
{
    if (!field)
        return;
    field->setProperty(kImeModeProperty, int(mode));
    apply(field, mode);
}

ImeMode GetImeMode(const QWidget *control)
{
    if (!control)
        return ImeMode::DontCare;
    if (const auto *grid = qobject_cast<const DataGrid *>(control))
        return grid->currentColumnImeMode();
    if (!isTextField(control))
        return ImeMode::DontCare;
    const QVariant mode = control->property(kImeModeProperty);
    if (!mode.isValid())
        return ImeMode::DontCare;
    const int value = mode.toInt();
    // The property can hold any number, so the range is checked before the cast: 0 to 11 pass, 12
    // gives DontCare.
    if (value < int(ImeMode::Disable) || value > int(ImeMode::Hanguel))
        return ImeMode::DontCare;
    return ImeMode(value);
}

void Imeset(QWidget *window, ImeMode mode)
{
    if (!window)
        return;
    // Qt keeps the input method's state per focused control, not per window.
    if (QWidget *focused = window->focusWidget())
        apply(focused, mode);
}
