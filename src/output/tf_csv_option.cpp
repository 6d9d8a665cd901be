/*
 * Builds the fixed-size options dialog in code and keeps the answer for the caller. The button
 * slots record OK or cancel in m_accepted and close the dialog; showEvent() clears the flag at
 * each showing. The other answers are read straight from the widgets, so they can be asked for
 * after closing as long as the dialog object exists.
 */
#include "tf_csv_option.h"

#include "fixeddialog.h"
#include "toolicons.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

TF_csv_option *F_csv_option = nullptr;

TF_csv_option::TF_csv_option(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_csv_option"));
    setWindowTitle(QStringLiteral("作成条件"));
    FixedDialog::fixBorder(*this, QSize(264, 180));

    GroupBox1 = new QGroupBox(QStringLiteral(" データ "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(12, 8, 240, 88);

    // Both radio buttons have GroupBox1 as parent, which makes them exclude each other;
    // allEmployees() can therefore look at RB_ALL alone.
    RB_ALL = new QRadioButton(QStringLiteral("全員(&A)"), GroupBox1);
    RB_ALL->setObjectName(QStringLiteral("RB_ALL"));
    RB_ALL->setGeometry(20, 24, 200, 22);
    RB_ALL->setChecked(true);

    RB_ONE = new QRadioButton(QStringLiteral("表示している社員(&V)"), GroupBox1);
    RB_ONE->setObjectName(QStringLiteral("RB_ONE"));
    RB_ONE->setGeometry(20, 54, 200, 22);

    CHK_FORMULA = new QCheckBox(QStringLiteral("数式とみなされる値に ' を付ける(&F)"), this);
    CHK_FORMULA->setObjectName(QStringLiteral("CHK_FORMULA"));
    CHK_FORMULA->setGeometry(20, 104, 236, 22);
    CHK_FORMULA->setChecked(true);
    CHK_FORMULA->setToolTip(QStringLiteral("=、+、-、@ などで始まる値が表計算ソフトで数式として"
                                           "実行されないように、先頭に ' を付けて書き出します。"));

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setIcon(ToolIcons::ok());
    Button1->setGeometry(44, 138, 84, 28);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TF_csv_option::Button1Click);

    Button2 = new QPushButton(QStringLiteral("キャンセル"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setIcon(ToolIcons::cancel());
    Button2->setGeometry(136, 138, 84, 28);
    // Focus does not make this button the default, so Enter stays with OK.
    Button2->setAutoDefault(false);
    connect(Button2, &QPushButton::clicked, this, &TF_csv_option::Button2Click);

    setTabOrder(RB_ALL, RB_ONE);
    setTabOrder(RB_ONE, CHK_FORMULA);
    setTabOrder(CHK_FORMULA, Button1);
    setTabOrder(Button1, Button2);

    F_csv_option = this;
}

TF_csv_option::~TF_csv_option()
{
    // A dialog created later has already put itself here; the older one must not clear that
    // pointer when it goes.
    if (F_csv_option == this)
        F_csv_option = nullptr;
}

bool TF_csv_option::allEmployees() const
{
    return RB_ALL->isChecked();
}

bool TF_csv_option::formulaGuard() const
{
    return CHK_FORMULA->isChecked();
}

void TF_csv_option::setFormulaGuard(bool on)
{
    CHK_FORMULA->setChecked(on);
}

void TF_csv_option::showEvent(QShowEvent *event)
{
    // A flag left from an earlier showing never counts for this one.
    m_accepted = false;
    QDialog::showEvent(event);
}

void TF_csv_option::Button1Click()
{
    // Set before accept(), whose signals may reach a caller that asks wasAccepted() at once.
    m_accepted = true;
    accept();
}

void TF_csv_option::Button2Click()
{
    m_accepted = false;
    reject();
}
