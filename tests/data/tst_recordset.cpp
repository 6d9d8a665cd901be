/*
 * Tests how an in-memory record set carries edits to the database and back. A set is given its
 * parameters, opened, edited and posted; posted changes stay pending until apply writes them or
 * cancelUpdates drops them. apply returns 0 for success and 1 in the failures here, after which
 * the edits are still pending. Several tests change a row through another connection between open
 * and apply, so the order of those steps is what creates the conflict. The last ones follow the
 * rules for time cards, the signals of a set and the table model that displays it.
 */
#include "clocklogerror.h"
#include "datetimes.h"
#include "recordset.h"
#include "recordsetmodel.h"
#include "testdatabase.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Reads the stored name through the TestDatabase helper and not through a record set, so pending
// edits in a set cannot be mistaken for saved ones.
QString nameOf(const TestDatabase &db, int id)
{
    return db
        .query(QStringLiteral("SELECT SYAIN_NAME FROM T_SYAIN WHERE SYAIN_ID = :ID"),
               {{QStringLiteral("ID"), id}})
        .firstValue(QStringLiteral("SYAIN_NAME"))
        .toString();
}
} // namespace

class tst_RecordSet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }

    void applyByKeyOverwritesAChangeFromAnotherConnection()
    {
        TestDatabase db;
        db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        auto modules = db.open();
        RecordSet &set = modules->DM_db_m.CDS_SYAIN;
        set.setParam(QStringLiteral("SYAIN_ID"), 1);
        set.open();
        // This change comes after the set has read the row, so the set still holds the old
        // reading. Writing back all columns would wipe it out.
        db.exec(QStringLiteral("UPDATE T_SYAIN SET SYAIN_NAME_KANA = 'やまだ' WHERE SYAIN_ID = 1"));
        set.edit();
        set.setValue(QStringLiteral("SYAIN_NAME"), QStringLiteral("山田太郎"));
        set.post();
        QVERIFY(set.hasPendingChanges());
        QCOMPARE(set.apply(), 0);
        QVERIFY(!set.hasPendingChanges());
        QCOMPARE(nameOf(db, 1), QStringLiteral("山田太郎"));
        // Only the changed column was written: the other PC's reading survives.
        QCOMPARE(db.query(QStringLiteral("SELECT SYAIN_NAME_KANA FROM T_SYAIN"))
                     .firstValue(QStringLiteral("SYAIN_NAME_KANA"))
                     .toString(),
                 QStringLiteral("やまだ"));
    }

    void applyByAllColumnsFailsOnAChangedRowAndKeepsTheEdit()
    {
        TestDatabase db;
        auto modules = db.open();
        // This set finds its row by comparing all columns with the values it read, unlike
        // CDS_SYAIN, which goes by the key.
        RecordSet &company = modules->DM_db_m.CDS_KAISYA;
        company.open();
        // The set does not know of the new CUT_TIME; its old value no longer matches the stored
        // row, so the later update finds nothing although it touches another column.
        db.exec(QStringLiteral("UPDATE T_KAISYA SET CUT_TIME = 15"));
        company.edit();
        company.setValue(QStringLiteral("KAISYA_NAME"), QStringLiteral("株式会社テスト"));
        company.post();
        QCOMPARE(company.apply(), 1);
        QVERIFY(!company.lastApplyError().isEmpty());
        QVERIFY(company.hasPendingChanges());
        QCOMPARE(company.value(QStringLiteral("KAISYA_NAME")).toString(), QStringLiteral("株式会社テスト"));
        QVERIFY(db.query(QStringLiteral("SELECT KAISYA_NAME FROM T_KAISYA"))
                    .firstValue(QStringLiteral("KAISYA_NAME"))
                    .isNull());
        // Read again, the same edit goes through.
        company.cancelUpdates();
        // After the pending edit is dropped, refresh reads CUT_TIME as 15, which is then the value
        // compared. The edit must be entered again.
        company.refresh();
        company.edit();
        company.setValue(QStringLiteral("KAISYA_NAME"), QStringLiteral("株式会社テスト"));
        // There is no post before this call: apply also takes in an edit that is still open.
        QCOMPARE(company.apply(), 0);
        const FbResult stored = db.query(QStringLiteral("SELECT KAISYA_NAME, CUT_TIME FROM T_KAISYA"));
        QCOMPARE(stored.firstValue(QStringLiteral("KAISYA_NAME")).toString(),
                 QStringLiteral("株式会社テスト"));
        QCOMPARE(stored.firstValue(QStringLiteral("CUT_TIME")).toInt(), 15);
    }

    // Firebird keeps timestamps to 1/10,000 s; another tool may have stored such a fraction.
    void applyByAllColumnsMatchesAFractionFinerThanMilliseconds()
    {
        TestDatabase db;
        QString output;
        QVERIFY2(db.isql(QStringLiteral(
                             "UPDATE T_KAISYA SET CHANGE_TIME = '1899-12-30 05:00:00.0005';\nCOMMIT;\n"),
                         &output),
                 qPrintable(output));
        // Gives the fraction of CHANGE_TIME's second in tenths of a millisecond, the finest step
        // Firebird stores: 0.0005 s is 0.5 ms, and 0.5 * 10 = 5.
        auto tenths = [&db] {
            return db
                .query(
                    QStringLiteral("SELECT CAST(EXTRACT(MILLISECOND FROM CHANGE_TIME) * 10 AS INTEGER) AS T "
                                   "FROM T_KAISYA"))
                .firstValue(QStringLiteral("T"))
                .toInt();
        };
        QCOMPARE(tenths(), 5);
        auto modules = db.open();
        RecordSet &company = modules->DM_db_m.CDS_KAISYA;
        company.open();
        // QTime counts whole milliseconds, so the half millisecond is missing from the value shown
        // here. A comparison built from that value would not match the stored row.
        QCOMPARE(company.value(QStringLiteral("CHANGE_TIME")).toDateTime().time(), QTime(5, 0));

        // Saved twice from one reading: the stored fraction is still what the set compares with.
        for (const QString &name : {QStringLiteral("一回目"), QStringLiteral("二回目")}) {
            // There is no refresh between the rounds. The second one succeeds only if the first
            // apply left the exact stored time in place as the value to compare with.
            company.edit();
            company.setValue(QStringLiteral("KAISYA_NAME"), name);
            company.post();
            QVERIFY2(company.apply() == 0, qPrintable(company.lastApplyError()));
            QCOMPARE(tenths(), 5);
        }
        // A time the program writes is its own, to the millisecond, and is compared as such.
        company.edit();
        company.setValue(QStringLiteral("CHANGE_TIME"), DateTimes::make(QDate(1899, 12, 30), QTime(6, 0)));
        company.post();
        QCOMPARE(company.apply(), 0);
        QCOMPARE(tenths(), 0);
        company.edit();
        // This edit tests the comparison after the write: the set must now look for exactly 6:00,
        // as the old fraction is gone from the table.
        company.setValue(QStringLiteral("KAISYA_NAME"), QStringLiteral("三回目"));
        company.post();
        QVERIFY2(company.apply() == 0, qPrintable(company.lastApplyError()));
        QCOMPARE(db.query(QStringLiteral("SELECT KAISYA_NAME FROM T_KAISYA"))
                     .firstValue(QStringLiteral("KAISYA_NAME"))
                     .toString(),
                 QStringLiteral("三回目"));
    }

    // A set in key mode written only while every stored value is as read.
    void applyIfUnchangedComparesEveryColumn()
    {
        TestDatabase db;
        db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        auto modules = db.open();
        RecordSet &set = modules->DM_db_m.CDS_SYAIN;
        set.setParam(QStringLiteral("SYAIN_ID"), 1);
        set.open();
        db.exec(QStringLiteral("UPDATE T_SYAIN SET SYAIN_NAME_KANA = 'やまだ' WHERE SYAIN_ID = 1"));
        set.edit();
        set.setValue(QStringLiteral("SYAIN_NAME"), QStringLiteral("山田太郎"));
        set.post();
        // The name edited here was not changed elsewhere, but the reading was, and that alone
        // makes the row count as changed. A plain apply in the same position succeeds, because it
        // looks at the key.
        QCOMPARE(set.applyIfUnchanged(), 1);
        QVERIFY(set.hasPendingChanges());
        QCOMPARE(nameOf(db, 1), QStringLiteral("山田"));
        set.cancelUpdates();
        set.refresh();
        set.edit();
        set.setValue(QStringLiteral("SYAIN_NAME"), QStringLiteral("山田太郎"));
        set.post();
        QCOMPARE(set.applyIfUnchanged(), 0);
        QCOMPARE(nameOf(db, 1), QStringLiteral("山田太郎"));
    }

    // Rows another statement read take the place of the set's, matched by column name.
    void refreshFromMatchesColumnsByName()
    {
        TestDatabase db;
        db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        db.addEmployee(2, QStringLiteral("0002"), QStringLiteral("佐藤"));
        auto modules = db.open();
        RecordSet &set = modules->DM_db_m.CDS_Q_SYAIN;
        set.open();
        QCOMPARE(set.recordCount(), 2);
        QStringList names;
        // Calculated fields have no column in T_SYAIN and would break the SELECT. prepend reverses
        // the order, so matching by position would put values in the wrong fields.
        for (const FieldDef &f : set.fields()) {
            if (!f.calculated)
                names.prepend(f.name);
        }
        // The columns in reverse order, one row only.
        set.refreshFrom(db.query(QStringLiteral("SELECT %1 FROM T_SYAIN WHERE SYAIN_ID = 2")
                                     .arg(names.join(QStringLiteral(", ")))));
        QCOMPARE(set.recordCount(), 1);
        QCOMPARE(set.value(0, QStringLiteral("SYAIN_NAME")).toString(), QStringLiteral("佐藤"));
        QCOMPARE(set.value(0, QStringLiteral("SYAIN_ID")).toInt(), 2);
        QVERIFY_THROWS_EXCEPTION(ClockLogError,
                                 set.refreshFrom(db.query(QStringLiteral("SELECT SYAIN_ID FROM T_SYAIN"))));
    }

    void applyOnADeletedRowFails()
    {
        TestDatabase db;
        db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        auto modules = db.open();
        RecordSet &set = modules->DM_db_m.CDS_SYAIN;
        set.setParam(QStringLiteral("SYAIN_ID"), 1);
        set.open();
        db.exec(QStringLiteral("DELETE FROM T_SYAIN"));
        set.edit();
        set.setValue(QStringLiteral("SYAIN_NAME"), QStringLiteral("佐藤"));
        // The update finds no row with this key. That counts as a failure, not as silent success,
        // and the row is not inserted again.
        QCOMPARE(set.apply(), 1);
        QVERIFY(set.hasPendingChanges());
        QCOMPARE(db.count(QStringLiteral("T_SYAIN")), 0);
    }

    void firstFailedRowRollsBackTheWholeApply()
    {
        TestDatabase db;
        db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        db.addEmployee(2, QStringLiteral("0002"), QStringLiteral("佐藤"));
        db.addEmployee(3, QStringLiteral("0003"), QStringLiteral("鈴木"));
        auto modules = db.open();
        RecordSet &list = modules->DM_db_list.CDS_SYAIN_LIST;
        list.open();
        list.first();
        // Three kinds of change go into one apply: an update of employee 1, a delete of employee 2
        // and an insert with a key that is taken. The first two could succeed alone, so their
        // absence from the table proves the rollback.
        list.edit();
        list.setValue(QStringLiteral("SYAIN_NAME"), QStringLiteral("一"));
        list.post();
        list.next();
        list.deleteRecord(); // employee 2
        list.append();
        list.setValue(QStringLiteral("SYAIN_ID"), 3); // the key exists: this insert fails
        list.setValue(QStringLiteral("SYAIN_CD"), QStringLiteral("0009"));
        list.post();
        QCOMPARE(list.apply(), 1);
        QVERIFY2(list.lastApplyError().contains(QStringLiteral("PRIMARY")) ||
                     list.lastApplyError().contains(QStringLiteral("unique")),
                 qPrintable(list.lastApplyError()));
        QCOMPARE(nameOf(db, 1), QStringLiteral("山田"));
        QCOMPARE(db.count(QStringLiteral("T_SYAIN")), 3);
        QVERIFY(list.hasPendingChanges());
        // The set keeps its own view after the failure: 3 rows read, minus 1 deleted, plus 1
        // appended, makes 3.
        QCOMPARE(list.recordCount(), 3);
    }

    void cancelUpdatesRestoresStoredValues()
    {
        TestDatabase db;
        db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        db.addEmployee(2, QStringLiteral("0002"), QStringLiteral("佐藤"));
        auto modules = db.open();
        RecordSet &list = modules->DM_db_list.CDS_SYAIN_LIST;
        list.open();
        list.edit();
        list.setValue(QStringLiteral("SYAIN_NAME"), QStringLiteral("変更"));
        list.post();
        list.last();
        list.deleteRecord();
        list.append();
        list.setValue(QStringLiteral("SYAIN_ID"), 9);
        list.setValue(QStringLiteral("SYAIN_CD"), QStringLiteral("0009"));
        list.post();
        // One call has to undo three different things: the posted name returns to what was read,
        // the deleted row comes back in its old place and the appended row goes.
        list.cancelUpdates();
        QVERIFY(!list.hasPendingChanges());
        QCOMPARE(list.recordCount(), 2);
        QCOMPARE(list.value(0, QStringLiteral("SYAIN_NAME")).toString(), QStringLiteral("山田"));
        QCOMPARE(list.value(1, QStringLiteral("SYAIN_NAME")).toString(), QStringLiteral("佐藤"));
        QCOMPARE(list.apply(), 0);
        QCOMPARE(db.count(QStringLiteral("T_SYAIN")), 2);
    }

    void textFieldsRefuseMoreBytesThanTheyHold()
    {
        TestDatabase db;
        auto modules = db.open();
        RecordSet &cards = modules->DM_db_m.CDS_CLOCKLOG;
        cards.setParam(QStringLiteral("SYAIN_ID"), 1);
        cards.setParam(QStringLiteral("S_DATE"), QDate(2021, 3, 1));
        cards.setParam(QStringLiteral("E_DATE"), QDate(2021, 3, 31));
        cards.open();
        QCOMPARE(cards.field(QStringLiteral("BIKOU"))->byteSize, 200);
        cards.append();
        cards.setValue(QStringLiteral("CARD_ID"), 1);
        // At two bytes a character, 100 of them are exactly the 200 bytes the field holds; 101
        // would need 202.
        cards.setValue(QStringLiteral("BIKOU"), QString(100, QChar(0x5c71)));
        QVERIFY_THROWS_EXCEPTION(ClockLogError,
                                 cards.setValue(QStringLiteral("BIKOU"), QString(101, QChar(0x5c71))));
        QVERIFY_THROWS_EXCEPTION(EncodingError,
                                 cards.setValue(QStringLiteral("BIKOU"), QStringLiteral("休み🎉")));
        // Both refusals came before the value was replaced, so the field still has the text set
        // before them.
        QCOMPARE(cards.value(QStringLiteral("BIKOU")).toString(), QString(100, QChar(0x5c71)));
        // CDS_SYAIN was not opened in this test, and a set without a current row refuses a value.
        QVERIFY_THROWS_EXCEPTION(ClockLogError,
                                 modules->DM_db_m.CDS_SYAIN.setValue(QStringLiteral("SYAIN_CD"), 1));
    }

    void cardRulesFollowEveryChange()
    {
        TestDatabase db;
        const int id = db.addCard(1, QDate(2021, 3, 5));
        auto modules = db.open();
        RecordSet &cards = modules->DM_db_m.CDS_CLOCKLOG;
        cards.setParam(QStringLiteral("SYAIN_ID"), 1);
        cards.setParam(QStringLiteral("S_DATE"), QDate(2021, 3, 1));
        cards.setParam(QStringLiteral("E_DATE"), QDate(2021, 3, 31));
        cards.open();
        QCOMPARE(cards.value(QStringLiteral("YOBI")).toString(), QStringLiteral("金"));
        cards.edit();
        cards.setValue(QStringLiteral("IN_TIME"), DateTimes::make(QDate(2021, 3, 5), QTime(8, 0)));
        // With only an arrival there is no span to work out, so the field stays null and not 0.
        QVERIFY(cards.isNull(QStringLiteral("KINMU_TIME")));
        cards.setValue(QStringLiteral("OUT_TIME"), DateTimes::make(QDate(2021, 3, 5), QTime(17, 0)));
        // From 8:00 to 17:00 is 9 hours. No break has been entered yet, so both times are equal,
        // and the hour and minute fields split the span into 9 and 0.
        QCOMPARE(cards.value(QStringLiteral("KINMU_TIME")).toDouble(), 9.0);
        QCOMPARE(cards.value(QStringLiteral("JITSUDO_TIME")).toDouble(), 9.0);
        QCOMPARE(cards.value(QStringLiteral("KINMU_H")).toInt(), 9);
        QCOMPARE(cards.value(QStringLiteral("KINMU_M")).toInt(), 0);
        cards.setValue(QStringLiteral("KYUKEI_TIME"), 0.75);
        // 9 - 0.75 = 8.25 hours, and the quarter hour left over appears as 15 in JITSUDO_M. The
        // new break alone triggers this, without a post.
        QCOMPARE(cards.value(QStringLiteral("JITSUDO_TIME")).toDouble(), 8.25);
        QCOMPARE(cards.value(QStringLiteral("JITSUDO_M")).toInt(), 15);
        cards.post();
        QCOMPARE(cards.displayText(0, QStringLiteral("JITSUDO_TIME")), QStringLiteral("8.25 h"));
        QCOMPARE(cards.displayText(0, QStringLiteral("IN_TIME")), QStringLiteral("8:00"));
        QCOMPARE(cards.displayText(0, QStringLiteral("CARD_DATE")), QStringLiteral("3/5"));
        QCOMPARE(modules->DM_db_m.SUM_JITSUDO_TIME(), 8.25);
        QCOMPARE(cards.apply(), 0);
        const FbResult stored = db.query(QStringLiteral("SELECT * FROM T_CLOCKLOG WHERE CARD_ID = :ID"),
                                         {{QStringLiteral("ID"), id}});
        QCOMPARE(stored.firstValue(QStringLiteral("KINMU_TIME")).toDouble(), 9.0);
        QCOMPARE(stored.firstValue(QStringLiteral("JITSUDO_TIME")).toDouble(), 8.25);
        // An arrival after the leaving empties the derived times; the break stays.
        cards.edit();
        cards.setValue(QStringLiteral("IN_TIME"), DateTimes::make(QDate(2021, 3, 5), QTime(18, 0)));
        QVERIFY(cards.isNull(QStringLiteral("KINMU_TIME")));
        QVERIFY(cards.isNull(QStringLiteral("JITSUDO_TIME")));
        QCOMPARE(cards.value(QStringLiteral("KYUKEI_TIME")).toDouble(), 0.75);
        // cancel goes back to the last posted state, so the derived times return with the arrival
        // of 8:00.
        cards.cancel();
        QCOMPARE(cards.value(QStringLiteral("KINMU_TIME")).toDouble(), 9.0);
    }

    void listenersOfARemovedRowSeeAValidCurrentRow()
    {
        TestDatabase db;
        db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        auto modules = db.open();
        RecordSet &list = modules->DM_db_list.CDS_SYAIN_LIST;
        list.open();
        QList<int> seenCurrent;
        QStringList seenNames;
        // The handler reads the set from inside the signal, so the set must have moved its current
        // row before it emits.
        connect(&list, &RecordSet::rowRemoved, this, [&](int) {
            seenCurrent << list.currentRow();
            seenNames << list.value(QStringLiteral("SYAIN_NAME")).toString();
        });
        // An appended row cancelled, and the last row deleted: the current row is already
        // valid (or none) when the removal is announced.
        list.append();
        list.cancel();
        list.last();
        list.deleteRecord();
        // Cancelling the appended row brings the current row back to 0. Deleting the only row
        // leaves none, which shows as -1 and an empty name instead of an error.
        QCOMPARE(seenCurrent, QList<int>({0, -1}));
        QCOMPARE(seenNames, QStringList({QStringLiteral("山田"), QString()}));
    }

    void modelFollowsTheRecordSet()
    {
        TestDatabase db;
        db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        auto modules = db.open();
        RecordSet &list = modules->DM_db_list.CDS_SYAIN_LIST;
        RecordSetModel model(list);
        // The tester checks the model's answers and signals during the changes below and reports
        // an inconsistency as a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setColumns({QStringLiteral("SYAIN_CD"), QStringLiteral("SYAIN_NAME")});
        list.open();
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("山田"));
        list.append();
        list.setValue(QStringLiteral("SYAIN_ID"), 2);
        list.setValue(QStringLiteral("SYAIN_CD"), QStringLiteral("0002"));
        list.setValue(QStringLiteral("SYAIN_NAME"), QStringLiteral("佐藤"));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("佐藤"));
        list.post();
        // Detached, the model keeps its rows until the set is re-attached.
        list.disableControls();
        // The current row is the appended one, so these two calls remove both rows, while the
        // model hears nothing until controls are enabled.
        list.deleteRecord();
        list.deleteRecord();
        QCOMPARE(model.rowCount(), 2);
        list.enableControls();
        QCOMPARE(model.rowCount(), 0);
        list.cancelUpdates();
        // Employee 1 comes back from the pending delete. The second row was not saved, so nothing
        // restores it.
        QCOMPARE(model.rowCount(), 1);
        list.close();
        QCOMPARE(model.rowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_RecordSet)
#include "tst_recordset.moc"
