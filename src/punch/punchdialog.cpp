/*
 * Builds the window in which a punch is confirmed and decides when its OK counts. The constructor
 * sets only the title, font and size; a derived dialog then calls createHeader() and
 * createRemarkAndButtons(), and the latter also adds the clock warning. The setters write straight
 * into the widgets those two calls create, so both must have run before any setter is used. At OK
 * the checks run in turn, and the flag the caller reads afterwards is set only when they pass.
 */
#include "punchdialog.h"

#include "cp932.h"
#include "datamodules.h"
#include "datetimes.h"
#include "fixeddialog.h"
#include "interaction.h"
#include "japanesefont.h"
#include "mainservices.h"
#include "toolicons.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kSan = QStringLiteral("　さん");
const QString kRemarkHint = QStringLiteral("備考欄です。");
const QColor kNavy(0, 0, 0x80);

// Makes a large bold label. An invalid colour, such as the {} passed for Label2, leaves the
// palette's own text colour in place.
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

PunchDialog::PunchDialog(MainServices &services, const QString &caption, int clientHeight, QWidget *parent)
    : QDialog(parent), m_services(services)
{
    setWindowTitle(caption);
    setFont(JapaneseFont::gothic(12));
    FixedDialog::fixBorder(*this, QSize(ClientWidth, clientHeight));
}

void PunchDialog::createHeader(const QString &caption)
{
    L_SYAIN_NAME = emphasis(QStringLiteral("L_SYAIN_NAME"), kSan, kNavy, this);
    L_SYAIN_NAME->setGeometry(16, 12, 303, 26);

    // The caption is joined to the front of the question: 出勤 gives 出勤時刻を打刻してよろしいですか？.
    Label1 = new QLabel(caption + QStringLiteral("時刻を打刻してよろしいですか？"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(16, 46, 303, 18);

    Label2 = emphasis(QStringLiteral("Label2"), caption, {}, this);
    Label2->setGeometry(16, 74, 56, 26);
    L_IN_TIME = emphasis(QStringLiteral("L_IN_TIME"), {}, kNavy, this);
    L_IN_TIME->setGeometry(72, 74, 247, 26);
}

void PunchDialog::createRemarkAndButtons(int remarkTop, int buttonsTop, QWidget *previous)
{
    Label3 = new QLabel(QStringLiteral("備考："), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(16, remarkTop + 2, 44, 21);
    E_BIKOU = new QLineEdit(this);
    E_BIKOU->setObjectName(QStringLiteral("E_BIKOU"));
    E_BIKOU->setGeometry(60, remarkTop, 255, 23);
    E_BIKOU->setToolTip(kRemarkHint);
    E_BIKOU->setStatusTip(kRemarkHint);

    BB_OK = new QPushButton(ToolIcons::ok(), QStringLiteral("OK"), this);
    BB_OK->setObjectName(QStringLiteral("BB_OK"));
    BB_OK->setGeometry(56, buttonsTop, 105, 31);
    // As the default button, OK is also pressed by Enter in the remark field, so BB_OKClick() and
    // its checks run for that key too.
    BB_OK->setDefault(true);
    connect(BB_OK, &QPushButton::clicked, this, &PunchDialog::BB_OKClick);

    Button2 = new QPushButton(QStringLiteral("キャンセル"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setIcon(ToolIcons::cancel());
    Button2->setGeometry(170, buttonsTop, 105, 31);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    // Without a previous control the remark keeps the place its creation order gives it; the two
    // calls below then fix remark, OK, Cancel in either case.
    if (previous)
        setTabOrder(previous, E_BIKOU);
    setTabOrder(E_BIKOU, BB_OK);
    setTabOrder(BB_OK, Button2);

    // The warning starts 10 pixels below the buttons: with buttonsTop 200 and a button height of
    // 31 its top is 241.
    addClockWarning(buttonsTop + Button2->height() + 10);
}

void PunchDialog::addClockWarning(int top)
{
    // Asked once, while the dialog is being built; a warning that arises later does not appear in
    // a dialog already made.
    const QString warning = m_services.data().DM_db_m.serverClockWarning();
    if (warning.isEmpty())
        return;
    // Whoever punches sees it at the moment it matters; the dialog grows to hold it.
    L_CLOCK_WARNING =
        new QLabel(QString(warning).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), this);
    L_CLOCK_WARNING->setObjectName(QStringLiteral("L_CLOCK_WARNING"));
    L_CLOCK_WARNING->setWordWrap(true);
    QPalette palette = L_CLOCK_WARNING->palette();
    palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
    L_CLOCK_WARNING->setPalette(palette);
    // The width is fixed first, 331 - 24 = 307, because the height of a word-wrapped label depends
    // on it. A text 32 pixels high at top 241 makes the window 241 + 32 + 10 = 283 high, replacing
    // the height given to the constructor.
    const int width = ClientWidth - 2 * 12;
    const int height = L_CLOCK_WARNING->heightForWidth(width);
    L_CLOCK_WARNING->setGeometry(12, top, width, height);
    setFixedSize(ClientWidth, top + height + 10);
}

void PunchDialog::setEmployeeText(const QString &employeeText)
{
    L_SYAIN_NAME->setText(employeeText + kSan);
}

void PunchDialog::setPunchTime(const QDateTime &time)
{
    L_IN_TIME->setText(DateTimes::dateTimeWithWeekday(time));
}

void PunchDialog::setRemark(const QString &remark)
{
    E_BIKOU->setText(remark);
}

QString PunchDialog::remark() const
{
    return E_BIKOU->text();
}

void PunchDialog::showEvent(QShowEvent *event)
{
    // Cleared at every show, so that an earlier OK does not count when the same dialog is shown
    // again and then cancelled.
    m_confirmed = false;
    QDialog::showEvent(event);
}

void PunchDialog::BB_OKClick()
{
    if (!acceptable())
        return;
    // The remark column keeps Windows-31J without control characters; the text stays for the
    // user to mend.
    if (const auto bad = Cp932::firstRefused(E_BIKOU->text())) {
        m_services.interaction().warning(this, Cp932::refusedMessage(*bad));
        E_BIKOU->setFocus();
        return;
    }
    // Set before accept(), which hides the dialog and lets exec() return to the caller that asks
    // confirmed().
    m_confirmed = true;
    accept();
}
