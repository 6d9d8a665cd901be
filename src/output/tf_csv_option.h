#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

// Asks which cards the card text export writes: every employee who has not retired
// (RB_ALL, chosen when the dialog is created) or the employee the card sheet shows (RB_ONE).
// The export creates one for each run and reads wasAccepted() and allEmployees() after it
// closed: only OK sets the flag; キャンセル, Escape and the close box leave it clear.
// CHK_FORMULA chooses whether fields that a spreadsheet would run as formulas get a leading
// '; the export sets it from the settings and stores it again after OK.
class TF_csv_option final : public QDialog
{
    Q_OBJECT

public:
    explicit TF_csv_option(QWidget *parent = nullptr);
    ~TF_csv_option() override;
    Q_DISABLE_COPY_MOVE(TF_csv_option)

    bool wasAccepted() const { return m_accepted; }
    bool allEmployees() const;
    bool formulaGuard() const;
    void setFormulaGuard(bool on);

    QGroupBox *GroupBox1 = nullptr;
    QRadioButton *RB_ALL = nullptr;
    QRadioButton *RB_ONE = nullptr;
    QCheckBox *CHK_FORMULA = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Button1Click();
    void Button2Click();

    bool m_accepted = false;
};

// The options dialog while it exists; set and cleared by the dialog itself.
extern TF_csv_option *F_csv_option;
