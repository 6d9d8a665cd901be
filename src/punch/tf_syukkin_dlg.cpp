#include "tf_syukkin_dlg.h"

#include "cp932.h"
#include "datetimes.h"
#include "formbehaviour.h"
#include "interaction.h"
#include "japanesefont.h"
#include "mainservices.h"
#include "toolicons.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

TF_syukkin_dlg *F_syukkin_dlg = nullptr;

namespace {

const QString kSan = QStringLiteral("　さん");
const QString kRemarkHint = QStringLiteral("備考欄です。");

QLabel *emphasis(const QString &name, const QString &text, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font = JapaneseFont::gothic(19);
    font.setBold(true);
    label->setFont(font);
    if (colour.isValid()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
    }
    return label;
}

} // namespace

TF_syukkin_dlg::TF_syukkin_dlg(MainServices &services, QWidget *parent)
    : QDialog(parent), m_services(services)
{
    setObjectName(QStringLiteral("F_syukkin_dlg"));
    setWindowTitle(QStringLiteral("出勤"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFont(JapaneseFont::gothic(12));
    setFixedSize(ClientWidth, ClientHeight);
    const QColor navy(0, 0, 0x80);

    L_SYAIN_NAME = emphasis(QStringLiteral("L_SYAIN_NAME"), kSan, navy, this);
    L_SYAIN_NAME->setGeometry(16, 12, 303, 26);

    Label1 = new QLabel(QStringLiteral("出勤時刻を打刻してよろしいですか？"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(16, 46, 303, 18);

    Label2 = emphasis(QStringLiteral("Label2"), QStringLiteral("出勤"), {}, this);
    Label2->setGeometry(16, 74, 56, 26);
    L_IN_TIME = emphasis(QStringLiteral("L_IN_TIME"), {}, navy, this);
    L_IN_TIME->setGeometry(72, 74, 247, 26);

    Label3 = new QLabel(QStringLiteral("備考："), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(16, 118, 44, 21);
    E_BIKOU = new QLineEdit(this);
    E_BIKOU->setObjectName(QStringLiteral("E_BIKOU"));
    E_BIKOU->setGeometry(60, 116, 255, 23);
    E_BIKOU->setToolTip(kRemarkHint);
    E_BIKOU->setStatusTip(kRemarkHint);

    BB_OK = new QPushButton(ToolIcons::ok(), QStringLiteral("OK"), this);
    BB_OK->setObjectName(QStringLiteral("BB_OK"));
    BB_OK->setGeometry(56, 158, 105, 31);
    BB_OK->setDefault(true);
    connect(BB_OK, &QPushButton::clicked, this, &TF_syukkin_dlg::BB_OKClick);

    Button2 = new QPushButton(QStringLiteral("キャンセル"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setIcon(ToolIcons::cancel());
    Button2->setGeometry(170, 158, 105, 31);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(E_BIKOU, BB_OK);
    setTabOrder(BB_OK, Button2);

    // Enter presses OK from the remark; Enter and the arrows do not walk the fields here.
    m_form = new FormBehaviour(*this, m_services.settings(),
                               FormBehaviour::Options{.keyNavigation = false, .imeActions = true});
    m_form->addField(E_BIKOU, ImeMode::Open);
    A_IMEMODE = m_form->A_IMEMODE();
    A_IMEMODE_TRIGGER = m_form->A_IMEMODE_TRIGGER();

    E_BIKOU->setFocus();
    F_syukkin_dlg = this;
}

TF_syukkin_dlg::~TF_syukkin_dlg()
{
    if (F_syukkin_dlg == this)
        F_syukkin_dlg = nullptr;
}

void TF_syukkin_dlg::setEmployeeText(const QString &employeeText)
{
    L_SYAIN_NAME->setText(employeeText + kSan);
}

void TF_syukkin_dlg::setPunchTime(const QDateTime &arrival)
{
    L_IN_TIME->setText(DateTimes::dateTimeWithWeekday(arrival));
}

void TF_syukkin_dlg::setRemark(const QString &remark)
{
    E_BIKOU->setText(remark);
}

QString TF_syukkin_dlg::remark() const
{
    return E_BIKOU->text();
}

void TF_syukkin_dlg::showEvent(QShowEvent *event)
{
    m_confirmed = false;
    QDialog::showEvent(event);
}

void TF_syukkin_dlg::BB_OKClick()
{
    // The remark column keeps Windows-31J only; the text stays for the user to mend.
    if (const auto bad = Cp932::firstUnencodable(E_BIKOU->text())) {
        m_services.interaction().warning(this, Cp932::unencodableMessage(*bad));
        E_BIKOU->setFocus();
        return;
    }
    m_confirmed = true;
    accept();
}
