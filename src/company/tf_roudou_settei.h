#pragma once

#include "fixeddialog.h"
#include "workingtimerules.h"

#include <QList>

class FormBehaviour;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

// The company's working-time rules (労働時間の設定): the statutory and the other rest days, the
// first day of the week, the statutory daily and weekly limits and the 36 agreement. Opened
// from the company settings, so it is behind the administrator password as they are. The
// rules live in the database (T_ROUDOU_SETTEI), so every PC computes the same hours; 登録
// writes them at once, apart from the company record. The holiday import replaces the
// national holidays of the years the Cabinet Office's file covers, also at once.
class TF_roudou_settei final : public FixedDialog
{
    Q_OBJECT

public:
    explicit TF_roudou_settei(MainServices &services, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(TF_roudou_settei)

    // The rules as the inputs show them.
    WorkingTimeRules rules() const;

    QComboBox *CB_HOUTEI = nullptr;
    QList<QCheckBox *> CB_SYOTEI; // Monday … Sunday, Qt's order
    QCheckBox *CB_SYUKUJITSU = nullptr;
    QComboBox *CB_KISANBI = nullptr;
    QSpinBox *VNE_NICHI = nullptr;
    QSpinBox *VNE_SYU = nullptr;
    QComboBox *CB_KISANGETSU = nullptr;
    QSpinBox *VNE_TSUKI = nullptr;
    QSpinBox *VNE_NEN = nullptr;
    QCheckBox *CB_TOKUBETSU = nullptr;
    QSpinBox *VNE_TOKU_NEN = nullptr;
    QSpinBox *VNE_KAISU = nullptr;
    QLabel *L_SYUKUJITSU = nullptr;
    QPushButton *BB_IMPORT = nullptr;
    QPushButton *BB_COMMIT = nullptr;
    QPushButton *BB_CANCEL = nullptr;

    bool A_COMMITExecute();
    void A_CANCELExecute();
    void A_IMPORTExecute();

protected:
    void showFirst() override;
    QWidget *firstField() const override;

private:
    void createControls();
    int addRow(int row, const QString &caption);
    void showRules(const WorkingTimeRules &rules);
    void showHolidaySource();
    void clauseToggled();

    FormBehaviour *m_form = nullptr;
    WorkingTimeRules m_shown;
};
