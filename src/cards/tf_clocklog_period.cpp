// The card sheet's list of retired employees and its following of the pay period: kept apart
// from the window's main file, which the punch and the card store also change.
#include "tf_clocklog.h"

#include "datamodules.h"
#include "errorreport.h"
#include "mainservices.h"
#include "periodfollow.h"
#include "waitcursor.h"

#include <QCheckBox>
#include <QComboBox>

QWidget *TF_clocklog::createRetiredSwitch(QWidget *parent)
{
    CHK_TAISYOKU = new QCheckBox(QStringLiteral("退職者も表示"), parent);
    CHK_TAISYOKU->setObjectName(QStringLiteral("CHK_TAISYOKU"));
    // Unchecked at every start: punching is for the active employees; the retired ones are
    // looked up for a final month now and then.
    CHK_TAISYOKU->setChecked(false);
    const QString hint = QStringLiteral("退職した社員も一覧に表示します（最終月の確認・出力用）。");
    CHK_TAISYOKU->setToolTip(hint);
    CHK_TAISYOKU->setStatusTip(hint);
    connect(CHK_TAISYOKU, &QCheckBox::toggled, this, &TF_clocklog::CHK_TAISYOKUClick);
    return CHK_TAISYOKU;
}

void TF_clocklog::CHK_TAISYOKUClick()
{
    // The employee shown stays shown when the list still holds them.
    const QString shown = m_sheet.isOpen() ? CB_SYAIN_NAME->currentText() : QString();
    A_SYAIN_LOADExecute();
    const int index = shown.isEmpty() ? -1 : CB_SYAIN_NAME->findText(shown);
    if (index < 0)
        return;
    CB_SYAIN_NAME->setCurrentIndex(index);
    A_DATA_OPENExecute();
}

void TF_clocklog::showPeriod(const PayPeriod::YearMonth &period)
{
    ErrorReport::run(m_services.interaction(), this, [&] {
        const WaitCursor wait;
        m_sheet.setYearMonth(period.year, period.month);
    });
    A_CAPTION_WRITEExecute();
}

void TF_clocklog::followPayPeriod(const QDate &before, const QDate &after)
{
    const std::optional<PayPeriod::YearMonth> next = PeriodFollow::afterDayChange(
        {m_sheet.year(), m_sheet.month()}, before, after, m_services.data().DM_db_lookup.shimebi());
    if (next)
        showPeriod(*next);
}

void TF_clocklog::returnToPunchPeriod(const PayPeriod::YearMonth &beforePunch, const QDate &punchDay)
{
    const std::optional<PayPeriod::YearMonth> back = PeriodFollow::afterPunch(
        beforePunch, {m_sheet.year(), m_sheet.month()}, punchDay, m_services.data().DM_db_lookup.shimebi());
    if (back)
        showPeriod(*back);
}
