/*
 * Edits the single company record through the shared record set CDS_KAISYA. Opening rereads the
 * row and showRecord() fills the controls; from then on each user change goes through beginEdit()
 * into the set at once, so the set and not the controls holds what will be saved.
 * A_COMMITExecute() runs check(), posts and applies the record and then writes the password hash,
 * in that order. The set's signals refresh just the two break displays, and done() closes the set
 * however the dialog ends.
 */
#include "tf_kaisya.h"

#include "adminpasswordhash.h"
#include "clocklogerror.h"

#include "cachereloadreport.h"
#include "captioncell.h"
#include "cardrules.h"
#include "colours.h"
#include "cp932.h"
#include "datamodules.h"
#include "errorreport.h"
#include "formbehaviour.h"
#include "functionkeycaption.h"
#include "imemode.h"
#include "interaction.h"
#include "japanesefont.h"
#include "mainservices.h"
#include "recordset.h"
#include "settingscopies.h"
#include "tf_roudou_settei.h"
#include "toolicons.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>

#include <iterator>

// Points to the dialog constructed last, or is null when that one is gone; the constructor sets it
// and the destructor clears it.
TF_kaisya *F_kaisya = nullptr;

namespace {

const QString kSaveFailed = QStringLiteral("登録エラーが発生しました。");
const QString kBreakMissing = QStringLiteral("休憩時間の設定値を入力してください。");
const QString kCommitHint = QStringLiteral("内容を登録して画面を閉じます。");
const QString kCancelHint = QStringLiteral("編集を中止して画面を閉じます。");
const QString kBreakHint = QStringLiteral("休憩時間の設定値を選択します。");
// The mark that OVERWRITE_FLG holds for a ticked box. An unticked box is stored as null, and
// showRecord() reads anything but this mark as unticked.
const QString kTicked = QStringLiteral("○");

const QString SHIMEBI = QStringLiteral("SHIMEBI");
const QString CUT_TIME = QStringLiteral("CUT_TIME");
const QString KYUKEI_TIME1 = QStringLiteral("KYUKEI_TIME1");
const QString KYUKEI_TIME2 = QStringLiteral("KYUKEI_TIME2");
const QString HYOJI_MODE = QStringLiteral("HYOJI_MODE");
const QString OVERWRITE_FLG = QStringLiteral("OVERWRITE_FLG");
const QString KANRI_PASSWORD = QStringLiteral("KANRI_PASSWORD");
const QString kPasswordMismatch = QStringLiteral("パスワードが一致しません。\r\n\r\n"
                                                 "確認のため、同じパスワードをもう一度入力してください。");

// Layout of the client area (365 x 431): a header band, then one row per field.
constexpr int kWidth = 365;
// The height has to hold 14 rows and the buttons: row 13, the tick box, ends at 383 and the
// buttons start at 387.
constexpr int kHeight = 431;
constexpr int kHeaderHeight = 38;
constexpr int kCaptionLeft = 20;
constexpr int kFieldLeft = kCaptionLeft + CaptionCell::DefaultWidth + 3;
constexpr int kFirstRowTop = 48;
constexpr int kRowStep = 24;
constexpr int kRowHeight = 21;
constexpr int kFieldRight = kWidth - 16;

// Rows count from 0 and are 24 pixels apart: row 0 starts at 48, row 12 at 336.
int rowTop(int row)
{
    return kFirstRowTop + row * kRowStep;
}

// Both ends are included: 0 to 59 gives 60 items, from "00" with two digits or from "0" without.
QStringList numberItems(int first, int last, bool twoDigits)
{
    QStringList items;
    for (int i = first; i <= last; ++i)
        items << (twoDigits ? QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')) : QString::number(i));
    return items;
}

// Pads with a zero, 7 becoming "07", to match the items numberItems() makes for the break lists;
// findText() would miss "7" there.
QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// The item that reads as the value written with two digits; a value the list does not
// hold (24 hours or more) leaves it on its first item.
void selectTwoDigits(QComboBox *list, qint64 value)
{
    const int index = value < 0 ? -1 : list->findText(twoDigits(value));
    list->setCurrentIndex(index < 0 ? 0 : index);
}

void setHint(QWidget *widget, const QString &hint)
{
    widget->setToolTip(hint);
    widget->setStatusTip(hint);
}

} // namespace

// The order matters: createControls() connects buttons and break lists to the actions, so
// createActions() runs first, and FormBehaviour is given the finished controls.
TF_kaisya::TF_kaisya(MainServices &services, QWidget *parent)
    : EditorDialog(services, QStringLiteral("F_kaisya"), QStringLiteral("自社情報"), QSize(kWidth, kHeight),
                   parent),
      m_services(services)
{

    createActions();
    createControls();

    const SettingsCopies &copies = m_services.settings();
    m_form =
        new FormBehaviour(*this, copies, FormBehaviour::Options{true, true, /*triggerOnEveryControl=*/true});
    // Names and the address start with the input method open for Japanese text; the passwords,
    // postal code and phone numbers below start with it closed.
    for (QLineEdit *edit : {DBE_NAME, DBE_DAIHYO, DBE_ADDRESS})
        m_form->addField(edit, ImeMode::Open);
    for (QLineEdit *edit : {DBE_PASSWORD, E_PASSWORD_CONFIRM, DBE_YUBIN, DBE_TEL, DBE_FAX})
        m_form->addField(edit, ImeMode::Close);
    for (QComboBox *list : {DBCB_SHIMEBI, DBCB_CUT_TIME, DBCB_HYOJI_MODE, CB_KYUKEI_H1, CB_KYUKEI_M1,
                            CB_KYUKEI_H2, CB_KYUKEI_M2})
        m_form->addField(list, ImeMode::DontCare);
    A_IMEMODE = m_form->A_IMEMODE();
    A_IMEMODE_TRIGGER = m_form->A_IMEMODE_TRIGGER();

    recolourCaptionCells();

    RecordSet &set = company();
    // The set's signals redraw just the break displays. The edit fields are left alone, so a
    // change in the set does not replace text or move the caret while the user is typing.
    connect(&set, &RecordSet::rowChanged, this, &TF_kaisya::showDisplays);
    connect(&set, &RecordSet::reset, this, &TF_kaisya::showDisplays);
    connect(&set, &RecordSet::stateChanged, this, &TF_kaisya::showDisplays);

    F_kaisya = this;
}

// The comparison keeps an older dialog, destroyed late, from clearing the pointer of a newer one.
TF_kaisya::~TF_kaisya()
{
    if (F_kaisya == this)
        F_kaisya = nullptr;
}

// The set belongs to the data module and not to this dialog, so it outlives the dialog and has to
// be closed in done().
RecordSet &TF_kaisya::company() const
{
    return m_services.data().DM_db_m.CDS_KAISYA;
}

// Steps that touch the record set on the user's behalf run through here, with this dialog as the
// parent for reports. The result is that of ErrorReport::run and says nothing about an early
// return inside the action, which is why A_COMMITExecute() keeps a flag of its own.
template <typename Action> bool TF_kaisya::guarded(Action &&action)
{
    return ErrorReport::run(m_services.interaction(), this, std::forward<Action>(action));
}

void TF_kaisya::createActions()
{
    // F11 and the button share this action, so both save in the same way; F12 and its button share
    // A_CANCEL likewise.
    A_COMMIT = new QAction(QStringLiteral("登録"), this);
    A_COMMIT->setObjectName(QStringLiteral("A_COMMIT"));
    A_COMMIT->setShortcut(QKeySequence(Qt::Key_F11));
    A_COMMIT->setShortcutContext(Qt::WindowShortcut);
    A_COMMIT->setStatusTip(kCommitHint);
    addAction(A_COMMIT);
    connect(A_COMMIT, &QAction::triggered, this, [this] { A_COMMITExecute(); });

    A_CANCEL = new QAction(QStringLiteral("中止"), this);
    A_CANCEL->setObjectName(QStringLiteral("A_CANCEL"));
    A_CANCEL->setShortcut(QKeySequence(Qt::Key_F12));
    A_CANCEL->setShortcutContext(Qt::WindowShortcut);
    A_CANCEL->setStatusTip(kCancelHint);
    addAction(A_CANCEL);
    connect(A_CANCEL, &QAction::triggered, this, [this] { A_CANCELExecute(); });

    // These two actions have no caption and no key: the hour and minute lists trigger them, each
    // pair with its own field.
    A_CALC_KYUKEI_TIME1 = new QAction(this);
    A_CALC_KYUKEI_TIME1->setObjectName(QStringLiteral("A_CALC_KYUKEI_TIME1"));
    connect(A_CALC_KYUKEI_TIME1, &QAction::triggered, this,
            [this] { guarded([this] { calcBreak(KYUKEI_TIME1, CB_KYUKEI_H1, CB_KYUKEI_M1); }); });
    A_CALC_KYUKEI_TIME2 = new QAction(this);
    A_CALC_KYUKEI_TIME2->setObjectName(QStringLiteral("A_CALC_KYUKEI_TIME2"));
    connect(A_CALC_KYUKEI_TIME2, &QAction::triggered, this,
            [this] { guarded([this] { calcBreak(KYUKEI_TIME2, CB_KYUKEI_H2, CB_KYUKEI_M2); }); });
}

// The caption's number and object name count from 1 while the row counts from 0. The row's top is
// returned for callers that place their own controls beside the caption.
int TF_kaisya::addRow(int row, const QString &caption)
{
    auto *cell = new CaptionCell(row + 1, caption, this);
    cell->setObjectName(QStringLiteral("LMDSimplePanel%1").arg(row + 1));
    cell->setGeometry(kCaptionLeft, rowTop(row), CaptionCell::DefaultWidth, kRowHeight);
    return rowTop(row);
}

// Entering the edit in m_fieldOf is what binds it: showRecord() fills it from that field and
// textEdited() writes it back. The signal textEdited comes from user input and not from setText(),
// so filling the form does not start an edit.
QLineEdit *TF_kaisya::makeEdit(const char *name, const QString &field, int row, int width,
                               const QString &hint)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(kFieldLeft, rowTop(row), width, kRowHeight);
    setHint(edit, hint);
    m_fieldOf.insert(edit, field);
    connect(edit, &QLineEdit::textEdited, this,
            [this, edit](const QString &text) { textEdited(edit, text); });
    return edit;
}

// Binds nothing by itself; the caller connects activated, which Qt sends for a user's choice and
// not for setCurrentIndex(), so filling the form changes no field.
QComboBox *TF_kaisya::makeList(const char *name, const QStringList &items, int left, int top, int width,
                               const QString &hint)
{
    auto *list = new QComboBox(this);
    list->setObjectName(QString::fromLatin1(name));
    list->setEditable(false);
    list->addItems(items);
    list->setMaxVisibleItems(20);
    list->setGeometry(left, top, width, kRowHeight);
    setHint(list, hint);
    return list;
}

void TF_kaisya::createControls()
{
    auto *header = new CaptionCell(0, QString(), this);
    header->setObjectName(QStringLiteral("P_HEADER"));
    header->setFixedSize(kWidth, kHeaderHeight);
    header->move(0, 0);
    P_KUBUN = new QLabel(QStringLiteral("編集"), header);
    P_KUBUN->setObjectName(QStringLiteral("P_KUBUN"));
    P_KUBUN->setGeometry(8, 7, 64, 24);
    P_KUBUN->setAlignment(Qt::AlignCenter);
    P_KUBUN->setFont(JapaneseFont::gothic(14));
    P_KUBUN->setStyleSheet(QStringLiteral("QLabel { background: white; color: red; font-weight: bold;"
                                          " border: 1px solid #808080; }"));

    const int wide = kFieldRight - kFieldLeft;
    addRow(0, QStringLiteral("会社名"));
    DBE_NAME =
        makeEdit("DBE_NAME", QStringLiteral("KAISYA_NAME"), 0, wide, QStringLiteral("会社名を入力します。"));
    addRow(1, QStringLiteral("代表者"));
    DBE_DAIHYO =
        makeEdit("DBE_DAIHYO", QStringLiteral("DAIHYOSYA"), 1, 160, QStringLiteral("代表者を入力します。"));
    addRow(2, QStringLiteral("〒"));
    DBE_YUBIN =
        makeEdit("DBE_YUBIN", QStringLiteral("YUBIN"), 2, 80, QStringLiteral("郵便番号を入力します。"));
    addRow(3, QStringLiteral("住所"));
    DBE_ADDRESS = makeEdit("DBE_ADDRESS", QStringLiteral("ADDRESS"), 3, wide,
                           QStringLiteral("会社の住所を入力します。"));
    addRow(4, QStringLiteral("TEL"));
    DBE_TEL = makeEdit("DBE_TEL", QStringLiteral("TEL"), 4, 120, QStringLiteral("電話番号を入力します。"));
    addRow(5, QStringLiteral("FAX"));
    DBE_FAX =
        makeEdit("DBE_FAX", QStringLiteral("FAX"), 5, 120, QStringLiteral("ファックス番号を入力します。"));

    const int shimebiTop = addRow(6, QStringLiteral("給与締め日"));
    // The closing day is stored as text, hence false in listChosen(), because the last item, the
    // end of the month, is not a number.
    DBCB_SHIMEBI = makeList("DBCB_SHIMEBI", numberItems(1, 31, false) << QStringLiteral("末日"), kFieldLeft,
                            shimebiTop, 64, QStringLiteral("給与の締め日を選択します。"));
    connect(DBCB_SHIMEBI, &QComboBox::activated, this, [this] { listChosen(DBCB_SHIMEBI, SHIMEBI, false); });

    const int cutTop = addRow(7, QStringLiteral("切捨て分数"));
    DBCB_CUT_TIME = makeList("DBCB_CUT_TIME", numberItems(0, 59, false), kFieldLeft, cutTop, 64,
                             QStringLiteral("切り捨て分数を入力します。"));
    // true stores the minutes as a number; 0 is a valid choice and differs from null, which
    // check() refuses.
    connect(DBCB_CUT_TIME, &QComboBox::activated, this,
            [this] { listChosen(DBCB_CUT_TIME, CUT_TIME, true); });
    auto *minutes = new QLabel(QStringLiteral("分"), this);
    minutes->setGeometry(kFieldLeft + 68, cutTop, 24, kRowHeight);

    // The break lists are not bound: their choice is converted into hours (A_CALC_KYUKEI_TIMEn).
    const auto breakRow = [this](int row, const QString &caption, const char *hourName,
                                 const char *minuteName, const char *displayName, QComboBox *&hour,
                                 QComboBox *&minute, QLineEdit *&display, QAction *calc) {
        const int top = addRow(row, caption);
        hour = makeList(hourName, numberItems(0, 23, true), kFieldLeft, top, 48, kBreakHint);
        auto *colon = new QLabel(QStringLiteral(":"), this);
        colon->setGeometry(kFieldLeft + 48, top, 12, kRowHeight);
        colon->setAlignment(Qt::AlignCenter);
        minute = makeList(minuteName, numberItems(0, 59, true), kFieldLeft + 60, top, 48, kBreakHint);
        display = makeDisplay(displayName, QRect(kFieldLeft + 116, top, 72, kRowHeight));
        // Either list triggers the same calculation, which reads both, so a new hour keeps the
        // minute shown and the other way round. Choosing the item already shown also triggers it.
        connect(hour, &QComboBox::activated, calc, &QAction::trigger);
        connect(minute, &QComboBox::activated, calc, &QAction::trigger);
    };
    breakRow(8, QStringLiteral("休憩時間1"), "CB_KYUKEI_H1", "CB_KYUKEI_M1", "DBE_KYUKEI_TIME1", CB_KYUKEI_H1,
             CB_KYUKEI_M1, DBE_KYUKEI_TIME1, A_CALC_KYUKEI_TIME1);
    breakRow(9, QStringLiteral("休憩時間2"), "CB_KYUKEI_H2", "CB_KYUKEI_M2", "DBE_KYUKEI_TIME2", CB_KYUKEI_H2,
             CB_KYUKEI_M2, DBE_KYUKEI_TIME2, A_CALC_KYUKEI_TIME2);

    const int modeTop = addRow(10, QStringLiteral("時間表示"));
    // The item texts double as the stored values: choosing one writes the number 10 or 60.
    DBCB_HYOJI_MODE = makeList("DBCB_HYOJI_MODE", {QStringLiteral("10"), QStringLiteral("60")}, kFieldLeft,
                               modeTop, 64, QStringLiteral("時間の表示方法を選択します。"));
    connect(DBCB_HYOJI_MODE, &QComboBox::activated, this,
            [this] { listChosen(DBCB_HYOJI_MODE, HYOJI_MODE, true); });
    auto *base = new QLabel(QStringLiteral("進法"), this);
    base->setGeometry(kFieldLeft + 68, modeTop, 40, kRowHeight);

    addRow(11, QStringLiteral("パスワード"));
    DBE_PASSWORD = makeEdit("DBE_PASSWORD", QStringLiteral("KANRI_PASSWORD"), 11, 120,
                            QStringLiteral("クロックログ管理用パスワードを入力します。"));
    DBE_PASSWORD->setEchoMode(QLineEdit::Password);
    // Keeps input methods from storing the password or offering it as a prediction.
    DBE_PASSWORD->setInputMethodHints(DBE_PASSWORD->inputMethodHints() | Qt::ImhSensitiveData |
                                      Qt::ImhNoPredictiveText);

    // A masked password typed once may hold a typing error nobody sees, and then no one can
    // open the guarded commands: a new password is typed a second time.
    addRow(12, QStringLiteral("パスワード確認"));
    // Built without makeEdit() so that it stays out of m_fieldOf: its text goes to no field and is
    // just compared with the record's password in check().
    E_PASSWORD_CONFIRM = new QLineEdit(this);
    E_PASSWORD_CONFIRM->setObjectName(QStringLiteral("E_PASSWORD_CONFIRM"));
    E_PASSWORD_CONFIRM->setGeometry(kFieldLeft, rowTop(12), 120, kRowHeight);
    E_PASSWORD_CONFIRM->setEchoMode(QLineEdit::Password);
    E_PASSWORD_CONFIRM->setInputMethodHints(E_PASSWORD_CONFIRM->inputMethodHints() | Qt::ImhSensitiveData |
                                            Qt::ImhNoPredictiveText);
    setHint(E_PASSWORD_CONFIRM, QStringLiteral("確認のため、パスワードをもう一度入力します。"));

    CB_OVERWRITE = new QCheckBox(QStringLiteral("打刻済みデータへの再打刻を許可する(&O)"), this);
    CB_OVERWRITE->setObjectName(QStringLiteral("CB_OVERWRITE"));
    CB_OVERWRITE->setGeometry(kCaptionLeft + 4, rowTop(13) + 2, kFieldRight - kCaptionLeft - 4, kRowHeight);
    setHint(CB_OVERWRITE, QStringLiteral("打刻済みデータの再打刻を許可します。"));
    // clicked is sent for the user's own click and not for setChecked(), so showRecord() can set
    // the tick without starting an edit.
    connect(CB_OVERWRITE, &QCheckBox::clicked, this,
            [this](bool ticked) { guarded([=, this] { overwriteToggled(ticked); }); });

    const int buttonsTop = kHeight - 44;
    // The working-time rules have a table and a dialog of their own, saved apart from the record.
    // Reached by click or Alt+W; Enter keeps walking the record's own fields to 登録.
    auto *roudou = new QPushButton(QStringLiteral("労働時間(&W)"), this);
    roudou->setFocusPolicy(Qt::ClickFocus);
    roudou->setObjectName(QStringLiteral("BB_ROUDOU"));
    roudou->setGeometry(16, buttonsTop, 100, 36);
    setHint(roudou, QStringLiteral("法定休日・所定休日・法定労働時間・36協定と国民の祝日を設定します。"));
    roudou->setAutoDefault(false);
    connect(roudou, &QPushButton::clicked, this, [this] {
        TF_roudou_settei dialog(m_services, this);
        m_services.interaction().exec(dialog);
    });

    BB_COMMIT = new QPushButton(ToolIcons::ok(),
                                FunctionKeyCaption::caption(QStringLiteral("登録"), Qt::Key_F11), this);
    BB_COMMIT->setObjectName(QStringLiteral("BB_COMMIT"));
    BB_COMMIT->setGeometry(kWidth - 2 * 112 - 16 - 6, buttonsTop, 112, 36);
    setHint(BB_COMMIT, kCommitHint);
    BB_COMMIT->setAutoDefault(false);
    connect(BB_COMMIT, &QPushButton::clicked, A_COMMIT, &QAction::trigger);

    BB_CANCEL = new QPushButton(ToolIcons::cancel(),
                                FunctionKeyCaption::caption(QStringLiteral("中止"), Qt::Key_F12), this);
    BB_CANCEL->setObjectName(QStringLiteral("BB_CANCEL"));
    BB_CANCEL->setGeometry(kWidth - 112 - 16, buttonsTop, 112, 36);
    setHint(BB_CANCEL, kCancelHint);
    BB_CANCEL->setAutoDefault(false);
    connect(BB_CANCEL, &QPushButton::clicked, A_CANCEL, &QAction::trigger);

    // The working-time button is left out on purpose, as it takes the focus by click alone. A new
    // field has to be entered here at its place on the form.
    QWidget *order[] = {DBE_NAME,     DBE_DAIHYO,   DBE_YUBIN,       DBE_ADDRESS,  DBE_TEL,
                        DBE_FAX,      DBCB_SHIMEBI, DBCB_CUT_TIME,   CB_KYUKEI_H1, CB_KYUKEI_M1,
                        CB_KYUKEI_H2, CB_KYUKEI_M2, DBCB_HYOJI_MODE, DBE_PASSWORD, E_PASSWORD_CONFIRM,
                        CB_OVERWRITE, BB_COMMIT,    BB_CANCEL};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TF_kaisya::showFirst()
{
    openRecord();
}

QWidget *TF_kaisya::firstField() const
{
    return DBE_NAME;
}

void TF_kaisya::openRecord()
{
    // Re-read, so that the dialog edits what the database holds now, not what this PC
    // read at some earlier time.
    RecordSet &set = company();
    set.close();
    set.open();
    showRecord();
}

// Fills every control from the current row and resets what later steps compare against: m_accepted
// for refused input and m_storedPassword for the confirmation. It has to run after each opening of
// the set.
void TF_kaisya::showRecord()
{
    const Filling filling(*this);
    const RecordSet &set = company();
    for (auto it = m_fieldOf.cbegin(); it != m_fieldOf.cend(); ++it) {
        const QString text = set.value(it.value()).toString();
        it.key()->setText(text);
        // The text to which textEdited() returns when it refuses an input.
        m_accepted.insert(it.key(), text);
    }
    // A null field and a value missing from the list both leave the list without a selection:
    // findText() gives -1 for the latter.
    const auto select = [&set](QComboBox *list, const QString &field, bool number) {
        const QVariant value = set.value(field);
        if (RecordSet::isNullValue(value)) {
            list->setCurrentIndex(-1);
            return;
        }
        // trimmed(): a fixed-length column pads the closing day with blanks.
        list->setCurrentIndex(
            list->findText(number ? QString::number(value.toInt()) : value.toString().trimmed()));
    };
    select(DBCB_SHIMEBI, SHIMEBI, false);
    select(DBCB_CUT_TIME, CUT_TIME, true);
    select(DBCB_HYOJI_MODE, HYOJI_MODE, true);
    CB_OVERWRITE->setChecked(set.value(OVERWRITE_FLG).toString() == kTicked);
    // check() asks for the second typing only when the record's password differs from this one, so
    // other fields can be saved without it.
    m_storedPassword = set.value(KANRI_PASSWORD).toString();
    E_PASSWORD_CONFIRM->clear();
    // Without a password every guarded command opens with an empty field; whoever sets one
    // should know that it is the first.
    DBE_PASSWORD->setPlaceholderText(m_storedPassword.isEmpty() ? QStringLiteral("未設定") : QString());
    showBreak(KYUKEI_TIME1, CB_KYUKEI_H1, CB_KYUKEI_M1);
    showBreak(KYUKEI_TIME2, CB_KYUKEI_H2, CB_KYUKEI_M2);
    showDisplays();
}

// Both lists start at 00, so a null break looks like 00:00 while the field stays null. check()
// tests the field, and the user has to choose an item, even the one shown, before saving. A stored
// 1.5 hours shows as 01 and 30.
void TF_kaisya::showBreak(const QString &field, QComboBox *hour, QComboBox *minute)
{
    hour->setCurrentIndex(0);
    minute->setCurrentIndex(0);
    const QVariant value = company().value(field);
    if (RecordSet::isNullValue(value))
        return;
    const auto parts = CardRules::splitHoursMinutes(value.toDouble());
    selectTwoDigits(hour, parts->hours);
    selectTwoDigits(minute, parts->minutes);
}

// Blank when the set has neither a current row nor an edit in progress. It copes with a closed set
// too, as closing may raise one of the signals connected to it.
void TF_kaisya::showDisplays()
{
    const RecordSet &set = company();
    const int row = set.isOpen() ? set.currentRow() : -1;
    DBE_KYUKEI_TIME1->setText(row < 0 && !set.isEditing() ? QString() : set.displayText(row, KYUKEI_TIME1));
    DBE_KYUKEI_TIME2->setText(row < 0 && !set.isEditing() ? QString() : set.displayText(row, KYUKEI_TIME2));
}

// May be called before every change: a set already in edit is left as it is, so earlier changes
// that were not posted are kept.
void TF_kaisya::beginEdit()
{
    RecordSet &set = company();
    if (set.isEditing())
        return;
    // The table may be empty (a database set up by hand): its first save creates the row.
    if (set.isEmpty())
        set.append();
    else
        set.edit();
}

void TF_kaisya::textEdited(QLineEdit *edit, const QString &text)
{
    const QString field = m_fieldOf.value(edit);
    RecordSet &set = company();
    // A field without a definition or without a byte size has no length limit here. The limit
    // counts bytes in the database's encoding and not characters: a full-width character takes
    // two, so a column of 20 bytes holds ten of them.
    const FieldDef *def = set.field(field);
    const auto unencodable = Cp932::firstRefused(text);
    const bool tooLong = def && def->byteSize > 0 && Cp932::byteLength(text) > def->byteSize;
    if (unencodable || tooLong) {
        // Refused as typed: the text goes back to what the record holds, the caret to where
        // the refused input began. The message never repeats the text itself, which may be
        // the password.
        const QString kept = m_accepted.value(edit);
        // The caret goes back by as much as the text had grown. If "XY" is put into "abc" after
        // "b", the text has 5 characters and the caret is at 4; 4 - (5 - 3) = 2, just after "b"
        // again.
        const int caret = qMax(0, edit->cursorPosition() - int(text.size() - kept.size()));
        edit->setText(kept);
        edit->setCursorPosition(caret);
        if (unencodable)
            m_services.interaction().warning(this, Cp932::refusedMessage(*unencodable));
        else
            QApplication::beep();
        return;
    }
    guarded([&] {
        beginEdit();
        // An emptied field is stored as null and not as an empty string.
        set.setValue(field, text.isEmpty() ? QVariant() : QVariant(text));
        // Comes after setValue(), so that a text whose storing throws is not kept as accepted.
        m_accepted.insert(edit, text);
    });
}

// number must agree with how showRecord() reads the same field: as a number for the cut-off
// minutes and the display mode, as text for the closing day. No selection is stored as null.
void TF_kaisya::listChosen(QComboBox *list, const QString &field, bool number)
{
    guarded([&] {
        beginEdit();
        const QString text = list->currentText();
        if (list->currentIndex() < 0)
            company().setValue(field, QVariant());
        else
            company().setValue(field, number ? QVariant(text.toInt()) : QVariant(text));
    });
}

// Turns the two lists into one value in hours: "01" and "30" are read as 1 and 30 and stored as
// 1.5. If either list has no readable number, the field becomes null and check() will ask for it.
void TF_kaisya::calcBreak(const QString &field, QComboBox *hour, QComboBox *minute)
{
    if (!isActiveDialog())
        return;
    RecordSet &set = company();
    beginEdit();
    bool hourRead = false;
    bool minuteRead = false;
    const int hours = hour->currentText().toInt(&hourRead);
    const int minutes = minute->currentText().toInt(&minuteRead);
    if (!hourRead || !minuteRead) {
        set.setValue(field, QVariant());
        return;
    }
    set.setValue(field, CardRules::hoursFromParts(hours, minutes));
    // The row is posted here already, so a later change has to call beginEdit() again before it
    // sets a field.
    set.post();
}

void TF_kaisya::overwriteToggled(bool ticked)
{
    // Written at once, not only on saving, so that cancelling after a change of the tick
    // asks before dropping it like any other change.
    beginEdit();
    company().setValue(OVERWRITE_FLG, ticked ? QVariant(kTicked) : QVariant());
}

// Tests the record and not the controls, in the order of the form, and stops at the first failure
// with the focus on the control to correct. Zero minutes or a break of zero hours pass; null does
// not.
bool TF_kaisya::check()
{
    const RecordSet &set = company();
    const auto fail = [this](const QString &text, QWidget *focus) {
        m_services.interaction().warning(this, text);
        focus->setFocus(Qt::OtherFocusReason);
        return false;
    };
    if (set.value(SHIMEBI).toString().isEmpty())
        return fail(QStringLiteral("給与締め日を入力してください。"), DBCB_SHIMEBI);
    if (set.isNull(CUT_TIME))
        return fail(QStringLiteral("切捨て分数を入力してください。"), DBCB_CUT_TIME);
    if (set.isNull(KYUKEI_TIME1))
        return fail(kBreakMissing, CB_KYUKEI_H1);
    if (set.isNull(KYUKEI_TIME2))
        return fail(kBreakMissing, CB_KYUKEI_H2);
    const QString password = set.value(KANRI_PASSWORD).toString();
    // A changed password has to match the second field; an unchanged one needs no retyping. On a
    // mismatch just the confirmation is cleared, and the new password stays in the record.
    if (password != m_storedPassword && E_PASSWORD_CONFIRM->text() != password) {
        E_PASSWORD_CONFIRM->clear();
        return fail(kPasswordMismatch, E_PASSWORD_CONFIRM);
    }
    return true;
}

// Returns true once the record has been saved. A failed check, a failed apply or an exception
// leaves saved false, and the dialog stays open with the changes.
bool TF_kaisya::A_COMMITExecute()
{
    // The field being edited finishes first.
    BB_COMMIT->setFocus(Qt::OtherFocusReason);
    bool saved = false;
    guarded([this, &saved] {
        if (!check())
            return;
        RecordSet &set = company();
        // Needed again because calcBreak() posts the row, which can leave the set out of edit mode
        // by the time the user saves.
        beginEdit();
        set.setValue(OVERWRITE_FLG, CB_OVERWRITE->isChecked() ? QVariant(kTicked) : QVariant());
        // post() finishes the row within the set; apply() below sends it to the database and
        // returns the number of failures.
        set.post();
        const QString password = set.value(KANRI_PASSWORD).toString();
        // The company cache re-reads itself when CDS_KAISYA has been applied.
        if (set.apply() > 0) {
            m_services.interaction().error(this, set.applyFailureMessage(kSaveFailed));
            return;
        }
        // The hash is what this program checks: written after the record, so that a save that
        // failed never leaves a hash of a password the record does not have.
        try {
            // Caught here and not left to guarded(): the record is already saved, so the user is
            // told about the hash while saved still becomes true.
            AdminPasswordHash::write(m_services.data().DM_db_m.SQLC_DB, password);
        } catch (const ClockLogError &error) {
            m_services.interaction().error(
                this, QStringLiteral("管理パスワードの照合用データを保存できませんでした。\r\n"
                                     "会社情報は登録しましたが、クロックログは以前の照合用データで"
                                     "パスワードを確かめます。\r\n\r\n") +
                          error.message());
        }
        CacheReloadReport::show(m_services, this);
        saved = true;
    });
    if (!saved)
        return false;
    // Runs outside guarded() and after a successful save only, so no failure path above reaches
    // it.
    registered();
    return true;
}

bool TF_kaisya::A_CANCELExecute()
{
    return cancelEditing(company());
}

// The result is dropped: when the save is refused, A_COMMITExecute() has already told the user
// why.
void TF_kaisya::saveOnClose()
{
    A_COMMITExecute();
}

void TF_kaisya::discardOnClose()
{
    A_CANCELExecute();
}

// QDialog's accept() and reject() both end here, so the set is closed after saving and after
// cancelling alike, and the next opening starts from a fresh read.
void TF_kaisya::done(int result)
{
    QDialog::done(result);
    company().close();
}
