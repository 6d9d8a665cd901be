/*
 * Builds the clock-out confirmation, with a choice of three breaks and a remark, and reports what
 * was entered. The caller fills it through the setters, runs it modally and, if it was confirmed,
 * reads breakChoice() and remark(). OK first requires a selected break and then a remark that
 * Windows-31J can hold; a failed check shows a warning and leaves the dialog open. m_confirmed is
 * set only when both pass and is cleared whenever the dialog is shown.
 */
#include "tf_taikin_dlg.h"

#include "cp932.h"
#include "datetimes.h"
#include "formbehaviour.h"
#include "interaction.h"
#include "japanesefont.h"
#include "mainservices.h"
#include "toolicons.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

// Points to the dialog constructed last, until that one is destroyed; null otherwise.
TF_taikin_dlg *F_taikin_dlg = nullptr;

namespace {

const QString kSan = QStringLiteral("　さん");
const QString kRemarkHint = QStringLiteral("備考欄です。");

// Makes a large bold label owned by `parent`; an invalid colour, passed as {}, keeps the palette's
// own text colour.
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

// The position is relative to the group box. At 88 wide, buttons at 16, 108 and 200 leave gaps of
// 4 and end at 288, inside the box's 299. Sharing one parent also makes them exclusive, since
// radio buttons with the same parent uncheck each other.
QRadioButton *breakButton(const QString &name, const QString &caption, int x, QWidget *parent)
{
    auto *button = new QRadioButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(x, 24, 88, 22);
    return button;
}

} // namespace

TF_taikin_dlg::TF_taikin_dlg(MainServices &services, QWidget *parent) : QDialog(parent), m_services(services)
{
    setObjectName(QStringLiteral("F_taikin_dlg"));
    setWindowTitle(QStringLiteral("退勤"));
    // Replaces the whole set of flags, so the title bar gets just what is named here: a title and
    // a close button on a frame that cannot be resized.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Set before the children are created, which inherit it unless they set their own font, as
    // emphasis() does.
    setFont(JapaneseFont::gothic(12));
    setFixedSize(ClientWidth, ClientHeight);
    const QColor navy(0, 0, 0x80);

    L_SYAIN_NAME = emphasis(QStringLiteral("L_SYAIN_NAME"), kSan, navy, this);
    L_SYAIN_NAME->setGeometry(16, 12, 303, 26);

    Label1 = new QLabel(QStringLiteral("退勤時刻を打刻してよろしいですか？"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(16, 46, 303, 18);

    Label2 = emphasis(QStringLiteral("Label2"), QStringLiteral("退勤"), {}, this);
    Label2->setGeometry(16, 74, 56, 26);
    L_IN_TIME = emphasis(QStringLiteral("L_IN_TIME"), {}, navy, this);
    L_IN_TIME->setGeometry(72, 74, 247, 26);

    GroupBox1 = new QGroupBox(QStringLiteral("休憩時間"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(16, 110, 299, 60);
    RB_KYUKEI_TIME0 = breakButton(QStringLiteral("RB_KYUKEI_TIME0"), QStringLiteral("なし"), 16, GroupBox1);
    // This one and the next have no caption until setBreakCaptions() supplies the two texts, so
    // that call belongs before the dialog is run.
    RB_KYUKEI_TIME1 = breakButton(QStringLiteral("RB_KYUKEI_TIME1"), {}, 108, GroupBox1);
    RB_KYUKEI_TIME2 = breakButton(QStringLiteral("RB_KYUKEI_TIME2"), {}, 200, GroupBox1);
    // Preselects no break, so pressing OK straight away gives breakChoice() 0.
    RB_KYUKEI_TIME0->setChecked(true);

    Label3 = new QLabel(QStringLiteral("備考："), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(16, 192, 44, 21);
    E_BIKOU = new QLineEdit(this);
    E_BIKOU->setObjectName(QStringLiteral("E_BIKOU"));
    E_BIKOU->setGeometry(60, 190, 255, 23);
    E_BIKOU->setToolTip(kRemarkHint);
    E_BIKOU->setStatusTip(kRemarkHint);

    BB_OK = new QPushButton(ToolIcons::ok(), QStringLiteral("OK"), this);
    BB_OK->setObjectName(QStringLiteral("BB_OK"));
    BB_OK->setGeometry(56, 236, 105, 31);
    // Enter in the remark field presses OK, and so runs the same checks as a click.
    BB_OK->setDefault(true);
    connect(BB_OK, &QPushButton::clicked, this, &TF_taikin_dlg::BB_OKClick);

    Button2 = new QPushButton(QStringLiteral("キャンセル"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setIcon(ToolIcons::cancel());
    Button2->setGeometry(170, 236, 105, 31);
    // Goes straight to reject() and past BB_OKClick(), so m_confirmed stays false.
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(RB_KYUKEI_TIME0, E_BIKOU);
    setTabOrder(E_BIKOU, BB_OK);
    setTabOrder(BB_OK, Button2);

    // The remark is coloured while focused; this dialog has no input-method actions, the
    // toolkit alone switches the method by the field's mode.
    m_form = new FormBehaviour(*this, m_services.settings(),
                               FormBehaviour::Options{.keyNavigation = false, .imeActions = false});
    m_form->addField(E_BIKOU, ImeMode::Open);

    // The keyboard starts at the break choice, not at the remark; Tab leads on from there to the
    // remark, OK and Cancel.
    RB_KYUKEI_TIME0->setFocus();
    F_taikin_dlg = this;
}

TF_taikin_dlg::~TF_taikin_dlg()
{
    // A dialog built later may have taken over the pointer; only the current holder resets it.
    if (F_taikin_dlg == this)
        F_taikin_dlg = nullptr;
}

void TF_taikin_dlg::setEmployeeText(const QString &employeeText)
{
    L_SYAIN_NAME->setText(employeeText + kSan);
}

void TF_taikin_dlg::setPunchTime(const QDateTime &leaving)
{
    L_IN_TIME->setText(DateTimes::dateTimeWithWeekday(leaving));
}

void TF_taikin_dlg::setBreakCaptions(const QString &first, const QString &second)
{
    RB_KYUKEI_TIME1->setText(first);
    RB_KYUKEI_TIME2->setText(second);
}

void TF_taikin_dlg::setRemark(const QString &remark)
{
    E_BIKOU->setText(remark);
}

QString TF_taikin_dlg::remark() const
{
    return E_BIKOU->text();
}

// Turns the checked button into the number handed to the caller: 0 for no break, 1 and 2 for the
// captions in the order setBreakCaptions() took them. -1 means none is checked, which BB_OKClick()
// refuses.
int TF_taikin_dlg::breakChoice() const
{
    if (RB_KYUKEI_TIME0->isChecked())
        return 0;
    if (RB_KYUKEI_TIME1->isChecked())
        return 1;
    if (RB_KYUKEI_TIME2->isChecked())
        return 2;
    return -1;
}

void TF_taikin_dlg::showEvent(QShowEvent *event)
{
    // Forgets the answer of an earlier showing; otherwise a cancel after a previous OK would still
    // read as confirmed.
    m_confirmed = false;
    QDialog::showEvent(event);
}

void TF_taikin_dlg::BB_OKClick()
{
    // Checked before the remark, so with both at fault the user is told about the break first.
    if (breakChoice() < 0) {
        m_services.interaction().warning(this, QStringLiteral("休憩時間を選択してください。"));
        return;
    }
    // The remark column keeps Windows-31J only; the text stays for the user to mend.
    if (const auto bad = Cp932::firstUnencodable(E_BIKOU->text())) {
        m_services.interaction().warning(this, Cp932::unencodableMessage(*bad));
        E_BIKOU->setFocus();
        return;
    }
    // Set before accept() closes the dialog, so the caller finds it as soon as the modal run
    // returns.
    m_confirmed = true;
    accept();
}
