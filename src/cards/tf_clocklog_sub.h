#pragma once

#include "editordialog.h"

#include <memory>

class CardFiguresLabel;
class CardSheet;
class FormBehaviour;
class MainServices;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class RecordSet;

// The card editor: corrects the card sheet's selected card by hand (arrival and leaving
// date and time, break, remark). It edits a copy of that card of its own, so the work and
// actual times beside the inputs follow every keystroke while the sheet keeps showing what
// is stored. A_COMMIT hands the items the user changed to the card store, which applies them
// to the card as stored then; the sheet then shows the stored card. Cancelling drops the copy.
class TF_clocklog_sub final : public EditorDialog
{
    Q_OBJECT

public:
    TF_clocklog_sub(MainServices &services, CardSheet &sheet, QWidget *parent = nullptr);
    ~TF_clocklog_sub() override;
    Q_DISABLE_COPY_MOVE(TF_clocklog_sub)

    QLabel *L_KUBUN = nullptr;
    // Says why a card of a closed period cannot be changed; hidden otherwise.
    QLabel *L_SHIME = nullptr;
    QLabel *L_DATE = nullptr;
    QLineEdit *E_IN_DATE = nullptr;
    QComboBox *CB_IN_H = nullptr;
    QComboBox *CB_IN_M = nullptr;
    QLineEdit *E_OUT_DATE = nullptr;
    QComboBox *CB_OUT_H = nullptr;
    QComboBox *CB_OUT_M = nullptr;
    QLineEdit *DBE_KINMU_H = nullptr;
    QLineEdit *DBE_KINMU_M = nullptr;
    QLineEdit *DBE_KINMU_TIME = nullptr;
    QComboBox *CB_KYUKEI_H = nullptr;
    QComboBox *CB_KYUKEI_M = nullptr;
    QLineEdit *DBE_KYUKEI_TIME = nullptr;
    QPushButton *BB_CLEAR = nullptr;
    QLineEdit *DBE_JITSUDO_H = nullptr;
    QLineEdit *DBE_JITSUDO_M = nullptr;
    QLineEdit *DBE_JITSUDO_TIME = nullptr;
    QLineEdit *DBE_BIKOU = nullptr;
    // Why the card is corrected (optional, up to 100 characters); goes into the history only.
    QLineEdit *E_RIYUU = nullptr;
    QPushButton *BB_COMMIT = nullptr;
    QPushButton *BB_CANCEL = nullptr;
    QPushButton *BB_RIREKI = nullptr;

    QAction *A_COMMIT = nullptr;
    QAction *A_CANCEL = nullptr;
    QAction *A_CLEAR = nullptr;
    QAction *A_LIST = nullptr;
    QAction *A_IN_DATE = nullptr;
    QAction *A_OUT_DATE = nullptr;
    QAction *A_CALC_IN_TIME = nullptr;
    QAction *A_CALC_OUT_TIME = nullptr;
    QAction *A_CALC_KYUKEI_TIME = nullptr;
    QAction *A_IMEMODE = nullptr;
    QAction *A_IMEMODE_TRIGGER = nullptr;

    // The card being edited: the editor's own copy, never the sheet's record set.
    RecordSet &card() const;
    // The card lies in a closed pay period: shown, not changed.
    bool isReadOnly() const { return !m_closed.isEmpty(); }

protected:
    void showFirst() override;
    QWidget *firstField() const override;
    void saveOnClose() override;
    void discardOnClose() override;

private:
    void createControls();
    void showClosed();
    void createActions();
    QAction *makeAction(const char *name, const QString &caption, const QString &hint,
                        const QKeySequence &key);
    QComboBox *makeList(const char *name, int items, int left, int top);
    QLabel *makeLabel(const QString &text, int left, int top, int width, Qt::Alignment alignment);
    QLineEdit *makeDateEdit(const char *name, QAction *picker, const QString &hint, int top);

    RecordSet &cards() const { return card(); }
    QDate cardDate() const;
    void showCard();
    void showDerived();
    void selectTime(const QVariant &value, QLineEdit *date, QComboBox *hour, QComboBox *minute);
    void rewriteShortDate(QLineEdit *date);

    bool A_COMMITExecute();
    void A_CANCELExecute();
    void A_CLEARExecute();
    void A_LISTExecute();
    void pickDate(QLineEdit *date, const QString &caption);
    void writeTime(const QString &field, QLineEdit *date, QComboBox *hour, QComboBox *minute);
    void A_CALC_KYUKEI_TIMEExecute();
    void DBE_BIKOUEdited(const QString &text);

    // Runs a command; an error it raises is shown and the editor stays as it is.
    template <typename Action> bool guarded(Action &&action);

    MainServices &m_services;
    CardSheet &m_sheet;
    std::unique_ptr<RecordSet> m_card;
    FormBehaviour *m_form = nullptr;
    // The remark as last accepted by the card, to return to when a keystroke is refused.
    QString m_bikou;
    // The card's own 深夜, 時間外 and 法定休日.
    CardFiguresLabel *m_figures = nullptr;
    // The refusal of the card's closed period; empty when the period is open.
    QString m_closed;
};

// The card editor while it is open; set and cleared by the editor itself.
extern TF_clocklog_sub *F_clocklog_sub;
