/*
 * Lays out the clock-in dialog on top of PunchDialog and makes room for a notice on demand. The
 * constructor places the remark and buttons as if there were no notice; setNotice() then moves
 * them and resizes the dialog whenever the notice appears or disappears. F_syukkin_dlg points to
 * the dialog from the end of its construction until its destruction.
 */
#include "tf_syukkin_dlg.h"

#include "colours.h"
#include "formbehaviour.h"
#include "mainservices.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kNoticeTop = 106;

} // namespace

TF_syukkin_dlg *F_syukkin_dlg = nullptr;

TF_syukkin_dlg::TF_syukkin_dlg(MainServices &services, QWidget *parent)
    : PunchDialog(services, QStringLiteral("出勤"), ClientHeight, parent)
{
    setObjectName(QStringLiteral("F_syukkin_dlg"));
    createHeader(QStringLiteral("出勤"));
    L_NOTICE = new QLabel(this);
    L_NOTICE->setObjectName(QStringLiteral("L_NOTICE"));
    L_NOTICE->setGeometry(16, kNoticeTop, 303, NoticeHeight - 6);
    L_NOTICE->setWordWrap(true);
    L_NOTICE->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    L_NOTICE->setContentsMargins(6, 0, 6, 0);
    // The colours the card sheet marks the same cards with.
    QPalette palette = L_NOTICE->palette();
    palette.setColor(QPalette::Window, Colours::warningBackground());
    palette.setColor(QPalette::WindowText, Colours::warningText());
    L_NOTICE->setPalette(palette);
    L_NOTICE->setAutoFillBackground(true);
    // Hidden explicitly, so showing the dialog does not reveal it; setNotice() also reads this
    // state.
    L_NOTICE->hide();
    createRemarkAndButtons(116, 158);

    // Enter presses OK from the remark; Enter and the arrows do not walk the fields here.
    m_form = new FormBehaviour(*this, m_services.settings(),
                               FormBehaviour::Options{.keyNavigation = false, .imeActions = true});
    m_form->addField(E_BIKOU, ImeMode::Open);
    A_IMEMODE = m_form->A_IMEMODE();
    A_IMEMODE_TRIGGER = m_form->A_IMEMODE_TRIGGER();

    E_BIKOU->setFocus();
    F_syukkin_dlg = this;
}

void TF_syukkin_dlg::setNotice(const QString &notice)
{
    // isHidden() and not isVisible(): before the dialog itself is shown, isVisible() is false for
    // the label even when a notice is set.
    const bool shown = !L_NOTICE->isHidden();
    L_NOTICE->setText(notice);
    // Going from text to text or from empty to empty needs no move; without this return a second
    // notice would shift the controls again.
    if (notice.isEmpty() == !shown)
        return;
    // A first notice moves the remark from 116 to 156 and the buttons from 158 to 198, and a
    // height of 204 becomes 244; clearing it takes the same 40 off.
    const int shift = notice.isEmpty() ? -NoticeHeight : NoticeHeight;
    for (QWidget *below : {static_cast<QWidget *>(Label3), static_cast<QWidget *>(E_BIKOU),
                           static_cast<QWidget *>(BB_OK), static_cast<QWidget *>(Button2)})
        below->move(below->x(), below->y() + shift);
    setFixedSize(ClientWidth, height() + shift);
    L_NOTICE->setVisible(!notice.isEmpty());
}

TF_syukkin_dlg::~TF_syukkin_dlg()
{
    // Clears the pointer only if it is still this dialog's, so destroying an older one leaves a
    // newer one's entry alone.
    if (F_syukkin_dlg == this)
        F_syukkin_dlg = nullptr;
}
