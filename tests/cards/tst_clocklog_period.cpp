// The card sheet's list of retired employees and its following of the pay period.
#include "datetimes.h"
#include "recordset.h"
#include "testservices.h"
#include "tf_clocklog.h"
#include "tf_taikin_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

QDateTime at(int y, int m, int d, int h, int min)
{
    return DateTimes::make(QDate(y, m, d), QTime(h, min));
}

// Lists the texts in display order, so comparing the result with an expected list checks the
// sorting as well as the members.
QStringList entries(const TF_clocklog &w)
{
    QStringList list;
    for (int i = 0; i < w.CB_SYAIN_NAME->count(); ++i)
        list << w.CB_SYAIN_NAME->itemText(i);
    return list;
}

// One window over its own TestServices with two active employees and, between them by number, a
// retired one.
struct Fixture
{
    Fixture()
    {
        s.database.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        // The last argument marks the employee as retired: 0002 is missing from the list until
        // CHK_TAISYOKU is checked.
        s.database.addEmployee(2, QStringLiteral("0002"), QStringLiteral("佐藤"), {}, true);
        s.database.addEmployee(3, QStringLiteral("0010"), QStringLiteral("鈴木"));
        // The employees are in the database before Master_Open runs and before the window exists,
        // so the first list already reflects them.
        s.modules->DM_db_lookup.Master_Open();
        window = std::make_unique<TF_clocklog>(s);
        window->show();
        window->FormActivate();
    }
    TF_clocklog &w() const { return *window; }
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the signal
    // is sent by hand to make the window react. A failed QVERIFY2 returns from this helper only;
    // the calling test runs on, already marked as failed.
    void choose(const QString &entry)
    {
        const int index = window->CB_SYAIN_NAME->findText(entry);
        QVERIFY2(index >= 0, qPrintable(entry));
        window->CB_SYAIN_NAME->setCurrentIndex(index);
        emit window->CB_SYAIN_NAME->activated(index);
    }
    // Reads the table itself rather than the window's record set, so it shows what was really
    // saved. The column name is put into the text with arg because SQL cannot bind an identifier;
    // the id and the day are bound values.
    QVariant stored(int syainId, const QDate &day, const QString &field) const
    {
        return s.database
            .query(QStringLiteral("SELECT %1 AS V FROM T_CLOCKLOG WHERE SYAIN_ID = :I AND CARD_DATE = :D")
                       .arg(field),
                   {{QStringLiteral("I"), syainId}, {QStringLiteral("D"), day}})
            .firstValue(QStringLiteral("V"));
    }

    // Declared before window, so it is destroyed after it: the window is built on these services
    // and must not outlive them.
    TestServices s;
    std::unique_ptr<TF_clocklog> window;
};

} // namespace

// Each test, and each data row of sheetMovesOnWhenThePeriodEnds, builds its own Fixture, so no
// window state carries over.
class tst_ClocklogPeriod : public QObject
{
    Q_OBJECT

private slots:
    void retiredEmployeesOnRequest()
    {
        Fixture f;
        TF_clocklog &w = f.w();
        QVERIFY(w.CHK_TAISYOKU != nullptr);
        QCOMPARE(w.CHK_TAISYOKU->text(), QStringLiteral("退職者も表示"));
        QVERIFY(!w.CHK_TAISYOKU->isChecked());
        QCOMPARE(entries(w), (QStringList{"0001. 山田", "0010. 鈴木"}));

        // The employee shown stays shown while the list grows by the retired one.
        w.sheet().setToday(QDate(2021, 3, 5));
        w.sheet().setYearMonth(2021, 3);
        f.choose(QStringLiteral("0010. 鈴木"));
        w.CHK_TAISYOKU->setChecked(true);
        QCOMPARE(entries(w), (QStringList{"0001. 山田", "0002. 佐藤", "0010. 鈴木"}));
        // 0002 is inserted ahead of 0010, whose index goes from 1 to 2. Comparing the text rather
        // than the index proves that the selection followed the employee.
        QCOMPARE(w.CB_SYAIN_NAME->currentText(), QStringLiteral("0010. 鈴木"));
        QCOMPARE(w.sheet().employeeText(), QStringLiteral("0010. 鈴木"));
        QVERIFY(w.sheet().isOpen());

        // The retired employee's final month can be opened.
        f.s.database.addCard(2, QDate(2021, 3, 2), at(2021, 3, 2, 9, 0), at(2021, 3, 2, 18, 0), 1.0);
        f.choose(QStringLiteral("0002. 佐藤"));
        // Only one card was inserted for this employee, yet the sheet has 31 records, one for each
        // day of March.
        QCOMPARE(w.sheet().cards().recordCount(), 31);
        QCOMPARE(f.stored(2, QDate(2021, 3, 2), QStringLiteral("OUT_TIME")).toDateTime(),
                 at(2021, 3, 2, 18, 0));

        // Unchecked, the retired employee leaves the list and the sheet with it.
        w.CHK_TAISYOKU->setChecked(false);
        QCOMPARE(entries(w), (QStringList{"0001. 山田", "0010. 鈴木"}));
        // Index -1 is no selection: the list must not fall back to a neighbouring employee when
        // the chosen one disappears.
        QCOMPARE(w.CB_SYAIN_NAME->currentIndex(), -1);
        QVERIFY(!w.sheet().isOpen());
        QVERIFY(f.s.script.messages().isEmpty());
    }

    void sheetMovesOnWhenThePeriodEnds_data()
    {
        QTest::addColumn<QString>("shimebi");
        QTest::addColumn<int>("shownMonth");
        QTest::addColumn<QDate>("before");
        QTest::addColumn<QDate>("after");
        QTest::addColumn<int>("expectedMonth");
        QTest::addColumn<QString>("caption");
        QTest::newRow("end of month") << QStringLiteral("末日") << 3 << QDate(2021, 3, 31)
                                      << QDate(2021, 4, 1) << 4 << QStringLiteral("2021年4月");
        // With closing day 20 the April period runs from 21 March to 20 April, so the step from 20
        // to 21 March moves the sheet from 3 to 4 although the calendar month stays the same.
        QTest::newRow("closing day 20") << QStringLiteral("20") << 3 << QDate(2021, 3, 20)
                                        << QDate(2021, 3, 21) << 4 << QStringLiteral("2021年4月");
        // Both dates lie in the April period, which the sheet already shows, so the change of
        // calendar month moves nothing.
        QTest::newRow("inside the period") << QStringLiteral("20") << 4 << QDate(2021, 3, 31)
                                           << QDate(2021, 4, 1) << 4 << QStringLiteral("2021年4月");
        // February is not the period that holds the earlier date, so somebody chose it on purpose
        // and the sheet must stay there.
        QTest::newRow("someone looks at February") << QStringLiteral("末日") << 2 << QDate(2021, 3, 31)
                                                   << QDate(2021, 4, 1) << 2 << QStringLiteral("2021年2月");
    }
    void sheetMovesOnWhenThePeriodEnds()
    {
        QFETCH(QString, shimebi);
        QFETCH(int, shownMonth);
        QFETCH(QDate, before);
        QFETCH(QDate, after);
        QFETCH(int, expectedMonth);
        QFETCH(QString, caption);
        Fixture f;
        f.s.database.exec(QStringLiteral("UPDATE T_KAISYA SET SHIMEBI = :S"),
                          {{QStringLiteral("S"), shimebi}});
        // Fixture has already run Master_Open with the former closing day, so the company data is
        // read again before the sheet is given a period.
        f.s.modules->DM_db_lookup.reloadCompany();
        TF_clocklog &w = f.w();
        w.sheet().setToday(before);
        w.sheet().setYearMonth(2021, shownMonth);
        f.choose(QStringLiteral("0001. 山田"));
        w.sheet().setToday(after);
        // The sheet must still show the period of the earlier date when this is called; the two
        // dates together decide whether it moves.
        w.followPayPeriod(before, after);
        QCOMPARE(w.sheet().month(), expectedMonth);
        QCOMPARE(w.L_MONTH->text(), caption);
        QVERIFY(w.sheet().isOpen());
        // Only a sheet that moved is required to contain the new day. In the February row 1 April
        // is rightly absent.
        if (expectedMonth != shownMonth)
            QVERIFY(w.sheet().findCard(after) >= 0);
        QVERIFY(f.s.script.messages().isEmpty());
    }

    void nightShiftClockOutReturnsToTheCurrentPeriod()
    {
        Fixture f;
        TF_clocklog &w = f.w();
        f.s.database.addCard(1, QDate(2021, 3, 31), at(2021, 3, 31, 22, 0));
        w.sheet().setToday(QDate(2021, 4, 1));
        // The sheet stands on April while the open card of 31 March belongs to March, so the
        // clock-out has to reach a card outside the period shown.
        w.sheet().setYearMonth(2021, 4);
        f.choose(QStringLiteral("0001. 山田"));
        f.s.clock = [] { return at(2021, 4, 1, 6, 0); };
        // The handler answers the dialog that the trigger below opens, so it is registered first.
        // The reference cast throws if another kind of dialog appears.
        f.s.script.onDialog([](QDialog &d) {
            auto &dialog = dynamic_cast<TF_taikin_dlg &>(d);
            dialog.RB_KYUKEI_TIME0->setChecked(true);
            dialog.BB_OK->click();
            return dialog.result();
        });
        w.A_OUT_TIME->trigger();
        // Stored on the card of the night's start, and the sheet is back on April.
        QCOMPARE(f.stored(1, QDate(2021, 3, 31), QStringLiteral("OUT_TIME")).toDateTime(),
                 at(2021, 4, 1, 6, 0));
        QCOMPARE(w.sheet().month(), 4);
        QCOMPARE(w.L_MONTH->text(), QStringLiteral("2021年4月"));
        QVERIFY(w.sheet().findCard(QDate(2021, 4, 1)) >= 0);
        QVERIFY2(f.s.script.unexpected().isEmpty(), qPrintable(f.s.script.unexpected().join('\n')));
    }
};

QTEST_MAIN(tst_ClocklogPeriod)
#include "tst_clocklog_period.moc"
