/*
 * Builds a fixed-size dialog that lists one month's agreement figures by employee and can write
 * that list to a text file. The constructor only lays out the controls and picks the starting
 * month; the first read comes with showFirst(), later ones with setMonth(), which both month
 * buttons go through. Either way fill() reads the lines, sorts them into m_lines and rebuilds the
 * grid from them. exportLines() works from m_lines too, so the file has the month and order on
 * screen without another read.
 */
#include "tf_kyotei.h"

#include "cardrules.h"
#include "datamodules.h"
#include "datetimes.h"
#include "errorreport.h"
#include "functionkeycaption.h"
#include "interaction.h"
#include "mainservices.h"
#include "monthstepper.h"
#include "textfilewriter.h"
#include "toolicons.h"
#include "workingtimepanel.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 440;

// Rank for sorting, 0 for the worst status. The switch has no default, so a compiler can warn
// about a missing enumerator; the return after it ranks a value outside the enumeration with Ok.
int severity(AgreementMonitor::Status status)
{
    switch (status) {
    case AgreementMonitor::Status::Violation:
        return 0;
    case AgreementMonitor::Status::Over:
        return 1;
    case AgreementMonitor::Status::Caution:
        return 2;
    case AgreementMonitor::Status::Ok:
        return 3;
    }
    return 3;
}

void setHint(QWidget *widget, const QString &hint)
{
    widget->setToolTip(hint);
    widget->setStatusTip(hint);
}

} // namespace

TF_kyotei::TF_kyotei(MainServices &services, QWidget *parent)
    : FixedDialog(services, QStringLiteral("F_kyotei"), QStringLiteral("36協定"), QSize(kWidth, kHeight),
                  parent)
{
    const MonthStepper stepper = MonthStepper::make(
        this, 12, 10, 160, QStringLiteral("前の月の状況を表示します。"),
        QStringLiteral("翌月の状況を表示します。"), [this] { A_ZENGETSUExecute(); },
        [this] { A_YOKUGETSUExecute(); });
    BB_ZENGETSU = stepper.previous;
    L_MONTH = stepper.month;
    BB_YOKUGETSU = stepper.next;

    GRID = new QTableWidget(0, 8, this);
    GRID->setObjectName(QStringLiteral("GRID"));
    GRID->setHorizontalHeaderLabels({QStringLiteral("コード"), QStringLiteral("氏名"), QStringLiteral("状態"),
                                     QStringLiteral("時間外"), QStringLiteral("時間外＋休日"),
                                     QStringLiteral("2～6か月平均"), QStringLiteral("年度累計"),
                                     QStringLiteral("限度超え")});
    GRID->setGeometry(12, 46, kWidth - 24, kHeight - 46 - 56);
    GRID->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GRID->setSelectionBehavior(QAbstractItemView::SelectRows);
    GRID->setSelectionMode(QAbstractItemView::SingleSelection);
    GRID->verticalHeader()->hide();
    // With no horizontal scroll bar the columns have to fit the grid's 616 pixels. The seven fixed
    // ones take 486, which leaves about 130 for the name, less the frame and a vertical scroll bar
    // when one appears.
    GRID->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int widths[] = {52, 100, 52, 64, 90, 94, 70, 64};
    for (int column = 0; column < 8; ++column)
        GRID->setColumnWidth(column, widths[column]);
    // The name takes what the figures leave.
    GRID->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    setHint(GRID, QStringLiteral("状態の悪い順に表示します。状態の欄に理由が表示されます。"));

    const int buttonsTop = kHeight - 46;
    BB_CSV_OUT = new QPushButton(QStringLiteral("テキストファイル出力"), this);
    BB_CSV_OUT->setObjectName(QStringLiteral("BB_CSV_OUT"));
    BB_CSV_OUT->setGeometry(12, buttonsTop, 160, 36);
    // Enter presses an auto-default button in a dialog; with this off it does not start the
    // export.
    BB_CSV_OUT->setAutoDefault(false);
    setHint(BB_CSV_OUT, QStringLiteral("表示している一覧をテキストファイルに書き出します。"));
    connect(BB_CSV_OUT, &QPushButton::clicked, this, [this] { A_CSV_OUTExecute(); });
    BB_CLOSE = new QPushButton(ToolIcons::cancel(),
                               FunctionKeyCaption::caption(QStringLiteral("閉じる"), Qt::Key_F12), this);
    BB_CLOSE->setObjectName(QStringLiteral("BB_CLOSE"));
    BB_CLOSE->setGeometry(kWidth - 12 - 120, buttonsTop, 120, 36);
    BB_CLOSE->setAutoDefault(false);
    setHint(BB_CLOSE, QStringLiteral("この画面を閉じます。"));
    connect(BB_CLOSE, &QPushButton::clicked, this, &QDialog::reject);
    // The shortcut sits on an action of the dialog itself, so F12 closes the window whichever
    // control has the focus.
    auto *close = new QAction(this);
    close->setShortcut(QKeySequence(Qt::Key_F12));
    close->setShortcutContext(Qt::WindowShortcut);
    addAction(close);
    connect(close, &QAction::triggered, this, &QDialog::reject);

    // The period that holds today, by the company's closing day, as the card sheet opens.
    m_month =
        PayPeriod::monthContaining(DateTimes::nowLocal().date(), services.data().DM_db_lookup.shimebi());
}

void TF_kyotei::showFirst()
{
    fill();
}

// The month is stored before the read, so after a failed read the buttons step on from the month
// in the heading.
void TF_kyotei::setMonth(const PayPeriod::YearMonth &month)
{
    m_month = month;
    ErrorReport::run(services().interaction(), this, [this] { fill(); });
}

void TF_kyotei::A_ZENGETSUExecute()
{
    setMonth(PayPeriod::previousMonth(m_month.year, m_month.month));
}

void TF_kyotei::A_YOKUGETSUExecute()
{
    setMonth(PayPeriod::nextMonth(m_month.year, m_month.month));
}

// Empties the grid and m_lines before the read, so that an error raised there leaves a blank list
// under the new heading and not another month's figures.
void TF_kyotei::fill()
{
    L_MONTH->setText(QStringLiteral("%1年%2月").arg(m_month.year).arg(m_month.month));
    GRID->setRowCount(0);
    m_lines.clear();
    DataModules &data = services().data();
    m_lines = WorkingTimeReport::agreement(data.DM_db_m.SQLC_DB, m_month, data.DM_db_lookup.shimebi());
    // A stable sort keeps employees of equal status in the order agreement() returned them.
    std::stable_sort(
        m_lines.begin(), m_lines.end(),
        [](const WorkingTimeReport::AgreementLine &a, const WorkingTimeReport::AgreementLine &b) {
            return severity(a.figures.status) < severity(b.figures.status);
        });
    const int mode = data.DM_db_lookup.hyojiMode();
    // The average arrives as sum and count, so both go to minutesText(), while plain figures use a
    // denominator of 1. Dividing by 60.0 keeps the part of an hour: 2730 minutes give 45.5, which
    // shownDuration() formats by the display mode.
    const auto shown = [mode](qint64 numerator, qint64 denominator = 1) {
        return CardRules::shownDuration(WorkingHours::minutesText(numerator, denominator).toInt() / 60.0,
                                        mode);
    };
    GRID->setRowCount(int(m_lines.size()));
    for (int row = 0; row < m_lines.size(); ++row) {
        const WorkingTimeReport::AgreementLine &line = m_lines.at(row);
        const AgreementMonitor::Figures &f = line.figures;
        const QStringList texts{line.employee.code,
                                line.employee.name,
                                AgreementMonitor::statusLabel(f.status),
                                shown(f.overtime),
                                shown(f.overtimeAndRest),
                                shown(f.bestAverageSum, f.bestAverageCount),
                                shown(f.yearOvertime),
                                QStringLiteral("%1か月").arg(f.monthsOver)};
        for (int column = 0; column < texts.size(); ++column) {
            auto *item = new QTableWidgetItem(texts.at(column));
            item->setTextAlignment(column >= 3 ? Qt::AlignRight | Qt::AlignVCenter
                                               : Qt::AlignLeft | Qt::AlignVCenter);
            // The status is centred instead of left-aligned as set above. An invalid colour, as
            // for Ok, leaves the cell's default background.
            if (column == 2) {
                item->setTextAlignment(Qt::AlignCenter);
                const QColor background = WorkingTimePanel::statusBackground(f.status);
                if (background.isValid())
                    item->setBackground(background);
                if (f.status == AgreementMonitor::Status::Violation)
                    item->setForeground(QColor(Qt::white));
                item->setToolTip(WorkingTimePanel::statusHint(f, mode));
            }
            GRID->setItem(row, column, item);
        }
    }
}

QStringList TF_kyotei::exportLines() const
{
    QStringList lines{QStringLiteral("コード\t氏名\t時間外\t時間外＋法定休日\t2～6か月平均の最大\t年度累計\t"
                                     "限度超えの月数\t状態")};
    // Durations go through hoursText(), so the display mode used for the grid does not enter the
    // file. The values have to follow the order of the header, with the status last although the
    // grid shows it third.
    for (const WorkingTimeReport::AgreementLine &line : m_lines) {
        const AgreementMonitor::Figures &f = line.figures;
        lines << QStringList{line.employee.code,
                             line.employee.name,
                             WorkingHours::hoursText(f.overtime),
                             WorkingHours::hoursText(f.overtimeAndRest),
                             WorkingHours::hoursText(f.bestAverageSum, f.bestAverageCount),
                             WorkingHours::hoursText(f.yearOvertime),
                             QString::number(f.monthsOver),
                             AgreementMonitor::statusWord(f.status)}
                     .join(QLatin1Char('\t'));
    }
    return lines;
}

void TF_kyotei::A_CSV_OUTExecute()
{
    Interaction &ui = services().interaction();
    Interaction::FileRequest request;
    request.title = QStringLiteral("ファイルの保存");
    request.filter = QStringLiteral("テキストファイル (*.txt)|*.txt");
    request.defaultSuffix = QStringLiteral("txt");
    request.fileName =
        QStringLiteral("36協定_%1%2.txt").arg(m_month.year).arg(m_month.month, 2, 10, QLatin1Char('0'));
    request.confirmOverwrite = true;
    const QString path = ui.saveFileName(this, request);
    // An empty path means no file was chosen: nothing is written and no message appears.
    if (path.isEmpty())
        return;
    TextFileWriter writer(path);
    if (!writer.open()) {
        ui.error(this, path + QStringLiteral("は他のアプリケーションで使用されているので書き込めません。"));
        return;
    }
    // A failed line only ends the loop. finish() is called either way, and its result decides
    // between the error and the completion message.
    for (const QString &line : exportLines())
        if (!writer.writeLine(line))
            break;
    if (!writer.finish()) {
        ui.error(this, QStringLiteral("書込みに失敗しました。"));
        return;
    }
    ui.information(this, QStringLiteral("書き出しが完了しました。"));
}
