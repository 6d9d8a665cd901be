#include "datetimes.h"
#include "employeecards.h"
#include "testservices.h"
#include "tf_syain_card.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

// カード登録 of the employee editor: a card touched while it waits is registered to the
// employee, a card of another employee is refused naming that employee, and a card can be
// removed. The reader is tested with pcscd (tst_pcsccardwatcher); here touches are handed in.
class tst_SyainCard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }

    void registerRefuseRemove()
    {
        TestServices s;
        s.database.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田 太郎"));
        s.database.addEmployee(2, QStringLiteral("0002"), QStringLiteral("佐藤 花子"));
        EmployeeCards(s.modules->DM_db_m.SQLC_DB)
            .registerCard(QStringLiteral("02020202"), 2, DateTimes::make(QDate(2024, 4, 1), QTime(9, 0)));
        s.clock = [] { return DateTimes::make(QDate(2024, 4, 2), QTime(9, 0)); };

        TF_syain_card w(s, 1, QStringLiteral("0001. 山田 太郎"));
        QCOMPARE(w.windowTitle(), QStringLiteral("カード登録"));
        QCOMPARE(w.LB_CARDS->count(), 0);
        QVERIFY(!w.BB_DELETE->isEnabled());

        // A touch before 登録 is not taken.
        w.cardTouched(QStringLiteral("01010101"));
        QCOMPARE(w.LB_CARDS->count(), 0);

        w.BB_TOUROKU->click();
        QVERIFY(w.isWaiting());
        QCOMPARE(w.L_STATE->text(), QStringLiteral("カードをタッチしてください"));
        w.cardTouched(QStringLiteral("01010101"));
        QVERIFY(!w.isWaiting());
        QCOMPARE(w.LB_CARDS->count(), 1);
        QCOMPARE(w.LB_CARDS->item(0)->text(), QStringLiteral("01010101　（2024/04/02）"));

        // Someone else's card: refused with that employee's code.
        w.BB_TOUROKU->click();
        w.cardTouched(QStringLiteral("02020202"));
        QCOMPARE(s.script.lastMessage(),
                 QStringLiteral("このカード（02020202）は 0002（佐藤 花子）さんに登録されています。"));
        QCOMPARE(w.LB_CARDS->count(), 1);

        w.LB_CARDS->setCurrentRow(0);
        s.script.answer(Interaction::Yes);
        w.BB_DELETE->click();
        QCOMPARE(w.LB_CARDS->count(), 0);
        QVERIFY(!EmployeeCards(s.modules->DM_db_m.SQLC_DB).ownerOf(QStringLiteral("01010101")));
        QVERIFY(s.script.unexpected().isEmpty());
    }
};

QTEST_MAIN(tst_SyainCard)
#include "tst_syain_card.moc"
