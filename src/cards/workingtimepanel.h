#pragma once

#include "workingtimereport.h"

#include <QWidget>

class CardSheet;
class MainServices;
class QLabel;
struct GridCell;

// The card sheet's statutory hours beside its month totals: 法定内, 時間外 with the part beyond
// 60 h, 深夜 and 法定休日 in the company's display mode, and the employee's 36 agreement status
// for the shown period (a colour, the reasons in the hint). It also gives the day kind of
// each line (Saturday blue, Sunday and national holidays red, the holiday's name in the hint)
// and each card's own figures.
//
// The rules, the holidays and what lies outside the sheet are read when a sheet opens; the
// sheet's own cards are taken from its record set after every change, so that a punch or an
// edit shows at once.
class WorkingTimePanel final : public QWidget
{
    Q_OBJECT

public:
    WorkingTimePanel(MainServices &services, CardSheet &sheet, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(WorkingTimePanel)

    // The day kind's colour and the holiday's name of a grid cell of the row.
    void decorate(int row, const QString &fieldName, GridCell &cell) const;
    // The figures of the sheet's row; all 0 for a row without both punches.
    WorkingHours::CardHours hoursOfRow(int row) const;
    const WorkingTimeReport::SheetFigures &figures() const { return m_figures; }
    bool hasFigures() const { return m_loaded; }

    // The status cell's colours: caution yellow, over orange, violation red.
    static QColor statusBackground(AgreementMonitor::Status status);
    // What the status cell's hint says: the reasons, then the figures.
    static QString statusHint(const AgreementMonitor::Figures &figures, int displayMode);

    QLabel *L_SUM_HOUTEINAI = nullptr;
    QLabel *L_SUM_JIKANGAI = nullptr;
    QLabel *L_SUM_JIKANGAI60 = nullptr;
    QLabel *L_SUM_SHINYA = nullptr;
    QLabel *L_SUM_HOUTEI_KYUJITSU = nullptr;
    QLabel *L_KYOTEI = nullptr;

    // Reads the rules and what lies outside the sheet again, then recomputes.
    void reload();
    // Recomputes from the sheet's cards.
    void recompute();

private:
    void showFigures(bool open);

    MainServices &m_services;
    CardSheet &m_sheet;
    WorkingTimeReport::SheetContext m_context;
    WorkingTimeReport::SheetFigures m_figures;
    PayPeriod::YearMonth m_month;
    bool m_loaded = false;
};
