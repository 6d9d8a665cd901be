/*
 * Lets the user correct one time card on a private copy and sends the changes to the store on
 * registration. The constructor copies the sheet's selected row into m_card, builds the actions
 * and then the controls, and connects them so that inputs are written to the copy, whose signals
 * refresh the calculated displays. A_COMMITExecute compares the copy with the values first read,
 * passes the differing items to CardStore and puts the returned card back into the sheet. A card
 * of a closed period opens for reading, with the writing controls disabled.
 */
#include "tf_clocklog_sub.h"

#include "cardfigureslabel.h"

#include "captioncell.h"
#include "cardrules.h"
#include "cardsheet.h"
#include "cardstore.h"
#include "colours.h"
#include "cp932.h"
#include "datamodules.h"
#include "dateinput.h"
#include "datetimes.h"
#include "errorreport.h"
#include "formbehaviour.h"
#include "functionkeycaption.h"
#include "imemode.h"
#include "interaction.h"
#include "japanesefont.h"
#include "mainservices.h"
#include "payperiodclosing.h"
#include "recordset.h"
#include "settingscopies.h"
#include "tdm_db_m.h"
#include "tf_calendar.h"
#include "tf_clocklog_rireki.h"
#include "toolicons.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>

#include <iterator>

// The editor now open, or null. The constructor sets it as its last step; the destructor clears it
// if it still points to the editor being destroyed, so the entry of another editor is left alone.
TF_clocklog_sub *F_clocklog_sub = nullptr;

namespace {

// Shown when the store does not accept a correction and gives no message of its own.
const QString kConflict = QStringLiteral(
    "登録が競合しました。\r\n\r\n編集中に他のユーザによりこのデータが変更または削除された可能性があります。"
    "\r\n編集を中止して再度開き直してください。");
const QString kDiscard = QStringLiteral("中止してよろしいですか？\r\n\r\n※現在編集中の内容は破棄されます。");
const QString kClear = QStringLiteral("データをクリアしてよろしいですか？");

// Field names of the card. The four item names serve for filling the inputs, for writing them to
// the copy and as keys of the changes sent to the store, so the spelling must stay the same in all
// three uses.
const QString IN_TIME = QStringLiteral("IN_TIME");
const QString OUT_TIME = QStringLiteral("OUT_TIME");
const QString KYUKEI_TIME = QStringLiteral("KYUKEI_TIME");
const QString BIKOU = QStringLiteral("BIKOU");
const QString CARD_DATE = QStringLiteral("CARD_DATE");

// Layout of the client area (380 x 325).
constexpr int kWidth = 380;
constexpr int kHeight = 325;
constexpr int kHeaderHeight = 38;
// The card's frame ends here; a card of a closed period says so below it.
constexpr int kFrameBottom = 50 + 204;
// The window grows by this height for a closed card, and the bottom buttons move down by the same
// amount.
constexpr int kNoticeHeight = 38;
constexpr int kLabelLeft = 14;
constexpr int kLabelWidth = 86;
constexpr int kFieldLeft = 104;
constexpr int kRowHeight = 22;
constexpr int kListWidth = 50;
constexpr int kColonWidth = 12;
// The hour list runs from 220 to 270, the colon to 282 and the minute list to 332, inside the
// window's 380.
constexpr int kTimeLeft = 220;
// The reason shares the frame with the card's items, so the rows stand a little closer.
constexpr int kRowTop[] = {60, 87, 114, 141, 168, 196, 224};

// Pads to two digits, 7 to "07". makeList fills the lists with the same form, which is what lets
// selectTwoDigits find a value by its text. A longer number is not cut: 120 stays "120" and is not
// found in a list.
QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Selects the item that reads as the value written with two digits; a value the list does
// not hold leaves it on its first item.
void selectTwoDigits(QComboBox *list, qint64 value)
{
    const int index = value < 0 ? -1 : list->findText(twoDigits(value));
    list->setCurrentIndex(index < 0 ? 0 : index);
}

// The small calendar drawn on the date fields' picker buttons.
QIcon calendarIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.setBrush(Qt::white);
    painter.drawRect(1, 2, 13, 12);
    painter.fillRect(2, 3, 12, 3, QColor(0xC0, 0x30, 0x30));
    painter.setPen(QColor(0x60, 0x60, 0x60));
    // Three rows (8, 10, 12) of four dots (3, 6, 9, 12) stand for the days.
    for (int y = 8; y <= 12; y += 2) {
        for (int x = 3; x <= 12; x += 3)
            painter.drawPoint(x, y);
    }
    // Painting ends before the icon takes its copy of the pixmap; a pixmap should not be copied
    // while a painter is active on it.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

// The order of the steps matters: the copy is opened before cardDate reads it, the actions exist
// before the controls that trigger them, and the controls exist before the form behaviour and the
// card's signals use them. The card's values are not put into the inputs here; showFirst does
// that.
TF_clocklog_sub::TF_clocklog_sub(MainServices &services, CardSheet &sheet, QWidget *parent)
    : EditorDialog(services, QStringLiteral("F_clocklog_sub"), QStringLiteral("クロックログの修正"),
                   QSize(kWidth, kHeight), parent),
      m_services(services), m_sheet(sheet),
      m_card(std::make_unique<RecordSet>(QStringLiteral("CDS_CARD_EDIT"), services.data().DM_db_m.SQLC_DB))
{
    // A copy of the sheet's selected card with the sheet's own rules: the derived times
    // follow every input here, and nothing of it can reach the sheet's record set.
    m_card->setUpdate(RecordSet::UpdateMode::ReadOnly, QStringLiteral("T_CLOCKLOG"));
    TDM_db_m::setUpCardFields(*m_card, true);
    m_card->openCopy(sheet.cards(), sheet.cards().currentRow());

    createActions();
    createControls();
    // Keeps the refusal text for the card's day, which showClosed prints in the notice and
    // A_COMMITExecute repeats as a warning. The check uses the card's own date, not the dates
    // typed into the fields.
    m_closed = PayPeriodClosing::refusalOfDay(services.data().DM_db_m.SQLC_DB, cardDate());

    m_form = new FormBehaviour(*this, m_services.settings(),
                               FormBehaviour::Options{true, true, /*triggerOnEveryControl=*/true});
    m_form->addDateField(E_IN_DATE, ImeMode::Close);
    m_form->addDateField(E_OUT_DATE, ImeMode::Close);
    for (QComboBox *list : {CB_IN_H, CB_IN_M, CB_OUT_H, CB_OUT_M, CB_KYUKEI_H, CB_KYUKEI_M})
        m_form->addField(list, ImeMode::DontCare);
    m_form->addField(DBE_BIKOU, ImeMode::Open);
    m_form->addField(E_RIYUU, ImeMode::Open);
    A_IMEMODE = m_form->A_IMEMODE();
    A_IMEMODE_TRIGGER = m_form->A_IMEMODE_TRIGGER();

    // The displays follow the card whatever changes it: the inputs here, A_CLEAR, a cancel.
    RecordSet &set = cards();
    // The displays show the current row, so changes to another row are passed over.
    connect(&set, &RecordSet::rowChanged, this, [this](int row) {
        if (row == cards().currentRow())
            showDerived();
    });
    connect(&set, &RecordSet::reset, this, &TF_clocklog_sub::showDerived);
    connect(&set, &RecordSet::stateChanged, this, &TF_clocklog_sub::showDerived);

    if (isReadOnly())
        showClosed();

    // Both registrations come last. If a step above throws, the destructor does not run, and
    // neither the sheet nor F_clocklog_sub is left pointing at an editor that was not completed.
    m_sheet.setEditedCard(m_card.get());
    F_clocklog_sub = this;
}

// Turns the built editor into a viewer, so it must run after createControls and after m_closed is
// set. The text fields become read-only, which still lets their text be selected and copied; lists
// and buttons have no such mode and are disabled.
void TF_clocklog_sub::showClosed()
{
    // The card and its history stay readable; nothing that would write is offered.
    L_KUBUN->setText(QStringLiteral("参照"));
    L_SHIME->setText(m_closed + QStringLiteral("。\nこのカードは修正できません。"));
    L_SHIME->show();
    // The height goes from 325 to 363 and the buttons from 270 to 308, which leaves room for the
    // notice at 258 to 292.
    setFixedSize(kWidth, kHeight + kNoticeHeight);
    for (QPushButton *button : {BB_COMMIT, BB_CANCEL, BB_RIREKI})
        button->move(button->x(), button->y() + kNoticeHeight);
    for (QLineEdit *field : {E_IN_DATE, E_OUT_DATE, DBE_BIKOU, E_RIYUU})
        field->setReadOnly(true);
    for (QWidget *control : std::initializer_list<QWidget *>{CB_IN_H, CB_IN_M, CB_OUT_H, CB_OUT_M,
                                                             CB_KYUKEI_H, CB_KYUKEI_M, BB_CLEAR, BB_COMMIT})
        control->setEnabled(false);
    // Disabling the buttons is not enough: F11 and the picker icons reach the actions directly,
    // and a changed date text triggers A_CALC_IN_TIME or A_CALC_OUT_TIME. A disabled action
    // ignores the trigger, so filling the fields writes nothing to the card.
    for (QAction *action :
         {A_COMMIT, A_CLEAR, A_IN_DATE, A_OUT_DATE, A_CALC_IN_TIME, A_CALC_OUT_TIME, A_CALC_KYUKEI_TIME})
        action->setEnabled(false);
}

// Withdraws the editor from the places that point to it, then cuts the signals that could still
// arrive while the base classes are being destroyed.
TF_clocklog_sub::~TF_clocklog_sub()
{
    if (F_clocklog_sub == this)
        F_clocklog_sub = nullptr;
    // The sheet must let go of the card now, because m_card is destroyed with the members right
    // after this body.
    m_sheet.setEditedCard(nullptr);
    // QDialog's destructor still hides the window after this one has run, and the focused
    // date field's editingFinished would then call into an editor that no longer exists.
    const QList<QObject *> children = findChildren<QObject *>();
    // Removes the connections whose receiver or context is this editor, lambdas included. The
    // children themselves are deleted later by the base class.
    for (QObject *child : children)
        disconnect(child, nullptr, this, nullptr);
}

// Lends the working copy for reading and changing; the editor keeps ownership, so the reference
// ends with the editor.
RecordSet &TF_clocklog_sub::card() const
{
    return *m_card;
}

// Makes an action owned by the editor. An empty hint leaves the caption as the tooltip, and an
// empty key gives an action without a shortcut.
QAction *TF_clocklog_sub::makeAction(const char *name, const QString &caption, const QString &hint,
                                     const QKeySequence &key)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint.isEmpty() ? caption : hint);
    action->setStatusTip(hint);
    if (!key.isEmpty()) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    // The action sits in no menu, so adding it to the window is what makes its shortcut work.
    addAction(action);
    return action;
}

void TF_clocklog_sub::createActions()
{
    A_COMMIT = makeAction("A_COMMIT", QStringLiteral("登録"), QStringLiteral("登録して画面を閉じます。"),
                          QKeySequence(Qt::Key_F11));
    connect(A_COMMIT, &QAction::triggered, this, [this] { A_COMMITExecute(); });
    A_CANCEL = makeAction("A_CANCEL", QStringLiteral("中止"),
                          QStringLiteral("編集を中止して画面を閉じます。"), QKeySequence(Qt::Key_F12));
    connect(A_CANCEL, &QAction::triggered, this, &TF_clocklog_sub::A_CANCELExecute);
    A_CLEAR =
        makeAction("A_CLEAR", QStringLiteral("クリア(&C)"), QStringLiteral("入力データをクリアします。"), {});
    connect(A_CLEAR, &QAction::triggered, this, &TF_clocklog_sub::A_CLEARExecute);
    A_LIST = makeAction("A_LIST", QStringLiteral("リスト"), QStringLiteral("選択リストを表示します。"),
                        QKeySequence(Qt::Key_F4));
    connect(A_LIST, &QAction::triggered, this, &TF_clocklog_sub::A_LISTExecute);

    // The picker buttons inside the date fields; no caption of their own.
    A_IN_DATE = new QAction(calendarIcon(), QString(), this);
    A_IN_DATE->setObjectName(QStringLiteral("A_IN_DATE"));
    connect(A_IN_DATE, &QAction::triggered, this,
            [this] { guarded([this] { pickDate(E_IN_DATE, QStringLiteral("出勤日")); }); });
    A_OUT_DATE = new QAction(calendarIcon(), QString(), this);
    A_OUT_DATE->setObjectName(QStringLiteral("A_OUT_DATE"));
    connect(A_OUT_DATE, &QAction::triggered, this,
            [this] { guarded([this] { pickDate(E_OUT_DATE, QStringLiteral("退勤日")); }); });

    // The three calculation actions have no caption or key. They are the switches between the
    // input signals and the writing methods, so disabling them in showClosed stops the writing at
    // one place.
    A_CALC_IN_TIME = new QAction(this);
    A_CALC_IN_TIME->setObjectName(QStringLiteral("A_CALC_IN_TIME"));
    connect(A_CALC_IN_TIME, &QAction::triggered, this,
            [this] { guarded([this] { writeTime(IN_TIME, E_IN_DATE, CB_IN_H, CB_IN_M); }); });
    A_CALC_OUT_TIME = new QAction(this);
    A_CALC_OUT_TIME->setObjectName(QStringLiteral("A_CALC_OUT_TIME"));
    connect(A_CALC_OUT_TIME, &QAction::triggered, this,
            [this] { guarded([this] { writeTime(OUT_TIME, E_OUT_DATE, CB_OUT_H, CB_OUT_M); }); });
    A_CALC_KYUKEI_TIME = new QAction(this);
    A_CALC_KYUKEI_TIME->setObjectName(QStringLiteral("A_CALC_KYUKEI_TIME"));
    connect(A_CALC_KYUKEI_TIME, &QAction::triggered, this,
            [this] { guarded([this] { A_CALC_KYUKEI_TIMEExecute(); }); });
}

QLabel *TF_clocklog_sub::makeLabel(const QString &text, int left, int top, int width, Qt::Alignment alignment)
{
    auto *label = new QLabel(text, this);
    label->setGeometry(left, top, width, kRowHeight);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

// Fills the list with 00 up to items - 1, so the index equals the number: 24 items give 00 to 23,
// 60 give 00 to 59. A filled list stands on its first item, so a card without a time shows 00
// beside an empty date.
QComboBox *TF_clocklog_sub::makeList(const char *name, int items, int left, int top)
{
    auto *list = new QComboBox(this);
    list->setObjectName(QString::fromLatin1(name));
    for (int i = 0; i < items; ++i)
        list->addItem(twoDigits(i));
    list->setEditable(false);
    list->setMaxVisibleItems(20);
    list->setGeometry(left, top, kListWidth, kRowHeight);
    return list;
}

QLineEdit *TF_clocklog_sub::makeDateEdit(const char *name, QAction *picker, const QString &hint, int top)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(kFieldLeft, top, 108, kRowHeight);
    // Room for a full date: 4 + 1 + 2 + 1 + 2 characters with its separators.
    edit->setMaxLength(10);
    edit->setAlignment(Qt::AlignCenter);
    edit->setToolTip(hint);
    edit->setStatusTip(hint);
    // The icon appears inside the field, but the action stays owned by the editor and can be
    // triggered from A_LISTExecute as well.
    edit->addAction(picker, QLineEdit::TrailingPosition);
    return edit;
}

// Places the controls at fixed positions and joins them to the actions, which createActions must
// have made before. The input signals are connected at the end, when the lists are filled, so the
// building itself writes nothing to the card.
void TF_clocklog_sub::createControls()
{
    // Header strip: the mode "編集" in a white box.
    auto *header = new CaptionCell(0, QString(), this);
    header->setObjectName(QStringLiteral("P_HEADER"));
    header->setFixedSize(kWidth, kHeaderHeight);
    header->move(0, 0);
    L_KUBUN = new QLabel(QStringLiteral("編集"), header);
    L_KUBUN->setObjectName(QStringLiteral("L_KUBUN"));
    L_KUBUN->setGeometry(8, 7, 64, 24);
    L_KUBUN->setAlignment(Qt::AlignCenter);
    L_KUBUN->setFont(JapaneseFont::gothic(14));
    L_KUBUN->setStyleSheet(QStringLiteral("QLabel { background: white; color: red; font-weight: bold;"
                                          " border: 1px solid #808080; }"));
    // Below the card's frame, in a strip the editor grows by when it only shows the card.
    L_SHIME = new QLabel(this);
    L_SHIME->setObjectName(QStringLiteral("L_SHIME"));
    L_SHIME->setGeometry(12, kFrameBottom + 4, kWidth - 24, kNoticeHeight - 4);
    L_SHIME->setFont(JapaneseFont::gothic(12));
    L_SHIME->setWordWrap(true);
    L_SHIME->setStyleSheet(QStringLiteral("QLabel { color: red; font-weight: bold; }"));
    L_SHIME->hide();

    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("GroupBox1"));
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    frame->setGeometry(8, 50, kWidth - 16, kFrameBottom - 50);

    // The card's date sits on the frame's top edge, as a group box title does.
    L_DATE = new QLabel(this);
    L_DATE->setObjectName(QStringLiteral("L_DATE"));
    // The label is created after the frame and so lies above it; the filled background hides the
    // frame's line behind the text.
    L_DATE->setAutoFillBackground(true);
    L_DATE->setFont(JapaneseFont::gothic(14));
    L_DATE->setStyleSheet(QStringLiteral("QLabel { color: navy; font-weight: bold; padding: 0 4px; }"));
    L_DATE->move(18, 42);

    const Qt::Alignment right = Qt::AlignRight;
    makeLabel(QStringLiteral("出勤時刻："), kLabelLeft, kRowTop[0], kLabelWidth, right);
    E_IN_DATE = makeDateEdit("E_IN_DATE", A_IN_DATE, QStringLiteral("出勤日を入力します。"), kRowTop[0]);
    CB_IN_H = makeList("CB_IN_H", 24, kTimeLeft, kRowTop[0]);
    makeLabel(QStringLiteral("："), kTimeLeft + kListWidth, kRowTop[0], kColonWidth, Qt::AlignHCenter);
    CB_IN_M = makeList("CB_IN_M", 60, kTimeLeft + kListWidth + kColonWidth, kRowTop[0]);

    makeLabel(QStringLiteral("退勤時刻："), kLabelLeft, kRowTop[1], kLabelWidth, right);
    E_OUT_DATE = makeDateEdit("E_OUT_DATE", A_OUT_DATE, QStringLiteral("退勤日を入力します。"), kRowTop[1]);
    CB_OUT_H = makeList("CB_OUT_H", 24, kTimeLeft, kRowTop[1]);
    makeLabel(QStringLiteral("："), kTimeLeft + kListWidth, kRowTop[1], kColonWidth, Qt::AlignHCenter);
    CB_OUT_M = makeList("CB_OUT_M", 60, kTimeLeft + kListWidth + kColonWidth, kRowTop[1]);

    // 104 + 50 + 12 = 166: the minutes of the duration rows begin after the hour and the colon.
    const int minuteLeft = kFieldLeft + kListWidth + kColonWidth;
    // Comes to 2 * 50 + 12 = 112, the width of an hour list, a colon and a minute list, so these
    // displays line up under the time lists.
    const int totalWidth = kTimeLeft + 2 * kListWidth + kColonWidth - kTimeLeft;

    makeLabel(QStringLiteral("勤務時間："), kLabelLeft, kRowTop[2], kLabelWidth, right);
    DBE_KINMU_H = makeDisplay("DBE_KINMU_H", QRect(kFieldLeft, kRowTop[2], kListWidth, kRowHeight));
    makeLabel(QStringLiteral("："), kFieldLeft + kListWidth, kRowTop[2], kColonWidth, Qt::AlignHCenter);
    DBE_KINMU_M = makeDisplay("DBE_KINMU_M", QRect(minuteLeft, kRowTop[2], kListWidth, kRowHeight));
    DBE_KINMU_TIME = makeDisplay("DBE_KINMU_TIME", QRect(kTimeLeft, kRowTop[2], totalWidth, kRowHeight));

    makeLabel(QStringLiteral("休憩時間："), kLabelLeft, kRowTop[3], kLabelWidth, right);
    CB_KYUKEI_H = makeList("CB_KYUKEI_H", 24, kFieldLeft, kRowTop[3]);
    makeLabel(QStringLiteral("："), kFieldLeft + kListWidth, kRowTop[3], kColonWidth, Qt::AlignHCenter);
    CB_KYUKEI_M = makeList("CB_KYUKEI_M", 60, minuteLeft, kRowTop[3]);
    // Narrower than the other totals because BB_CLEAR shares the row: the display takes 220 to
    // 284, the button 290 to 356.
    DBE_KYUKEI_TIME = makeDisplay("DBE_KYUKEI_TIME", QRect(kTimeLeft, kRowTop[3], 64, kRowHeight));
    BB_CLEAR = new QPushButton(A_CLEAR->text(), this);
    BB_CLEAR->setObjectName(QStringLiteral("BB_CLEAR"));
    BB_CLEAR->setGeometry(kTimeLeft + 70, kRowTop[3] - 1, 66, kRowHeight + 2);
    BB_CLEAR->setToolTip(A_CLEAR->statusTip());
    BB_CLEAR->setStatusTip(A_CLEAR->statusTip());
    // A dialog's automatic default button answers Enter pressed in a field; this one starts the
    // clearing, so it is kept out of that role.
    BB_CLEAR->setAutoDefault(false);
    connect(BB_CLEAR, &QPushButton::clicked, A_CLEAR, &QAction::trigger);

    makeLabel(QStringLiteral("実動時間："), kLabelLeft, kRowTop[4], kLabelWidth, right);
    DBE_JITSUDO_H = makeDisplay("DBE_JITSUDO_H", QRect(kFieldLeft, kRowTop[4], kListWidth, kRowHeight));
    makeLabel(QStringLiteral("："), kFieldLeft + kListWidth, kRowTop[4], kColonWidth, Qt::AlignHCenter);
    DBE_JITSUDO_M = makeDisplay("DBE_JITSUDO_M", QRect(minuteLeft, kRowTop[4], kListWidth, kRowHeight));
    DBE_JITSUDO_TIME = makeDisplay("DBE_JITSUDO_TIME", QRect(kTimeLeft, kRowTop[4], totalWidth, kRowHeight));

    makeLabel(QStringLiteral("備考："), kLabelLeft, kRowTop[5], kLabelWidth, right);
    DBE_BIKOU = new QLineEdit(this);
    DBE_BIKOU->setObjectName(QStringLiteral("DBE_BIKOU"));
    DBE_BIKOU->setGeometry(kFieldLeft, kRowTop[5], kWidth - 20 - kFieldLeft, kRowHeight);
    DBE_BIKOU->setToolTip(QStringLiteral("備考欄です。"));
    DBE_BIKOU->setStatusTip(QStringLiteral("備考欄です。"));

    // Why the card is corrected: kept in the correction history, not on the card.
    makeLabel(QStringLiteral("修正理由："), kLabelLeft, kRowTop[6], kLabelWidth, right);
    E_RIYUU = new QLineEdit(this);
    E_RIYUU->setObjectName(QStringLiteral("E_RIYUU"));
    E_RIYUU->setGeometry(kFieldLeft, kRowTop[6], kWidth - 20 - kFieldLeft, kRowHeight);
    // Limits the typing; A_COMMITExecute trims the text and cuts it to the same length once more
    // before it goes to the store.
    E_RIYUU->setMaxLength(CardStore::ReasonChars);
    E_RIYUU->setToolTip(QStringLiteral("修正の理由です（省略できます）。修正履歴に残ります。"));
    E_RIYUU->setStatusTip(E_RIYUU->toolTip());
    m_figures = new CardFiguresLabel(m_services, m_sheet, this);
    // In the header band beside the mode, where the fields leave room.
    m_figures->setGeometry(100, 9, kWidth - 100 - 10, 20);
    m_figures->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    BB_COMMIT = new QPushButton(ToolIcons::ok(),
                                FunctionKeyCaption::caption(QStringLiteral("登録"), Qt::Key_F11), this);
    BB_COMMIT->setObjectName(QStringLiteral("BB_COMMIT"));
    // The bottom row: history from 8 to 120, registration from 142 to 254, cancel from 260 to 372.
    BB_COMMIT->setGeometry(kWidth - 2 * 112 - 8 - 6, 270, 112, 40);
    BB_COMMIT->setToolTip(QStringLiteral("内容を登録して画面を閉じます。"));
    BB_COMMIT->setStatusTip(QStringLiteral("内容を登録して画面を閉じます。"));
    BB_COMMIT->setAutoDefault(false);
    // The click goes through the action and not straight to the method, so the button and F11
    // share one path and disabling A_COMMIT stops both.
    connect(BB_COMMIT, &QPushButton::clicked, A_COMMIT, &QAction::trigger);

    BB_CANCEL = new QPushButton(ToolIcons::cancel(),
                                FunctionKeyCaption::caption(QStringLiteral("中止"), Qt::Key_F12), this);
    BB_CANCEL->setObjectName(QStringLiteral("BB_CANCEL"));
    BB_CANCEL->setGeometry(kWidth - 112 - 8, 270, 112, 40);
    BB_CANCEL->setToolTip(A_CANCEL->statusTip());
    BB_CANCEL->setStatusTip(A_CANCEL->statusTip());
    BB_CANCEL->setAutoDefault(false);
    connect(BB_CANCEL, &QPushButton::clicked, A_CANCEL, &QAction::trigger);

    // The card's history shows what is stored, so it does not wait for this editor's changes.
    BB_RIREKI = new QPushButton(QStringLiteral("修正履歴"), this);
    BB_RIREKI->setObjectName(QStringLiteral("BB_RIREKI"));
    BB_RIREKI->setGeometry(8, 270, 112, 40);
    BB_RIREKI->setToolTip(QStringLiteral("このカードの修正履歴を表示します。"));
    BB_RIREKI->setStatusTip(BB_RIREKI->toolTip());
    BB_RIREKI->setAutoDefault(false);
    // A click here does not take the focus, so the field being edited is not left by it.
    BB_RIREKI->setFocusPolicy(Qt::NoFocus);
    connect(BB_RIREKI, &QPushButton::clicked, this, [this] {
        TF_clocklog_rireki::A_RIREKIExecute(m_services, m_sheet, TF_clocklog_rireki::Scope::SelectedCard,
                                            this);
    });

    // Tab order: top to bottom, left to right; the displays take no focus.
    QWidget *order[] = {E_IN_DATE,   CB_IN_H,  CB_IN_M,   E_OUT_DATE, CB_OUT_H,  CB_OUT_M, CB_KYUKEI_H,
                        CB_KYUKEI_M, BB_CLEAR, DBE_BIKOU, E_RIYUU,    BB_COMMIT, BB_CANCEL};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // A date field's text counts as a change whoever sets it; a list only when the user
    // chooses (activated is not emitted for the program's own selections).
    connect(E_IN_DATE, &QLineEdit::textChanged, A_CALC_IN_TIME, &QAction::trigger);
    connect(E_OUT_DATE, &QLineEdit::textChanged, A_CALC_OUT_TIME, &QAction::trigger);
    for (QComboBox *list : {CB_IN_H, CB_IN_M})
        connect(list, &QComboBox::activated, A_CALC_IN_TIME, &QAction::trigger);
    for (QComboBox *list : {CB_OUT_H, CB_OUT_M})
        connect(list, &QComboBox::activated, A_CALC_OUT_TIME, &QAction::trigger);
    for (QComboBox *list : {CB_KYUKEI_H, CB_KYUKEI_M})
        connect(list, &QComboBox::activated, A_CALC_KYUKEI_TIME, &QAction::trigger);
    connect(E_IN_DATE, &QLineEdit::editingFinished, this, [this] { rewriteShortDate(E_IN_DATE); });
    connect(E_OUT_DATE, &QLineEdit::editingFinished, this, [this] { rewriteShortDate(E_OUT_DATE); });
    // textEdited is emitted for the user's input but not for setText, so the texts that
    // DBE_BIKOUEdited and showDerived put back do not call the slot again.
    connect(DBE_BIKOU, &QLineEdit::textEdited, this, &TF_clocklog_sub::DBE_BIKOUEdited);
}

// Runs the work of an input through ErrorReport with this editor as the parent window. The callers
// here do not use the result; A_COMMITExecute keeps a flag of its own, because its work can end
// early without an error.
template <typename Action> bool TF_clocklog_sub::guarded(Action &&action)
{
    return ErrorReport::run(m_services.interaction(), this, std::forward<Action>(action));
}

// The reference day for completing short dates and for the check of the closed period. A card
// without a date gives today, so there is a day to reckon from even then.
QDate TF_clocklog_sub::cardDate() const
{
    const QVariant date = cards().value(CARD_DATE);
    if (RecordSet::isNullValue(date))
        return QDate::currentDate();
    return date.toDateTime().date();
}

// The figures are loaded first, because showCard ends in showDerived, which refreshes them.
void TF_clocklog_sub::showFirst()
{
    m_figures->load();
    showCard();
}

QWidget *TF_clocklog_sub::firstField() const
{
    return E_IN_DATE;
}

// A null time leaves the three inputs as they are; in a new editor that is an empty date with 00
// and 00.
void TF_clocklog_sub::selectTime(const QVariant &value, QLineEdit *date, QComboBox *hour, QComboBox *minute)
{
    if (RecordSet::isNullValue(value))
        return;
    const QDateTime time = DateTimes::toWallClock(value.toDateTime());
    // A changed text fires textChanged and so reaches writeTime before the two lists are set; the
    // check at the start of writeTime matters for this moment.
    date->setText(DateTimes::dateText(time.date()));
    selectTwoDigits(hour, time.time().hour());
    selectTwoDigits(minute, time.time().minute());
}

void TF_clocklog_sub::showCard()
{
    // Lives until the end of the method, so it spans the text changes made below and the refresh
    // by showDerived.
    const Filling filling(*this);
    RecordSet &set = cards();
    const QVariant date = set.value(CARD_DATE);
    L_DATE->setText(RecordSet::isNullValue(date) ? QString()
                                                 : DateTimes::dateWithWeekday(date.toDateTime().date()));
    // The label was placed by move without a size, so it is fitted to each new text.
    L_DATE->adjustSize();
    selectTime(set.value(IN_TIME), E_IN_DATE, CB_IN_H, CB_IN_M);
    selectTime(set.value(OUT_TIME), E_OUT_DATE, CB_OUT_H, CB_OUT_M);
    const QVariant brk = set.value(KYUKEI_TIME);
    if (!RecordSet::isNullValue(brk)) {
        // Split as the duration text does, but without carrying 60 minutes into the hour:
        // a value the lists cannot show leaves that list on "00".
        const auto parts = CardRules::splitHoursMinutes(brk.toDouble());
        selectTwoDigits(CB_KYUKEI_H, parts->hours);
        selectTwoDigits(CB_KYUKEI_M, parts->minutes);
    }
    showDerived();
}

// Copies the card's calculated texts to the displays. It runs on the card's signals as well as
// from showCard, so it must not write to the card; when the set is closed, the displays keep their
// last texts.
void TF_clocklog_sub::showDerived()
{
    const RecordSet &set = cards();
    if (!set.isOpen())
        return;
    const int row = set.currentRow();
    DBE_KINMU_H->setText(set.displayText(row, QStringLiteral("KINMU_H")));
    DBE_KINMU_M->setText(set.displayText(row, QStringLiteral("KINMU_M")));
    DBE_KINMU_TIME->setText(set.displayText(row, QStringLiteral("KINMU_TIME")));
    DBE_KYUKEI_TIME->setText(set.displayText(row, KYUKEI_TIME));
    DBE_JITSUDO_H->setText(set.displayText(row, QStringLiteral("JITSUDO_H")));
    DBE_JITSUDO_M->setText(set.displayText(row, QStringLiteral("JITSUDO_M")));
    DBE_JITSUDO_TIME->setText(set.displayText(row, QStringLiteral("JITSUDO_TIME")));
    m_figures->refresh();
    // The remark is bound both ways; the text being typed is already the card's.
    const QString remark = set.value(row, BIKOU).toString();
    // The last accepted remark, to which DBE_BIKOUEdited returns when it refuses an input.
    m_bikou = remark;
    // setText moves the caret to the end. Without the comparison, typing in the middle of the
    // remark would lose its place with every refresh.
    if (DBE_BIKOU->text() != remark)
        DBE_BIKOU->setText(remark);
}

void TF_clocklog_sub::rewriteShortDate(QLineEdit *date)
{
    // Month and day alone name the day nearest the card's date (a night shift's leaving day
    // may lie in the next year); written in full once the field is left, as a typed full
    // date is.
    const QString full = DateInput::GetDateStr(date->text(), cardDate());
    // The new text fires textChanged, so the time is calculated again from the full date. An
    // unchanged text is not set again.
    if (full != date->text())
        date->setText(full);
}

// Joins a date field and its two lists into one time and writes it to the given field of the copy.
// The calculated displays are not touched here; they follow from the card's signals.
void TF_clocklog_sub::writeTime(const QString &field, QLineEdit *date, QComboBox *hour, QComboBox *minute)
{
    // Date texts arrive here whoever sets them, the program included. While this is not the active
    // dialog, the card is left alone.
    if (!isActiveDialog())
        return;
    RecordSet &set = cards();
    set.edit();
    // The card's date goes along so that a date typed without a year can be completed. A list with
    // nothing selected gives an empty text.
    const auto value =
        DateInput::parseDateTime(date->text(), hour->currentText(), minute->currentText(), cardDate());
    if (value) {
        set.setValue(field, *value);
        set.post();
    } else {
        // An unfinished date or an emptied list: no time, and the card stays in editing
        // until the next complete input or the registration posts it.
        set.setValue(field, QVariant());
    }
}

void TF_clocklog_sub::A_CALC_KYUKEI_TIMEExecute()
{
    if (!isActiveDialog())
        return;
    RecordSet &set = cards();
    set.edit();
    bool hourRead = false;
    bool minuteRead = false;
    const int hours = CB_KYUKEI_H->currentText().toInt(&hourRead);
    const int minutes = CB_KYUKEI_M->currentText().toInt(&minuteRead);
    // After A_CLEARExecute both lists stand at -1. Choosing the hour 01 leaves the minutes at -1,
    // so the break stays null and the card stays in editing; choosing the minutes as well gives a
    // value, which is then posted.
    if (CB_KYUKEI_H->currentIndex() < 0 || CB_KYUKEI_M->currentIndex() < 0 || !hourRead || !minuteRead) {
        set.setValue(KYUKEI_TIME, QVariant());
        return;
    }
    set.setValue(KYUKEI_TIME, CardRules::hoursFromParts(hours, minutes));
    set.post();
}

// Tests the remark first for refused characters and then for its length, and writes it to the copy
// when it passes. The limit counts bytes of code page 932, where a full-width character takes two,
// so a character limit on the field could not express it.
void TF_clocklog_sub::DBE_BIKOUEdited(const QString &text)
{
    RecordSet &set = cards();
    const FieldDef *field = set.field(BIKOU);
    const auto refused = Cp932::firstRefused(text);
    if (refused) {
        // Refused as typed: the field goes back to what the card holds, the caret to where
        // the refused input began.
        const int caret = qMax(0, DBE_BIKOU->cursorPosition() - int(text.size() - m_bikou.size()));
        // With 5 characters held and 2 inserted at position 3, the caret came to 5 and the text to
        // 7, so it goes back to 5 - (7 - 5) = 3. The position is worked out beforehand, since
        // setText moves the caret to the end.
        DBE_BIKOU->setText(m_bikou);
        DBE_BIKOU->setCursorPosition(caret);
        m_services.interaction().warning(this, Cp932::refusedMessage(*refused));
        return;
    }
    QString kept = text;
    // A missing field definition or a size of 0 means that no length is checked.
    const int limit = field ? field->byteSize : 0;
    if (limit > 0 && Cp932::byteLength(text) > limit) {
        // This test recognises a single added character by the length alone. Several characters
        // committed at once by an input method, or a replaced selection, go on to the cutting
        // below.
        if (text.size() == m_bikou.size() + 1) {
            // One more character typed at the limit: refused as typed, with a beep.
            const int caret = qMax(0, DBE_BIKOU->cursorPosition() - 1);
            DBE_BIKOU->setText(m_bikou);
            DBE_BIKOU->setCursorPosition(caret);
            QApplication::beep();
            return;
        }
        // A longer text pasted: its first bytes are kept, and the user is told what was cut.
        kept = Cp932::truncateToBytes(text, limit);
        // With a limit of 40 bytes, for example, 25 full-width characters make 50 bytes, and the
        // first 20 are kept.
        DBE_BIKOU->setText(kept);
        m_services.interaction().warning(this, CardRules::remarkCutMessage(limit));
    }
    guarded([&] {
        // The remark is not posted with each letter. The card stays in editing until a complete
        // time or break, a clearing or the registration posts it.
        set.edit();
        // An emptied remark becomes null and not an empty text, so typing into a null remark and
        // erasing it again leaves no difference to register.
        set.setValue(BIKOU, kept.isEmpty() ? QVariant() : QVariant(kept));
        m_bikou = kept;
    });
}

// F4 opens the calendar of the date field that has the focus and does nothing elsewhere. Going
// through the actions keeps it without effect on a closed card, where they are disabled.
void TF_clocklog_sub::A_LISTExecute()
{
    QWidget *focused = focusWidget();
    if (focused == E_IN_DATE)
        A_IN_DATE->trigger();
    else if (focused == E_OUT_DATE)
        A_OUT_DATE->trigger();
}

void TF_clocklog_sub::pickDate(QLineEdit *date, const QString &caption)
{
    TF_calendar picker(m_services.store(), this);
    picker.setWindowTitle(caption);
    const auto start = DateInput::parseDate(date->text(), cardDate());
    // Starts at the date in the field when it can be read, otherwise at today.
    picker.setStartDate(start ? *start : QDate::currentDate());
    m_services.interaction().exec(picker);
    update();
    if (!picker.isAccepted())
        return;
    // Setting the text fires textChanged, so the chosen day takes the same way to the card as a
    // typed one. Leaving the calendar without a choice returns before this and changes nothing.
    date->setText(DateTimes::dateText(picker.date()));
    date->end(false);
}

// Returns true when nothing is left to store: the card was unchanged, or the store took the
// correction. On false, registered is not called and the inputs keep what the user entered.
bool TF_clocklog_sub::A_COMMITExecute()
{
    // Needed although showClosed disables A_COMMIT, because saveOnClose calls this method
    // directly.
    if (isReadOnly()) {
        m_services.interaction().warning(this, m_closed);
        return false;
    }
    // The field being edited finishes first: its exit rule and its text reach the card.
    BB_COMMIT->setFocus(Qt::OtherFocusReason);
    // Set at the two successful ends of the block below. A refused reason, a correction not stored
    // or an exception leaves it false.
    bool applied = false;
    guarded([this, &applied] {
        RecordSet &set = cards();
        // A typed remark or an unfinished date leaves the card in editing; posting makes it part
        // of the changes compared below.
        if (set.isEditing())
            set.post();
        // An unchanged card counts as done without calling the store. A reason typed alone is not
        // a change to the card.
        if (!set.hasPendingChanges()) {
            applied = true;
            return;
        }
        // Only the items the user changed go to the store; it applies them to the card as
        // stored now and recomputes the derived times from that.
        const FbResult seen = set.storedRow(0);
        CardStore::Changes changes;
        for (const QString &field : {IN_TIME, OUT_TIME, KYUKEI_TIME, BIKOU}) {
            const QVariant now = set.value(0, field);
            const QVariant before = CardStore::value(seen, field);
            // Null is compared apart from the values: a time emptied or newly filled in counts as
            // a change, null against null does not. Moving the leaving time from 18:00 to 18:30
            // sends OUT_TIME alone.
            if (RecordSet::isNullValue(now) != RecordSet::isNullValue(before) ||
                (!RecordSet::isNullValue(now) && now != before))
                changes.insert(field, now);
        }
        const QString reason = E_RIYUU->text().trimmed();
        // Tested before the store is called, so a character that cannot be encoded stops the
        // registration before anything is written, and the focus goes to the reason.
        if (const auto bad = Cp932::firstUnencodable(reason)) {
            m_services.interaction().warning(this, Cp932::unencodableMessage(*bad));
            E_RIYUU->setFocus();
            return;
        }
        CardStore store(m_services.data().DM_db_m.SQLC_DB, &m_services.data().DM_db_m.unsettledCards);
        const CardStore::Result result = store.correct(seen, changes, reason.left(CardStore::ReasonChars));
        // The card is looked up in the sheet by its CARD_ID and not by position; when it is not
        // found there, the reload is skipped.
        RecordSet &sheet = m_sheet.cards();
        const int row =
            sheet.findRow(QStringLiteral("CARD_ID"), CardStore::value(seen, QStringLiteral("CARD_ID")));
        // Done before the result is judged: if the store hands back a card with a refusal, the
        // sheet shows that card while the editor keeps the inputs.
        if (!result.card.rows.isEmpty() && row >= 0)
            sheet.reloadRow(row, result.card);
        if (!result.stored()) {
            // The editor keeps what the user typed; nothing of it waits anywhere else.
            m_services.interaction().error(this, result.message.isEmpty() ? kConflict : result.message);
            return;
        }
        // A stored correction can still carry a message; it is shown as a warning and does not
        // stop the registration.
        if (!result.message.isEmpty())
            m_services.interaction().warning(this, result.message);
        // The copy takes over the card as the store returned it, so it no longer rests on the
        // values typed here.
        set.reloadRow(0, result.card);
        applied = true;
    });
    if (!applied)
        return false;
    // Reached for an unchanged card as well, so the command ends alike whether or not something
    // was stored.
    registered();
    return true;
}

void TF_clocklog_sub::A_CANCELExecute()
{
    cancelEditing(cards());
}

// Empties the inputs and the working copy after a question. The stored card stays as it is until
// A_COMMITExecute. E_RIYUU keeps its text, since the reason is not part of the card.
void TF_clocklog_sub::A_CLEARExecute()
{
    if (!m_services.interaction().confirm(this, kClear))
        return;
    guarded([this] {
        E_IN_DATE->clear();
        E_OUT_DATE->clear();
        // An index of -1 shows an empty list, which means no value, whereas 00 would be a time.
        // The program's own selection does not emit activated, so the card hears nothing of it.
        for (QComboBox *list : {CB_IN_H, CB_IN_M, CB_OUT_H, CB_OUT_M, CB_KYUKEI_H, CB_KYUKEI_M})
            list->setCurrentIndex(-1);
        RecordSet &set = cards();
        set.edit();
        // Written directly, because clearing a date field that was already empty fires no signal
        // and the lists fire none. DBE_BIKOU is not cleared above; showDerived empties it from the
        // card's null remark.
        for (const QString &field : {IN_TIME, OUT_TIME, KYUKEI_TIME, BIKOU})
            set.setValue(field, QVariant());
        set.post();
    });
}

// Takes the same path as F11, including the refusal for a closed period.
void TF_clocklog_sub::saveOnClose()
{
    A_COMMITExecute();
}

// Takes the same path as F12.
void TF_clocklog_sub::discardOnClose()
{
    A_CANCELExecute();
}
