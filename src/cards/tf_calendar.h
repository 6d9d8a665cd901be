#pragma once

#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QPushButton;
class SettingsStore;

// The date picker of the card editor's date fields: a small tool window over a month
// calendar with today marked. It comes up where the user last left it (the store's
// F_calendar group) and hands back a date only when OK was pressed; Cancel, Escape and the
// close box leave the caller's field as it was.
class TF_calendar final : public QDialog
{
    Q_OBJECT

public:
    // Where the picker opens when the store holds no readable place.
    static constexpr int DefaultTop = 120;
    static constexpr int DefaultLeft = 120;

    explicit TF_calendar(SettingsStore &store, QWidget *parent = nullptr);
    ~TF_calendar() override;
    Q_DISABLE_COPY_MOVE(TF_calendar)

    // The day selected when the picker is shown; today until the caller sets another.
    void setStartDate(const QDate &date);
    QDate startDate() const { return m_startDate; }
    // True only after OK; the date is then the one chosen.
    bool isAccepted() const { return m_accepted; }
    QDate date() const { return m_date; }

    QCalendarWidget *MonthCalendar1 = nullptr;
    QPushButton *B_OK = nullptr;
    QPushButton *B_CANCEL = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void B_OKClick();
    void B_CANCELClick();
    void markToday();
    void fitToCalendar();

    SettingsStore &m_store;
    QDate m_startDate;
    QDate m_date;
    bool m_accepted = false;
};

// The picker while it exists; set and cleared by the picker itself.
extern TF_calendar *F_calendar;
