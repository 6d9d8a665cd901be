#include "formbehaviour.h"

#include "colours.h"
#include "dateinput.h"
#include "settingscopies.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

namespace {

// Marks a date field, as the tag -100 did on the edits of the original windows.
constexpr char kDateFieldProperty[] = "clocklogDateField";

void setFieldBackground(QWidget *field, const QColor &base, const QColor &button)
{
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, base);
    // A drop-down list without an edit shows its face in the button colour.
    if (auto *combo = qobject_cast<QComboBox *>(field); combo && !combo->isEditable())
        palette.setColor(QPalette::Button, button);
    field->setPalette(palette);
}

bool isMemo(const QWidget *widget)
{
    return qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QTextEdit *>(widget);
}

bool isPushButton(const QWidget *widget)
{
    return qobject_cast<const QPushButton *>(widget) || qobject_cast<const QToolButton *>(widget);
}

} // namespace

FormBehaviour::FormBehaviour(QWidget &window, const SettingsCopies &settings, Options options)
    : QObject(&window), m_window(&window), m_settings(settings), m_options(options)
{
    if (m_options.imeActions) {
        m_imeMode = new QAction(QStringLiteral("A_IMEMODE"), this);
        m_imeMode->setObjectName(QStringLiteral("A_IMEMODE"));
        m_imeMode->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
        m_imeMode->setShortcutContext(Qt::WindowShortcut);
        window.addAction(m_imeMode);
        connect(m_imeMode, &QAction::triggered, this, &FormBehaviour::imeMode);

        m_imeModeTrigger = new QAction(QStringLiteral("A_IMEMODE_TRIGGER"), this);
        m_imeModeTrigger->setObjectName(QStringLiteral("A_IMEMODE_TRIGGER"));
        window.addAction(m_imeModeTrigger);
        connect(m_imeModeTrigger, &QAction::triggered, this, &FormBehaviour::imeModeTrigger);
    }
    qApp->installEventFilter(this);
}

FormBehaviour::~FormBehaviour()
{
    qApp->removeEventFilter(this);
}

void FormBehaviour::addField(QWidget *field, ImeMode mode)
{
    if (!field)
        return;
    m_fields.insert(field);
    connect(field, &QObject::destroyed, this, [this, field] { m_fields.remove(field); });
    setImeMode(field, mode);
    if (field->hasFocus())
        entered(field);
}

void FormBehaviour::addDateField(QLineEdit *field, ImeMode mode)
{
    if (!field)
        return;
    field->setProperty(kDateFieldProperty, true);
    addField(field, mode);
}

bool FormBehaviour::isDateField(const QWidget *widget)
{
    return widget && widget->property(kDateFieldProperty).toBool();
}

void FormBehaviour::setDefaultButton(QPushButton *button)
{
    m_defaultButton = button;
    if (button)
        button->setDefault(true);
}

void FormBehaviour::OnColor(QWidget *field, const SettingsCopies &settings)
{
    const QColor enter = Colours::fromBgr(settings.EnterColor);
    setFieldBackground(field, enter, enter);
}

void FormBehaviour::OffColor(QWidget *field)
{
    setFieldBackground(field, QApplication::palette(field).color(QPalette::Base),
                       QApplication::palette(field).color(QPalette::Button));
}

bool FormBehaviour::belongs(const QWidget *widget) const
{
    // isAncestorOf() stops at windows, so the list of an open drop-down (a popup window
    // of its own) and dialogs opened from this window do not belong to it.
    return m_window && widget && (widget == m_window || m_window->isAncestorOf(widget));
}

bool FormBehaviour::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        if (!m_options.keyNavigation || !watched->isWidgetType())
            break;
        auto *widget = static_cast<QWidget *>(watched);
        // Only the key's first delivery: a key the control ignored travels on to its
        // parents and must not be handled twice.
        if (widget != QApplication::focusWidget() || !belongs(widget))
            break;
        return handleKey(widget, static_cast<QKeyEvent *>(event));
    }
    case QEvent::FocusIn:
        if (watched->isWidgetType() && belongs(static_cast<QWidget *>(watched)))
            entered(static_cast<QWidget *>(watched));
        break;
    case QEvent::FocusOut:
        if (watched->isWidgetType() && belongs(static_cast<QWidget *>(watched)))
            left(static_cast<QWidget *>(watched), static_cast<QFocusEvent *>(event)->reason());
        break;
    default:
        break;
    }
    return false;
}

bool FormBehaviour::handleKey(QWidget *focused, const QKeyEvent *event)
{
    // Memo rule: Enter starts a new line and the arrows move the caret.
    if (isMemo(focused))
        return false;
    // An open list takes every key (its popup normally receives them, this is the rest).
    if (auto *combo = qobject_cast<QComboBox *>(focused);
        combo && combo->view() && combo->view()->isVisible())
        return false;

    switch (event->key()) {
    case Qt::Key_Down:
        // Alt+Down opens a drop-down list.
        if (event->modifiers() & Qt::AltModifier)
            return false;
        moveFocus(focused, true);
        return true;
    case Qt::Key_Up:
        moveFocus(focused, false);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (isPushButton(focused)) {
            static_cast<QAbstractButton *>(focused)->click();
            return true;
        }
        if (m_defaultButton && m_defaultButton->isEnabled() && m_defaultButton->isVisible()) {
            m_defaultButton->click();
            return true;
        }
        moveFocus(focused, true);
        return true;
    default:
        return false;
    }
}

bool FormBehaviour::acceptsTab(const QWidget *widget) const
{
    return belongs(widget) && widget != m_window && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
           widget->isEnabled() && widget->isVisibleTo(m_window) && !widget->focusProxy();
}

void FormBehaviour::moveFocus(QWidget *from, bool forward)
{
    QWidget *widget = from;
    // The chain is a ring through every widget of the window; one round at most.
    for (;;) {
        widget = forward ? widget->nextInFocusChain() : widget->previousInFocusChain();
        if (!widget || widget == from)
            return;
        if (acceptsTab(widget)) {
            widget->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void FormBehaviour::entered(QWidget *widget)
{
    // Coming back from a drop-down list or from another window is no new entry.
    if (widget == m_entered)
        return;
    if (m_entered)
        left(m_entered, Qt::OtherFocusReason);
    m_entered = widget;
    const bool field = m_fields.contains(widget);
    if (field)
        OnColor(widget, m_settings);
    if (m_imeModeTrigger && (field || m_options.triggerOnEveryControl))
        m_imeModeTrigger->trigger();
}

void FormBehaviour::left(QWidget *widget, Qt::FocusReason reason)
{
    // A drop-down list or another window taking the focus for a while does not make the
    // field lose it in the user's eyes.
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason ||
        QApplication::activePopupWidget())
        return;
    if (widget != m_entered)
        return;
    m_entered = nullptr;
    if (!m_fields.contains(widget))
        return;
    OffColor(widget);
    if (auto *edit = qobject_cast<QLineEdit *>(widget); edit && isDateField(edit)) {
        const QString normalised = DateInput::GetDateStr(edit->text());
        if (normalised != edit->text())
            edit->setText(normalised);
    }
}

void FormBehaviour::imeMode()
{
    if (m_window)
        Imeset(m_window, GetImeMode(m_window->focusWidget()));
}

void FormBehaviour::imeModeTrigger()
{
    if (!m_window)
        return;
    // The strokes of Ctrl+Shift+W go to the back of the event queue, so that A_IMEMODE
    // runs through its shortcut once the focus change under way has completed; keys the
    // user typed meanwhile come first.
    const Qt::KeyboardModifiers both = Qt::ControlModifier | Qt::ShiftModifier;
    const auto post = [this](QEvent::Type type, int key, Qt::KeyboardModifiers modifiers) {
        QCoreApplication::postEvent(m_window, new QKeyEvent(type, key, modifiers));
    };
    post(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    post(QEvent::KeyPress, Qt::Key_Shift, both);
    post(QEvent::KeyPress, Qt::Key_W, both);
    post(QEvent::KeyRelease, Qt::Key_W, both);
    post(QEvent::KeyRelease, Qt::Key_Shift, Qt::ControlModifier);
    post(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
}
