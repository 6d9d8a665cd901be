#include "fixeddialog.h"

#include "captioncell.h"
#include "errorreport.h"
#include "hintswitch.h"
#include "japanesefont.h"
#include "mainservices.h"
#include "settingscopies.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShowEvent>

FixedDialog::FixedDialog(MainServices &services, const QString &name, const QString &caption,
                         QSize clientSize, QWidget *parent)
    : QDialog(parent), m_services(services)
{
    setObjectName(name);
    setWindowTitle(caption);
    setFont(JapaneseFont::gothic(12));
    fixBorder(*this, clientSize);
    m_hints = new HintSwitch(*this);
    m_hints->follow(services.settings().ShowHint);
}

FixedDialog::~FixedDialog() = default;

Qt::WindowFlags FixedDialog::borderFlags()
{
    // Without CustomizeWindowHint Qt would choose the buttons itself.
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
           Qt::MSWindowsFixedSizeDialogHint;
}

void FixedDialog::fixBorder(QDialog &dialog, QSize clientSize)
{
    dialog.setWindowFlags(borderFlags());
    dialog.setFixedSize(clientSize);
}

void FixedDialog::recolourCaptionCells()
{
    try {
        CaptionCell::recolourAll(*this, m_services.settings(), m_services.panelBorderColor());
    } catch (const std::exception &) {
        // The cells keep their design colours.
    }
}

bool FixedDialog::isActiveDialog() const
{
    if (m_filling > 0 || !m_shown)
        return false;
    return isActiveWindow() || QApplication::activeModalWidget() == this;
}

void FixedDialog::showEvent(QShowEvent *event)
{
    if (!m_shown && !event->spontaneous()) {
        m_hints->follow(m_services.settings().ShowHint);
        {
            const Filling filling(*this);
            ErrorReport::run(m_services.interaction(), this, [this] { showFirst(); });
        }
        m_shown = true;
        m_enterFirstField = true;
    }
    QDialog::showEvent(event);
}

void FixedDialog::setVisible(bool visible)
{
    QDialog::setVisible(visible);
    // Given only now: QDialog hands the field it finds focused while it is being shown a focus
    // as if tabbed into, which would select its whole text. The field is entered once the
    // window is active, so it gets its colour and input mode.
    if (visible && m_enterFirstField) {
        m_enterFirstField = false;
        if (QWidget *field = firstField())
            field->setFocus(Qt::OtherFocusReason);
    }
}

void FixedDialog::keyPressEvent(QKeyEvent *event)
{
    // QDialog would reject on Escape, behind the dialog's own rules for closing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
