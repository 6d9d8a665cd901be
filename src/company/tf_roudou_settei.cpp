/*
 * Shows the working-time rules in a fixed-size dialog and writes them back, and imports a holiday
 * CSV file into the same database. The constructor builds the controls, showFirst reads the stored
 * rules, and showRules spreads them over the inputs while keeping a copy in m_shown. From then on
 * rules() rebuilds a rule set from the inputs; registering checks and writes that set, and
 * cancelling compares it with m_shown to learn whether anything was edited. The limits are minutes
 * in the rule set and whole hours on screen, so both directions convert by 60. The holiday import
 * writes on its own, independently of registering or cancelling the rules.
 */
#include "tf_roudou_settei.h"

#include "captioncell.h"
#include "clocklogerror.h"
#include "datamodules.h"
#include "errorreport.h"
#include "formbehaviour.h"
#include "functionkeycaption.h"
#include "holidaycsv.h"
#include "imemode.h"
#include "interaction.h"
#include "mainservices.h"
#include "toolicons.h"
#include "workingtimestore.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <iterator>

namespace {

// Pixel grid of the dialog. Fields start at 16 + 120 + 4 = 140, and a step of 26 with a height of
// 22 leaves 4 pixels between rows. The height must hold rows 0 to 13 as well as the buttons at the
// bottom, so adding a row means raising kHeight too.
constexpr int kWidth = 420;
constexpr int kHeight = 434;
constexpr int kCaptionLeft = 16;
constexpr int kCaptionWidth = 120;
constexpr int kFieldLeft = kCaptionLeft + kCaptionWidth + 4;
constexpr int kFirstRowTop = 12;
constexpr int kRowStep = 26;
constexpr int kRowHeight = 22;

// Rows count from 0: row 0 starts at 12, row 3 at 12 + 3 * 26 = 90.
int rowTop(int row)
{
    return kFirstRowTop + row * kRowStep;
}

void setHint(QWidget *widget, const QString &hint)
{
    widget->setToolTip(hint);
    widget->setStatusTip(hint);
}

// Sunday first, as Japanese calendars list the week; each item holds Qt's weekday number.
QComboBox *weekdayList(QWidget *parent, const char *name)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    // The item data, not the position, carries the weekday, so the display order can change
    // without affecting what is stored. Sunday is index 0 with data 7.
    for (const int day : {7, 1, 2, 3, 4, 5, 6})
        list->addItem(WorkingTime::weekdayName(day) + QStringLiteral("曜日"), day);
    return list;
}

// The lower bound is 1, so a limit of zero hours cannot be entered. QSpinBox also clamps values
// set by code to this range. The callers pass the hours of the longest period as maximum: 24 for a
// day, 7 * 24 = 168 for a week, 31 * 24 = 744 for a month and 366 * 24 = 8784 for a year.
QSpinBox *hoursBox(QWidget *parent, const char *name, int maximum)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(1, maximum);
    box->setSuffix(QStringLiteral(" 時間"));
    box->setAlignment(Qt::AlignRight);
    return box;
}

// Looks the value up in the item data. A value the list does not hold selects the first item
// instead of leaving the list empty, so currentData() can still be read afterwards: Sunday in the
// weekday lists, January in the month list.
void selectData(QComboBox *list, int value)
{
    const int index = list->findData(value);
    list->setCurrentIndex(index < 0 ? 0 : index);
}

} // namespace

TF_roudou_settei::TF_roudou_settei(MainServices &services, QWidget *parent)
    : FixedDialog(services, QStringLiteral("F_roudou_settei"), QStringLiteral("労働時間の設定"),
                  QSize(kWidth, kHeight), parent)
{
    // The controls must exist before the form behaviour, since their pointers are handed to
    // addField below.
    createControls();
    m_form = new FormBehaviour(*this, services.settings(), FormBehaviour::Options{true, false, false});
    // The casts give the braced list a single element type; combo box and spin box pointers mixed
    // would not compile here. The check boxes are not registered.
    for (QWidget *field : {static_cast<QWidget *>(CB_HOUTEI), static_cast<QWidget *>(CB_KISANBI),
                           static_cast<QWidget *>(VNE_NICHI), static_cast<QWidget *>(VNE_SYU),
                           static_cast<QWidget *>(CB_KISANGETSU), static_cast<QWidget *>(VNE_TSUKI),
                           static_cast<QWidget *>(VNE_NEN), static_cast<QWidget *>(VNE_TOKU_NEN),
                           static_cast<QWidget *>(VNE_KAISU)})
        m_form->addField(field, ImeMode::Close);
    recolourCaptionCells();
}

// Places only the caption and returns the top of the row, so that the caller can set its field at
// the same height. Rows without a caption call rowTop directly and still use up a row number.
int TF_roudou_settei::addRow(int row, const QString &caption)
{
    auto *cell = new CaptionCell(row + 1, caption, this);
    cell->setFixedWidth(kCaptionWidth);
    cell->setGeometry(kCaptionLeft, rowTop(row), kCaptionWidth, kRowHeight);
    return rowTop(row);
}

void TF_roudou_settei::createControls()
{
    int top = addRow(0, QStringLiteral("法定休日"));
    CB_HOUTEI = weekdayList(this, "CB_HOUTEI");
    CB_HOUTEI->setGeometry(kFieldLeft, top, 96, kRowHeight);
    setHint(CB_HOUTEI, QStringLiteral("法定休日（労働基準法35条の週1日の休日）の曜日を選択します。"));

    top = addRow(1, QStringLiteral("所定休日"));
    // CB_SYOTEI is filled from Monday to Sunday, so the box of a weekday is always at index day -
    // 1, whatever its place on screen. showRules, rules() and the tab order rely on this.
    for (int day = 1; day <= 7; ++day) {
        auto *box = new QCheckBox(WorkingTime::weekdayName(day), this);
        box->setObjectName(QStringLiteral("CB_SYOTEI_%1").arg(day));
        // Sunday first on screen.
        const int column = day % 7;
        // The remainder moves Sunday to the front: 7 % 7 = 0, Monday stays 1 and Saturday 6. The
        // seven boxes of 38 pixels end at 140 + 266 = 406, inside the width of 420.
        box->setGeometry(kFieldLeft + column * 38, top, 38, kRowHeight);
        setHint(box, QStringLiteral("法定休日のほかに会社が休日とする曜日を選択します。"));
        CB_SYOTEI << box;
    }
    top = rowTop(2);
    CB_SYUKUJITSU = new QCheckBox(QStringLiteral("国民の祝日を休日とする(&H)"), this);
    CB_SYUKUJITSU->setObjectName(QStringLiteral("CB_SYUKUJITSU"));
    CB_SYUKUJITSU->setGeometry(kFieldLeft, top, kWidth - kFieldLeft - 8, kRowHeight);
    setHint(CB_SYUKUJITSU, QStringLiteral("国民の祝日・振替休日・国民の休日を所定休日とします。"));

    top = addRow(3, QStringLiteral("週の起算日"));
    CB_KISANBI = weekdayList(this, "CB_KISANBI");
    CB_KISANBI->setGeometry(kFieldLeft, top, 96, kRowHeight);
    setHint(CB_KISANBI, QStringLiteral("1週の法定労働時間を数え始める曜日を選択します。"));

    top = addRow(4, QStringLiteral("1日の法定労働時間"));
    VNE_NICHI = hoursBox(this, "VNE_NICHI", 24);
    VNE_NICHI->setGeometry(kFieldLeft, top, 96, kRowHeight);
    setHint(VNE_NICHI, QStringLiteral("1日の法定労働時間です（労働基準法32条2項: 8時間）。"));

    top = addRow(5, QStringLiteral("1週の法定労働時間"));
    VNE_SYU = hoursBox(this, "VNE_SYU", 168);
    VNE_SYU->setGeometry(kFieldLeft, top, 96, kRowHeight);
    setHint(VNE_SYU,
            QStringLiteral("1週の法定労働時間です（32条1項: 40時間、特例措置対象事業場は44時間）。"));

    top = addRow(6, QStringLiteral("36協定の起算月"));
    CB_KISANGETSU = new QComboBox(this);
    CB_KISANGETSU->setObjectName(QStringLiteral("CB_KISANGETSU"));
    for (int month = 1; month <= 12; ++month)
        CB_KISANGETSU->addItem(QStringLiteral("%1月").arg(month), month);
    CB_KISANGETSU->setGeometry(kFieldLeft, top, 96, kRowHeight);
    setHint(CB_KISANGETSU, QStringLiteral("36協定の対象期間（1年間）の最初の月を選択します。"));

    top = addRow(7, QStringLiteral("月の限度時間"));
    VNE_TSUKI = hoursBox(this, "VNE_TSUKI", 744);
    VNE_TSUKI->setGeometry(kFieldLeft, top, 96, kRowHeight);
    setHint(VNE_TSUKI, QStringLiteral("36協定の1か月の時間外労働の限度です（36条4項: 45時間）。"));

    top = addRow(8, QStringLiteral("年の限度時間"));
    VNE_NEN = hoursBox(this, "VNE_NEN", 8784);
    VNE_NEN->setGeometry(kFieldLeft, top, 96, kRowHeight);
    setHint(VNE_NEN, QStringLiteral("36協定の1年の時間外労働の限度です（36条4項: 360時間）。"));

    top = rowTop(9);
    CB_TOKUBETSU = new QCheckBox(QStringLiteral("特別条項を定めている(&S)"), this);
    CB_TOKUBETSU->setObjectName(QStringLiteral("CB_TOKUBETSU"));
    CB_TOKUBETSU->setGeometry(kFieldLeft, top, kWidth - kFieldLeft - 8, kRowHeight);
    setHint(CB_TOKUBETSU,
            QStringLiteral("臨時的に限度時間を超えて労働させる特別条項（36条5項）があるときに選択します。"));
    // toggled, unlike clicked, is also emitted when code changes the tick, so the dependent boxes
    // follow in both cases.
    connect(CB_TOKUBETSU, &QCheckBox::toggled, this, &TF_roudou_settei::clauseToggled);

    top = addRow(10, QStringLiteral("特別条項の年の上限"));
    VNE_TOKU_NEN = hoursBox(this, "VNE_TOKU_NEN", 8784);
    VNE_TOKU_NEN->setGeometry(kFieldLeft, top, 96, kRowHeight);
    setHint(VNE_TOKU_NEN,
            QStringLiteral("特別条項による1年の時間外労働の上限です（36条5項: 720時間以内）。"));

    top = addRow(11, QStringLiteral("限度超えの月数"));
    VNE_KAISU = new QSpinBox(this);
    VNE_KAISU->setObjectName(QStringLiteral("VNE_KAISU"));
    // Zero is allowed here, unlike in the hour boxes, and twelve is every month of the year.
    VNE_KAISU->setRange(0, 12);
    VNE_KAISU->setSuffix(QStringLiteral(" か月"));
    VNE_KAISU->setAlignment(Qt::AlignRight);
    VNE_KAISU->setGeometry(kFieldLeft, top, 96, kRowHeight);
    setHint(VNE_KAISU, QStringLiteral("月の限度時間を超えられる月数です（36条5項: 6か月以内）。"));

    top = addRow(12, QStringLiteral("国民の祝日"));
    L_SYUKUJITSU = new QLabel(this);
    L_SYUKUJITSU->setObjectName(QStringLiteral("L_SYUKUJITSU"));
    L_SYUKUJITSU->setGeometry(kFieldLeft, top, kWidth - kFieldLeft - 8, kRowHeight);
    BB_IMPORT = new QPushButton(QStringLiteral("内閣府の祝日ファイルを取込む(&I)..."), this);
    BB_IMPORT->setObjectName(QStringLiteral("BB_IMPORT"));
    BB_IMPORT->setGeometry(kFieldLeft, rowTop(13), kWidth - kFieldLeft - 8, kRowHeight + 4);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in an input
    // could then press one. The other two buttons switch it off as well.
    BB_IMPORT->setAutoDefault(false);
    setHint(BB_IMPORT,
            QStringLiteral("内閣府の「国民の祝日」の syukujitsu.csv を取り込みます。ファイルにある年の"
                           "祝日はすぐに置き換わります。"));
    connect(BB_IMPORT, &QPushButton::clicked, this, [this] { A_IMPORTExecute(); });

    auto *commit = new QAction(this);
    commit->setShortcut(QKeySequence(Qt::Key_F11));
    commit->setShortcutContext(Qt::WindowShortcut);
    // The shortcut works only once the action is added to a widget; creating it with a parent is
    // not enough. The key and the button below call the same method.
    addAction(commit);
    connect(commit, &QAction::triggered, this, [this] { A_COMMITExecute(); });
    auto *cancel = new QAction(this);
    cancel->setShortcut(QKeySequence(Qt::Key_F12));
    cancel->setShortcutContext(Qt::WindowShortcut);
    addAction(cancel);
    connect(cancel, &QAction::triggered, this, [this] { A_CANCELExecute(); });

    // The buttons start at 434 - 44 = 390, below the import button, which ends at 12 + 13 * 26 +
    // 26 = 376.
    const int buttonsTop = kHeight - 44;
    BB_COMMIT = new QPushButton(ToolIcons::ok(),
                                FunctionKeyCaption::caption(QStringLiteral("登録"), Qt::Key_F11), this);
    BB_COMMIT->setObjectName(QStringLiteral("BB_COMMIT"));
    BB_COMMIT->setGeometry(kWidth - 2 * 112 - 16 - 6, buttonsTop, 112, 36);
    BB_COMMIT->setAutoDefault(false);
    setHint(BB_COMMIT, QStringLiteral("内容を登録して画面を閉じます。"));
    connect(BB_COMMIT, &QPushButton::clicked, this, [this] { A_COMMITExecute(); });
    BB_CANCEL = new QPushButton(ToolIcons::cancel(),
                                FunctionKeyCaption::caption(QStringLiteral("中止"), Qt::Key_F12), this);
    BB_CANCEL->setObjectName(QStringLiteral("BB_CANCEL"));
    BB_CANCEL->setGeometry(kWidth - 112 - 16, buttonsTop, 112, 36);
    BB_CANCEL->setAutoDefault(false);
    setHint(BB_CANCEL, QStringLiteral("編集を中止して画面を閉じます。"));
    connect(BB_CANCEL, &QPushButton::clicked, this, [this] { A_CANCELExecute(); });

    // Tab order follows the screen, so the weekday boxes are taken Sunday first although the list
    // holds them Monday first. A new input has to be added here at its place.
    QList<QWidget *> order{CB_HOUTEI};
    for (int day : {7, 1, 2, 3, 4, 5, 6})
        order << CB_SYOTEI.at(day - 1);
    order << CB_SYUKUJITSU << CB_KISANBI << VNE_NICHI << VNE_SYU << CB_KISANGETSU << VNE_TSUKI << VNE_NEN
          << CB_TOKUBETSU << VNE_TOKU_NEN << VNE_KAISU << BB_IMPORT << BB_COMMIT << BB_CANCEL;
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

void TF_roudou_settei::showFirst()
{
    showRules(WorkingTimeStore::readRules(services().data().DM_db_m.SQLC_DB));
    showHolidaySource();
}

// Fills every input from the rules. The rules are also kept whole in m_shown, which rules() starts
// from and A_CANCELExecute compares against.
void TF_roudou_settei::showRules(const WorkingTimeRules &rules)
{
    const Filling filling(*this);
    m_shown = rules;
    selectData(CB_HOUTEI, rules.legalRestDay);
    for (int day = 1; day <= 7; ++day)
        CB_SYOTEI.at(day - 1)->setChecked(rules.isCompanyRestWeekday(day));
    CB_SYUKUJITSU->setChecked(rules.holidaysAreRestDays);
    selectData(CB_KISANBI, rules.weekStart);
    // Minutes to whole hours: 480 shows as 8, and rules() turns it back into 480.
    VNE_NICHI->setValue(rules.dailyLimit / 60);
    VNE_SYU->setValue(rules.weeklyLimit / 60);
    selectData(CB_KISANGETSU, rules.agreementStartMonth);
    VNE_TSUKI->setValue(rules.monthlyLimit / 60);
    VNE_NEN->setValue(rules.yearlyLimit / 60);
    CB_TOKUBETSU->setChecked(rules.specialClause);
    VNE_TOKU_NEN->setValue(rules.specialYearlyLimit / 60);
    VNE_KAISU->setValue(rules.monthsOverAllowed);
    // Called explicitly because setChecked emits toggled only when the tick changes. With a box
    // that already had the right state, the two dependent inputs would otherwise keep their old
    // enabled state.
    clauseToggled();
}

void TF_roudou_settei::showHolidaySource()
{
    // The years around today, which the card sheets show.
    const int year = QDate::currentDate().year();
    // Three years are loaded and each is tested separately, so the label names just the imported
    // ones. With none of them imported it says that the holidays are calculated.
    const HolidayCalendar calendar =
        WorkingTimeStore::calendar(services().data().DM_db_m.SQLC_DB, year - 1, year + 1);
    QStringList imported;
    for (int y = year - 1; y <= year + 1; ++y)
        if (calendar.isImported(y))
            imported << QStringLiteral("%1年").arg(y);
    L_SYUKUJITSU->setText(imported.isEmpty() ? QStringLiteral("祝日法の規定から計算しています。")
                                             : QStringLiteral("取込んだ一覧を使用中: ") +
                                                   imported.join(QStringLiteral("、")));
}

// Disabling leaves the values in place. rules() reads both boxes regardless, so the numbers
// entered for the special clause are stored even while it is unticked and reappear when it is
// ticked again.
void TF_roudou_settei::clauseToggled()
{
    VNE_TOKU_NEN->setEnabled(CB_TOKUBETSU->isChecked());
    VNE_KAISU->setEnabled(CB_TOKUBETSU->isChecked());
}

// Starts from the rules last shown, so anything in the rule set without an input here passes
// through unchanged. It reads the inputs as they stand, without checking them.
WorkingTimeRules TF_roudou_settei::rules() const
{
    WorkingTimeRules rules = m_shown;
    rules.legalRestDay = CB_HOUTEI->currentData().toInt();
    for (int day = 1; day <= 7; ++day)
        rules.setCompanyRestWeekday(day, CB_SYOTEI.at(day - 1)->isChecked());
    rules.holidaysAreRestDays = CB_SYUKUJITSU->isChecked();
    rules.weekStart = CB_KISANBI->currentData().toInt();
    rules.dailyLimit = VNE_NICHI->value() * 60;
    rules.weeklyLimit = VNE_SYU->value() * 60;
    rules.agreementStartMonth = CB_KISANGETSU->currentData().toInt();
    rules.monthlyLimit = VNE_TSUKI->value() * 60;
    rules.yearlyLimit = VNE_NEN->value() * 60;
    rules.specialClause = CB_TOKUBETSU->isChecked();
    rules.specialYearlyLimit = VNE_TOKU_NEN->value() * 60;
    rules.monthsOverAllowed = VNE_KAISU->value();
    return rules;
}

// Returns true only after the rules were written and the dialog accepted; on false the dialog
// stays open with the inputs untouched. The check runs on the rules as entered, before the rest
// days are adjusted.
bool TF_roudou_settei::A_COMMITExecute()
{
    Interaction &ui = services().interaction();
    const WorkingTimeRules chosen = rules();
    if (const QString problem = chosen.problem(); !problem.isEmpty()) {
        ui.warning(this, problem);
        return false;
    }
    // The statutory rest day is the one day the law leaves out of the week's hours: it
    // cannot be a company rest day too.
    WorkingTimeRules stored = chosen;
    // With Sunday as statutory rest day and the Sunday box also ticked, day 7 is cleared in the
    // copy to be written. The box on screen keeps its tick, which matters when the write fails and
    // the dialog stays open.
    stored.setCompanyRestWeekday(stored.legalRestDay, false);
    // A failed write shows the database's own text and leaves the inputs as they are.
    if (!ErrorReport::run(ui, this,
                          [&] { WorkingTimeStore::writeRules(services().data().DM_db_m.SQLC_DB, stored); }))
        return false;
    accept();
    return true;
}

// Asks only when the inputs differ from the rules last shown; an input changed and set back counts
// as unedited. Holidays already imported are not part of the comparison and are not undone by
// cancelling.
void TF_roudou_settei::A_CANCELExecute()
{
    if (rules() != m_shown &&
        !services().interaction().confirm(
            this, QStringLiteral("中止してよろしいですか？\r\n\r\n※現在編集中の内容は破棄されます。"),
            Interaction::Icon::Warning, Interaction::No))
        return;
    reject();
}

// Chooses, reads, parses and stores the file in that order, and a failure at any step ends the
// method before the next. Nothing reaches the database until the whole file was parsed without an
// error. The rule inputs and m_shown are not touched, so unsaved edits survive an import.
void TF_roudou_settei::A_IMPORTExecute()
{
    Interaction &ui = services().interaction();
    Interaction::FileRequest request;
    request.title = QStringLiteral("祝日ファイルを開く");
    request.filter = QStringLiteral("CSVファイル (*.csv)|*.csv|すべてのファイル (*)|*");
    request.defaultSuffix = QStringLiteral("csv");
    request.fileName = QStringLiteral("syukujitsu.csv");
    request.mustExist = true;
    const QString path = ui.openFileName(this, request);
    // An empty path means no file was chosen, so nothing is reported.
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ui.error(this, QStringLiteral("ファイル「%1」を読めません。\r\n%2").arg(path, file.errorString()));
        return;
    }
    const HolidayCsv::Result parsed = HolidayCsv::parse(file.readAll());
    if (!parsed.error.isEmpty()) {
        ui.error(this, parsed.error);
        return;
    }
    // Declared outside the lambda because the message needs it after the write has succeeded.
    int count = 0;
    if (!ErrorReport::run(ui, this, [&] {
            count = WorkingTimeStore::importHolidays(services().data().DM_db_m.SQLC_DB, parsed.holidays);
        }))
        return;
    // first() and last() need a non-empty list, so a parse result without an error must hold at
    // least one holiday.
    const QList<int> years = HolidayCsv::years(parsed.holidays);
    ui.information(this, QStringLiteral("%1年から%2年までの祝日%3件を登録しました。")
                             .arg(years.first())
                             .arg(years.last())
                             .arg(count));
    // Run separately from the write: if rereading the calendar fails, that error is shown on its
    // own, while the holidays stay stored and were already reported.
    ErrorReport::run(ui, this, [this] { showHolidaySource(); });
}

QWidget *TF_roudou_settei::firstField() const
{
    return CB_HOUTEI;
}
