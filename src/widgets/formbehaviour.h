#pragma once

#include "imemode.h"

#include <QObject>
#include <QPointer>
#include <QSet>

class QAction;
class QFocusEvent;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QWidget;
struct SettingsCopies;

// The keyboard and focus conventions of the program's windows, installed by a window on
// itself: its input fields take EnterColor while they have the focus and the window
// colour again when they lose it; Enter, Down and Up move between the window's controls
// as Tab and Shift+Tab do (Alt+Down, an open drop-down list, memos and buttons keep their
// own keys); each field switches the input method by its mode; a date field is rewritten
// as "yyyy/mm/dd" when the focus leaves it. The window sees every key before its controls
// do, as with a keyboard preview, through an event filter on the application.
class FormBehaviour final : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        // Enter, Down and Up move the focus (the dialogs).
        bool keyNavigation = true;
        // The window has A_IMEMODE (Ctrl+Shift+W) and A_IMEMODE_TRIGGER, and entering a
        // field forces the field's input-method state once the focus has settled.
        bool imeActions = true;
        // The trigger runs on entering any control of the window, not only its fields.
        bool triggerOnEveryControl = false;
    };

    FormBehaviour(QWidget &window, const SettingsCopies &settings, Options options);
    ~FormBehaviour() override;
    Q_DISABLE_COPY_MOVE(FormBehaviour)

    // A field coloured while focused, with its input mode.
    void addField(QWidget *field, ImeMode mode = ImeMode::DontCare);
    // A field holding a typed date; it is coloured too.
    void addDateField(QLineEdit *field, ImeMode mode = ImeMode::Close);
    static bool isDateField(const QWidget *widget);
    // The button Enter presses wherever the focus is (except on another button or in a
    // memo). Only this button counts as the window's default, whatever Qt's dialogs make
    // default on their own.
    void setDefaultButton(QPushButton *button);

    // Null when the window has no input-method actions.
    QAction *A_IMEMODE() const { return m_imeMode; }
    QAction *A_IMEMODE_TRIGGER() const { return m_imeModeTrigger; }

    // Field colours, for windows that colour a field by hand.
    static void OnColor(QWidget *field, const SettingsCopies &settings);
    static void OffColor(QWidget *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool belongs(const QWidget *widget) const;
    bool handleKey(QWidget *focused, const QKeyEvent *event);
    void moveFocus(QWidget *from, bool forward);
    bool acceptsTab(const QWidget *widget) const;
    void entered(QWidget *widget);
    void left(QWidget *widget, Qt::FocusReason reason);
    void imeMode();
    void imeModeTrigger();

    QPointer<QWidget> m_window;
    const SettingsCopies &m_settings;
    Options m_options;
    QSet<const QWidget *> m_fields;
    QPointer<QWidget> m_entered;
    QPointer<QPushButton> m_defaultButton;
    QAction *m_imeMode = nullptr;
    QAction *m_imeModeTrigger = nullptr;
};
