/*
 * Edits one employee's row in a record set shared through the data module. showFirst() opens the
 * row for the key set beforehand, or no row for a new employee, and FieldDataLink objects tie four
 * inputs to its fields; the retired mark has no link and is read and written by hand. Registering
 * runs in a fixed order: inputs to row, key for a new employee, checks, trimming, post, apply. The
 * mode caption is state as well as display, because registering compares it to decide whether a
 * key is needed. Opening, numbering, registering and cancelling run as QActions, which buttons and
 * shortcuts share.
 */
#include "tf_syain_sub.h"

#include "cachereloadreport.h"
#include "captioncell.h"
#include "clocklogerror.h"
#include "cp932.h"
#include "datamodules.h"
#include "errorreport.h"
#include "fielddatalink.h"
#include "formbehaviour.h"
#include "functionkeycaption.h"
#include "interaction.h"
#include "japanesefont.h"
#include "mainservices.h"
#include "settingscopies.h"
#include "staffmessages.h"
#include "texttrim.h"
#include "tf_syain_card.h"
#include "toolicons.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

TF_syain_sub *F_syain_sub = nullptr;

namespace {

// The field names double as parameter names: kSyainId is both the row's key field and the
// :SYAIN_ID parameter of the queries.
const QString kSyainId = QStringLiteral("SYAIN_ID");
const QString kSyainCd = QStringLiteral("SYAIN_CD");
const QString kSyainName = QStringLiteral("SYAIN_NAME");
const QString kSyainKana = QStringLiteral("SYAIN_NAME_KANA");
const QString kSyainBikou = QStringLiteral("SYAIN_BIKOU");
const QString kTaisyoku = QStringLiteral("TAISYOKU_FLG");
// The text stored in the flag column, not just a label. Changing it would make rows already marked
// read as not retired.
const QString kRetired = QStringLiteral("退職");

// The glyph of the button at the end of the code input: an ellipsis, as on edits whose
// button opens something.
QIcon ellipsisIcon(const QFont &font, const QColor &colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(colour);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("..."));
    // The painter has to let go of the pixmap before the icon takes it.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

TF_syain_sub::TF_syain_sub(MainServices &services, QWidget *parent)
    : EditorDialog(services, QStringLiteral("F_syain_sub"), QStringLiteral("社員登録"), QSize(358, 234),
                   parent),
      m_services(services)
{

    // The actions come before createControls(), which connects the buttons to them and reads the
    // hint of A_CANCEL.
    A_COMMIT = makeAction(QStringLiteral("A_COMMIT"), QStringLiteral("登録"),
                          QStringLiteral("登録して画面を閉じます。"), QKeySequence(Qt::Key_F11),
                          &TF_syain_sub::A_COMMITExecute);
    A_CANCEL = makeAction(QStringLiteral("A_CANCEL"), QStringLiteral("中止"),
                          QStringLiteral("編集を中止して画面を閉じます。"), QKeySequence(Qt::Key_F12),
                          &TF_syain_sub::A_CANCELExecute);
    A_LIST = makeAction(QStringLiteral("A_LIST"), QStringLiteral("リスト"),
                        QStringLiteral("選択リストを表示します。"), QKeySequence(Qt::Key_F4),
                        &TF_syain_sub::A_LISTExecute);
    A_MAX_CODENO = makeAction(QStringLiteral("A_MAX_CODENO"), QString(), QString(), QKeySequence(),
                              &TF_syain_sub::A_MAX_CODENOExecute);
    A_DATA_OPEN = makeAction(QStringLiteral("A_DATA_OPEN"), QString(), QString(), QKeySequence(),
                             &TF_syain_sub::A_DATA_OPENExecute);

    createControls();

    const SettingsCopies &copies = m_services.settings();
    m_form = new FormBehaviour(*this, copies, FormBehaviour::Options{true, true, true});
    m_form->addField(DBE_CD, ImeMode::Close);
    m_form->addField(DBE_KANA, ImeMode::Open);
    m_form->addField(DBE_NAME, ImeMode::Open);
    m_form->addField(DBMemo1, ImeMode::Open);
    A_IMEMODE = m_form->A_IMEMODE();
    A_IMEMODE_TRIGGER = m_form->A_IMEMODE_TRIGGER();

    recolourCaptionCells();

    RecordSet &set = CDS_SYAIN();
    // The order of the links is the order in which updateRecord() hands over the inputs, so it
    // decides which input is complained about first.
    m_links << new FieldDataLink(set, kSyainCd, DBE_CD, this);
    // constLast() is the link just added, so this applies to the code alone.
    m_links.constLast()->setUpperCase(true);
    m_links << new FieldDataLink(set, kSyainKana, DBE_KANA, this);
    m_links << new FieldDataLink(set, kSyainName, DBE_NAME, this);
    m_links << new FieldDataLink(set, kSyainBikou, DBMemo1, this);

    F_syain_sub = this;
}

TF_syain_sub::~TF_syain_sub()
{
    // Whatever was not applied is dropped with the rows.
    CDS_SYAIN().close();
    // Cleared only while it still points here, so an editor created later keeps its own entry.
    if (F_syain_sub == this)
        F_syain_sub = nullptr;
}

RecordSet &TF_syain_sub::CDS_SYAIN() const
{
    return m_services.data().DM_db_m.CDS_SYAIN;
}

// The action is added to the window so that its shortcut works there without a menu. The handler
// runs inside ErrorReport::run(), so whatever triggers the action, be it key, button or code,
// takes the same error path. An action without a caption takes its object name as text, and an
// empty key sequence gives it no shortcut.
QAction *TF_syain_sub::makeAction(const QString &name, const QString &caption, const QString &hint,
                                  const QKeySequence &key, void (TF_syain_sub::*handler)())
{
    auto *action = new QAction(caption.isEmpty() ? name : caption, this);
    action->setObjectName(name);
    action->setStatusTip(hint);
    action->setToolTip(hint);
    action->setShortcut(key);
    addAction(action);
    connect(action, &QAction::triggered, this, [this, handler] {
        ErrorReport::run(m_services.interaction(), this, [this, handler] { (this->*handler)(); });
    });
    return action;
}

void TF_syain_sub::createControls()
{
    L_HEADER = new CaptionCell(0, QString(), this);
    L_HEADER->setObjectName(QStringLiteral("L_HEADER"));
    // A band across the whole window, unlike the caption cells' fixed width.
    L_HEADER->setFixedWidth(width());
    L_HEADER->setGeometry(0, 0, width(), 34);

    // A child of the band, so its position counts from the band's corner.
    P_KUBUN = new QLabel(L_HEADER);
    P_KUBUN->setObjectName(QStringLiteral("P_KUBUN"));
    P_KUBUN->setGeometry(8, 6, 72, 22);
    P_KUBUN->setAlignment(Qt::AlignCenter);
    P_KUBUN->setFrameShape(QFrame::Box);
    // A label does not fill its background by itself; without this the white set below would not
    // show.
    P_KUBUN->setAutoFillBackground(true);
    QFont bold = JapaneseFont::gothic(14);
    bold.setBold(true);
    P_KUBUN->setFont(bold);
    QPalette kubunPalette = P_KUBUN->palette();
    kubunPalette.setColor(QPalette::Window, Qt::white);
    P_KUBUN->setPalette(kubunPalette);

    // The cells start at 8 and are 89 wide, so they end at 97, where the inputs begin. A change to
    // DefaultWidth has to move the inputs too.
    const auto caption = [this](int number, const QString &name, const QString &text, int y, int height) {
        auto *cell = new CaptionCell(number, text, this);
        cell->setObjectName(name);
        cell->setGeometry(8, y, CaptionCell::DefaultWidth, height);
        return cell;
    };
    L_CD = caption(1, QStringLiteral("L_CD"), QStringLiteral("CodeNo"), 44, 22);
    L_KANA = caption(2, QStringLiteral("L_KANA"), QStringLiteral("ふりがな"), 70, 22);
    L_NAME = caption(3, QStringLiteral("L_NAME"), QStringLiteral("氏名"), 96, 22);
    L_BIKOU = caption(4, QStringLiteral("L_BIKOU"), QStringLiteral("備考"), 122, 66);

    const auto withHint = [](QWidget *widget, const QString &hint) {
        widget->setToolTip(hint);
        widget->setStatusTip(hint);
    };

    DBE_CD = new QLineEdit(this);
    DBE_CD->setObjectName(QStringLiteral("DBE_CD"));
    DBE_CD->setGeometry(97, 44, 110, 22);
    withHint(DBE_CD, QStringLiteral("この社員のコード番号を入力します。") + QChar(0x3000) +
                         QStringLiteral("[F4]キーで自動採番します。"));
    DBE_CD_BUTTON = DBE_CD->addAction(ellipsisIcon(font(), palette().color(QPalette::ButtonText)),
                                      QLineEdit::TrailingPosition);
    DBE_CD_BUTTON->setObjectName(QStringLiteral("DBE_CD_BUTTON"));
    // Goes through the action rather than the handler, so a failing query is reported as it is for
    // F4.
    connect(DBE_CD_BUTTON, &QAction::triggered, A_MAX_CODENO, &QAction::trigger);

    CB_TAISYOKU = new QCheckBox(QStringLiteral("退職(&T)"), this);
    CB_TAISYOKU->setObjectName(QStringLiteral("CB_TAISYOKU"));
    CB_TAISYOKU->setGeometry(228, 44, 110, 22);
    withHint(CB_TAISYOKU, QStringLiteral("退職者はチェックします。"));

    DBE_KANA = new QLineEdit(this);
    DBE_KANA->setObjectName(QStringLiteral("DBE_KANA"));
    DBE_KANA->setGeometry(97, 70, 253, 22);
    withHint(DBE_KANA, QStringLiteral("氏名のふりがなを入力します。"));

    DBE_NAME = new QLineEdit(this);
    DBE_NAME->setObjectName(QStringLiteral("DBE_NAME"));
    DBE_NAME->setGeometry(97, 96, 253, 22);
    withHint(DBE_NAME, QStringLiteral("氏名を入力します。"));

    DBMemo1 = new QPlainTextEdit(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setGeometry(97, 122, 253, 66);
    // Otherwise Tab would put a tab character into the remark and the keyboard could not move on
    // to the buttons.
    DBMemo1->setTabChangesFocus(true);
    withHint(DBMemo1, QStringLiteral("備考欄です。"));

    BB_COMMIT = new QPushButton(ToolIcons::ok(),
                                FunctionKeyCaption::caption(QStringLiteral("登録"), Qt::Key_F11), this);
    BB_COMMIT->setObjectName(QStringLiteral("BB_COMMIT"));
    BB_COMMIT->setGeometry(124, 197, 111, 29);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in an input could
    // then press one.
    BB_COMMIT->setAutoDefault(false);
    withHint(BB_COMMIT, QStringLiteral("内容を登録して画面を閉じます。"));
    connect(BB_COMMIT, &QPushButton::clicked, A_COMMIT, &QAction::trigger);

    BB_CANCEL = new QPushButton(ToolIcons::cancel(),
                                FunctionKeyCaption::caption(QStringLiteral("中止"), Qt::Key_F12), this);
    BB_CANCEL->setObjectName(QStringLiteral("BB_CANCEL"));
    BB_CANCEL->setGeometry(239, 197, 111, 29);
    BB_CANCEL->setAutoDefault(false);
    withHint(BB_CANCEL, A_CANCEL->statusTip());
    connect(BB_CANCEL, &QPushButton::clicked, A_CANCEL, &QAction::trigger);

    // An employee's IC cards, for the punch terminal; a new employee gets them once saved.
    BB_CARD = new QPushButton(QStringLiteral("カード登録"), this);
    BB_CARD->setObjectName(QStringLiteral("BB_CARD"));
    BB_CARD->setGeometry(8, 197, 111, 29);
    BB_CARD->setAutoDefault(false);
    withHint(BB_CARD, QStringLiteral("打刻端末で使うICカードを登録します。"));
    connect(BB_CARD, &QPushButton::clicked, this, &TF_syain_sub::A_CARDExecute);

    // Each call links one pair, and the second widget of a pair starts the next, so a new input
    // has to be put into the chain at its place. The card button comes last although it stands
    // leftmost.
    setTabOrder(DBE_CD, CB_TAISYOKU);
    setTabOrder(CB_TAISYOKU, DBE_KANA);
    setTabOrder(DBE_KANA, DBE_NAME);
    setTabOrder(DBE_NAME, DBMemo1);
    setTabOrder(DBMemo1, BB_COMMIT);
    setTabOrder(BB_COMMIT, BB_CANCEL);
    setTabOrder(BB_CANCEL, BB_CARD);
}

// Works from the key the list handed over, not from the row. A new employee's key is empty, does
// not convert, and nothing opens.
void TF_syain_sub::A_CARDExecute()
{
    bool numeric = false;
    const int id = m_syainId.trimmed().toInt(&numeric);
    if (!numeric)
        return;
    // The heading joins the code the editor opened with and the name as now typed, such as "12. "
    // followed by the name. The dialog lives on the stack and is gone when exec() returns.
    TF_syain_card cards(m_services, id, m_openingCode + QStringLiteral(". ") + DBE_NAME->text(), this);
    m_services.interaction().exec(cards);
}

// Starts from the label's present palette, so the white background from createControls() stays and
// only the text colour changes.
void TF_syain_sub::setKubun(const QString &caption, const QColor &colour)
{
    P_KUBUN->setText(caption);
    QPalette palette = P_KUBUN->palette();
    palette.setColor(QPalette::WindowText, colour);
    P_KUBUN->setPalette(palette);
}

QString TF_syain_sub::kubun() const
{
    return P_KUBUN->text();
}

// The key must be set before this runs, because opening the row reads it. Triggering the action
// instead of calling the handler keeps a failed open inside ErrorReport::run().
void TF_syain_sub::showFirst()
{
    m_saved = false;
    A_DATA_OPEN->trigger();
}

QWidget *TF_syain_sub::firstField() const
{
    return DBE_CD;
}

void TF_syain_sub::A_DATA_OPENExecute()
{
    RecordSet &set = CDS_SYAIN();
    // Closed first, so that the set is opened afresh with the new key.
    set.close();
    // An empty key matches no row: the editor starts a new employee.
    bool numeric = false;
    const int id = m_syainId.trimmed().toInt(&numeric);
    set.setParam(kSyainId, numeric ? QVariant(id) : QVariant());
    set.open();
    // trimmed(): a fixed-length column, as some installations declare it, pads the flag.
    CB_TAISYOKU->setChecked(!set.isEmpty() && set.value(kTaisyoku).toString().trimmed() == kRetired);
    // Needs a row as well as a key: an employee no longer in the table gets no cards.
    BB_CARD->setEnabled(numeric && !set.isEmpty());
}

void TF_syain_sub::A_LISTExecute()
{
    // F4 numbers only from the code input; elsewhere it does nothing.
    if (focusWidget() == DBE_CD)
        A_MAX_CODENO->trigger();
}

// Proposes the largest code of the other employees plus one. With codes 7, 12 and 30, the employee
// holding 30 is offered 13, because the own row is left out. Nothing is saved here; the number
// only goes into the row being edited.
void TF_syain_sub::A_MAX_CODENOExecute()
{
    RecordSet &set = CDS_SYAIN();
    SqlStatement &query = m_services.data().DM_db_m.SQLQ_TMP;
    const QVariant ownId =
        set.isOpen() && (set.isEditing() || !set.isEmpty()) ? set.value(kSyainId) : QVariant();
    query.setSql(QStringLiteral("SELECT  MAX(CAST(SYAIN_CD AS INTEGER)) AS MAX_CD FROM  T_SYAIN "
                                "WHERE  SYAIN_ID <> :SYAIN_ID "));
    // A new row has no key yet. 0 then stands in, which excludes nobody as long as keys start at
    // 1, as registerEmployee() gives them.
    query.setParam(kSyainId, RecordSet::isNullValue(ownId) ? 0 : ownId.toInt());
    FbResult result;
    try {
        result = query.open();
    } catch (const ClockLogError &) {
        // Firebird cannot read some other employee's code as a whole number.
        m_services.interaction().warning(
            this, QStringLiteral("CodeNoが数字のみでないため、自動採番することができません。"));
        return;
    }
    // MAX over no rows is null, so the first employee is offered 1.
    const QVariant maxCd = result.firstValue(QStringLiteral("MAX_CD"));
    const qint64 largest = RecordSet::isNullValue(maxCd) ? 0 : maxCd.toLongLong();
    // Asked only after the query succeeded, so nobody confirms a numbering that cannot be done.
    if (!m_services.interaction().confirm(this, QStringLiteral("CodeNoを採番します。よろしいですか？")))
        return;
    FieldDataLink::startEditing(set);
    set.setValue(kSyainCd, QString::number(largest + 1));
    DBE_CD->setCursorPosition(int(DBE_CD->text().size()));
}

// Stops at the first input that cannot be stored and puts the focus there; inputs before it have
// already reached the row. Only EncodingError is handled here, other errors go on to the caller.
bool TF_syain_sub::updateRecord()
{
    for (FieldDataLink *link : std::as_const(m_links)) {
        try {
            link->updateRecord();
        } catch (const EncodingError &error) {
            m_services.interaction().warning(this, error.message());
            link->widget()->setFocus();
            return false;
        }
    }
    return true;
}

// The statement must name its result CNT and use both :VALUE and :OPENING_CD. SQLQ_TMP is shared
// with the numbering, so text and parameters are set anew on each call.
int TF_syain_sub::countRows(const QString &sql, const QString &value)
{
    SqlStatement &query = m_services.data().DM_db_m.SQLQ_TMP;
    query.setSql(sql);
    query.setParam(QStringLiteral("VALUE"), value);
    query.setParam(QStringLiteral("OPENING_CD"), m_openingCode);
    return query.open().firstValue(QStringLiteral("CNT")).toInt();
}

// Reads the row and not the inputs, so updateRecord() has to come first. The empty checks precede
// the queries, and the first failure ends the check with a message and the focus on its input.
bool TF_syain_sub::DATA_CHECK()
{
    RecordSet &set = CDS_SYAIN();
    const auto text = [&set](const QString &field) {
        // Without a row both texts count as empty, and the code check refuses.
        const bool hasRow = set.isOpen() && (set.isEditing() || !set.isEmpty());
        return hasRow ? TextTrim::trim(set.value(field).toString()) : QString();
    };
    const QString code = text(kSyainCd);
    const QString name = text(kSyainName);
    Interaction &interaction = m_services.interaction();

    if (code.isEmpty()) {
        DBE_CD->setFocus();
        interaction.warning(this, QStringLiteral("CodeNoを入力して下さい。"));
        return false;
    }
    if (name.isEmpty()) {
        interaction.warning(this, QStringLiteral("氏名を入力してください。"));
        DBE_NAME->setFocus();
        return false;
    }
    // The rows carrying the code the editor opened with are this employee's own.
    if (countRows(QStringLiteral("SELECT COUNT(*) AS CNT FROM T_SYAIN "
                                 "WHERE SYAIN_CD = :VALUE AND SYAIN_CD <> :OPENING_CD"),
                  code) > 0) {
        interaction.warning(this,
                            QStringLiteral("No： ") + code + QStringLiteral(" はすでに登録されています。"));
        DBE_CD->setFocus();
        return false;
    }
    // The own row is again left out by its opening code, not by name, since the name may be what
    // was edited. Another employee with the same name is refused.
    if (countRows(QStringLiteral("SELECT COUNT(*) AS CNT FROM T_SYAIN "
                                 "WHERE SYAIN_NAME = :VALUE AND SYAIN_CD <> :OPENING_CD"),
                  name) > 0) {
        interaction.warning(this, name + QStringLiteral(" はすでに登録されています。"));
        DBE_NAME->setFocus();
        return false;
    }
    return true;
}

bool TF_syain_sub::registerEmployee()
{
    // Leaving the input hands what it holds to the row.
    BB_COMMIT->setFocus();
    if (!updateRecord())
        return false;
    RecordSet &set = CDS_SYAIN();
    // The key is worked out on every attempt: with 41 as the largest it is 42, in an empty table
    // 1. After an apply that failed because another PC took 42, the next attempt reads the largest
    // key again.
    if (kubun() == newCaption()) {
        const std::optional<int> largest = m_services.data().DM_db_m.STR_GET_SYAIN_ID();
        FieldDataLink::startEditing(set);
        set.setValue(kSyainId, largest ? *largest + 1 : 1);
    }
    if (!DATA_CHECK())
        return false;

    // An existing employee whose inputs were not touched may not be in editing yet, and the
    // retired mark alone can be the change.
    FieldDataLink::startEditing(set);
    // A text of blanks only is stored as null, not as an empty string.
    const auto trimmedOrNull = [&set](const QString &field) {
        const QString trimmed = TextTrim::trim(set.value(field).toString());
        return trimmed.isEmpty() ? QVariant() : QVariant(trimmed);
    };
    set.setValue(kSyainName, trimmedOrNull(kSyainName));
    set.setValue(kSyainKana, trimmedOrNull(kSyainKana));
    set.setValue(kTaisyoku, CB_TAISYOKU->isChecked() ? QVariant(kRetired) : QVariant());
    set.post();
    // apply() reports how many rows failed. On failure m_saved stays false and the editor stays
    // open with the row.
    if (set.apply() > 0) {
        m_services.interaction().error(this, set.applyFailureMessage(StaffMessages::conflict()));
        return false;
    }
    // Shown while this window is still there to be the message's parent, so before registered().
    CacheReloadReport::show(m_services, this);
    // Set before registered(), so that it already holds when the list asks saved().
    m_saved = true;
    registered();
    return true;
}

void TF_syain_sub::A_COMMITExecute()
{
    registerEmployee();
}

void TF_syain_sub::A_CANCELExecute()
{
    cancelEditing(CDS_SYAIN());
}

// The checks run here first, so a refusal stops before registerEmployee() moves the focus to the
// button or gives a key, and its message is not shown twice. registerEmployee() then repeats them.
void TF_syain_sub::saveOnClose()
{
    if (updateRecord() && DATA_CHECK())
        registerEmployee();
}

// Takes the same path as F12.
void TF_syain_sub::discardOnClose()
{
    A_CANCELExecute();
}
