#include "cardsheet.h"
#include "cardstore.h"
#include "datetimes.h"
#include "recordset.h"
#include "testdatabase.h"

#include <QtTest>

#include <memory>

namespace {

const QDate kDay(2021, 3, 10);

QDateTime at(const QDate &day, int h, int m)
{
    return DateTimes::make(day, QTime(h, m));
}

// Two PCs on one database: A shows the employee's March sheet, B writes through connections
// of its own.
struct Fixture
{
    Fixture()
    {
        db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        cardId = db.addCard(1, kDay, at(kDay, 9, 0));
        a = db.open();
        a->DM_db_lookup.Master_Open();
        sheet = std::make_unique<CardSheet>(a->DM_db_m, a->DM_db_lookup);
        sheet->setToday(kDay);
        sheet->setYearMonth(2021, 3);
        QCOMPARE(sheet->setEmployeeText(QStringLiteral("0001. 山田")), CardSheet::OpenResult::Opened);
        b = db.open();
    }

    // The card as A's sheet shows it.
    FbResult seen() const { return sheet->cards().storedRow(sheet->findCard(kDay)); }
    QVariant stored(const QString &field) const
    {
        return db
            .query(QStringLiteral("SELECT %1 AS V FROM T_CLOCKLOG WHERE CARD_ID = :ID").arg(field),
                   {{QStringLiteral("ID"), cardId}})
            .firstValue(QStringLiteral("V"));
    }
    FbResult storedCard() const
    {
        return db.query(QStringLiteral("SELECT * FROM T_CLOCKLOG WHERE CARD_ID = :ID"),
                        {{QStringLiteral("ID"), cardId}});
    }
    // B's clock-out through its own store, from the card as B reads it.
    void clockOutAtB(const QDateTime &leaving, double breakHours = 0.0)
    {
        CardStore store(b->DM_db_m.SQLC_DB);
        const CardStore::Result r =
            store.clockOut(store.read(cardId), leaving, breakHours, std::nullopt, false);
        QVERIFY2(r.stored(), qPrintable(r.message));
    }

    TestDatabase db;
    std::unique_ptr<DataModules> a;
    std::unique_ptr<DataModules> b;
    std::unique_ptr<CardSheet> sheet;
    int cardId = 0;
};

} // namespace

class tst_CardStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }

    // The sheet on A shows IN 9:00; B clocks out at 18:00 (the break: none); A's editor sets a
    // 1:00 break. B's break is what A's editor changes too, so A is told and nothing of A's is
    // written; the card stays one that agrees with itself. Opened again from the stored card,
    // the same correction is stored, with the actual time from B's leaving less the break.
    void correctionAfterAnotherPcsClockOut()
    {
        Fixture f;
        const FbResult seen = f.seen();
        f.clockOutAtB(at(kDay, 18, 0));
        CardStore store(f.a->DM_db_m.SQLC_DB);
        CardStore::Result r = store.correct(seen, {{QStringLiteral("KYUKEI_TIME"), 1.0}});
        QCOMPARE(r.outcome, CardStore::Outcome::Conflict);
        QCOMPARE(r.message, CardStore::conflictMessage());
        QCOMPARE(f.stored(QStringLiteral("KINMU_TIME")).toDouble(), 9.0);
        QCOMPARE(f.stored(QStringLiteral("JITSUDO_TIME")).toDouble(), 9.0);
        QCOMPARE(CardStore::value(r.card, QStringLiteral("OUT_TIME")).toDateTime(), at(kDay, 18, 0));

        r = store.correct(r.card, {{QStringLiteral("KYUKEI_TIME"), 1.0}});
        QCOMPARE(r.outcome, CardStore::Outcome::Stored);
        QCOMPARE(f.stored(QStringLiteral("OUT_TIME")).toDateTime(), at(kDay, 18, 0));
        QCOMPARE(f.stored(QStringLiteral("KINMU_TIME")).toDouble(), 9.0);
        QCOMPARE(f.stored(QStringLiteral("KYUKEI_TIME")).toDouble(), 1.0);
        QCOMPARE(f.stored(QStringLiteral("JITSUDO_TIME")).toDouble(), 8.0);
        QCOMPARE(CardStore::value(r.card, QStringLiteral("JITSUDO_TIME")).toDouble(), 8.0);
    }

    // Items changed elsewhere that the user left alone are kept, and the derived times follow
    // them: B's leaving and break stay, A's arrival gives the work time.
    void correctionKeepsWhatOthersChanged()
    {
        Fixture f;
        const FbResult seen = f.seen();
        f.clockOutAtB(at(kDay, 18, 0), 1.0);
        CardStore store(f.a->DM_db_m.SQLC_DB);
        const CardStore::Result r = store.correct(seen, {{QStringLiteral("IN_TIME"), at(kDay, 8, 0)},
                                                         {QStringLiteral("BIKOU"), QStringLiteral("早出")}});
        QCOMPARE(r.outcome, CardStore::Outcome::Stored);
        QCOMPARE(f.stored(QStringLiteral("OUT_TIME")).toDateTime(), at(kDay, 18, 0));
        QCOMPARE(f.stored(QStringLiteral("KINMU_TIME")).toDouble(), 10.0);
        QCOMPARE(f.stored(QStringLiteral("KYUKEI_TIME")).toDouble(), 1.0);
        QCOMPARE(f.stored(QStringLiteral("JITSUDO_TIME")).toDouble(), 9.0);
        QCOMPARE(f.stored(QStringLiteral("BIKOU")).toString(), QStringLiteral("早出"));
    }

    // The same item changed at both PCs: the user decides, nothing is written.
    void sameItemChangedElsewhereIsAConflict()
    {
        Fixture f;
        const FbResult seen = f.seen();
        f.clockOutAtB(at(kDay, 18, 0));
        CardStore store(f.a->DM_db_m.SQLC_DB);
        const CardStore::Result r = store.correct(seen, {{QStringLiteral("OUT_TIME"), at(kDay, 17, 0)}});
        QCOMPARE(r.outcome, CardStore::Outcome::Conflict);
        QCOMPARE(r.message, CardStore::conflictMessage());
        QCOMPARE(f.stored(QStringLiteral("OUT_TIME")).toDateTime(), at(kDay, 18, 0));
        QCOMPARE(CardStore::value(r.card, QStringLiteral("OUT_TIME")).toDateTime(), at(kDay, 18, 0));
    }

    // A punch on a card another PC changed meanwhile is computed from the stored card: B's
    // remark stays, the work time follows A's arrival and B's leaving.
    void punchComputedFromTheStoredCard()
    {
        Fixture f;
        f.db.exec(QStringLiteral("UPDATE T_CLOCKLOG SET IN_TIME = NULL, BIKOU = 'B' WHERE CARD_ID = :ID"),
                  {{QStringLiteral("ID"), f.cardId}});
        f.sheet->cards().refresh();
        const FbResult seen = f.seen();
        f.clockOutAtB(at(kDay, 17, 30), 0.5);
        CardStore store(f.a->DM_db_m.SQLC_DB);
        const CardStore::Result r = store.clockIn(seen, at(kDay, 8, 30), std::nullopt, false);
        QCOMPARE(r.outcome, CardStore::Outcome::Stored);
        QCOMPARE(f.stored(QStringLiteral("BIKOU")).toString(), QStringLiteral("B"));
        QCOMPARE(f.stored(QStringLiteral("KINMU_TIME")).toDouble(), 9.0);
        QCOMPARE(f.stored(QStringLiteral("JITSUDO_TIME")).toDouble(), 8.5);
    }

    // A clock set back between the two punches: the leaving time lies before the arrival.
    // Refused with both times named, whether A's sheet showed the arrival or not.
    void leavingBeforeArrivalIsRefused_data()
    {
        QTest::addColumn<bool>("arrivalShown");
        QTest::newRow("arrival on the sheet") << true;
        QTest::newRow("arrival punched elsewhere") << false;
    }

    void leavingBeforeArrivalIsRefused()
    {
        QFETCH(bool, arrivalShown);
        Fixture f;
        FbResult seen = f.seen();
        if (!arrivalShown)
            seen = CardStore::withValues(seen, {{QStringLiteral("IN_TIME"), QVariant()}});
        CardStore store(f.a->DM_db_m.SQLC_DB);
        const CardStore::Result r = store.clockOut(seen, at(kDay, 8, 20), 0.0, std::nullopt, false);
        QCOMPARE(r.outcome, CardStore::Outcome::Refused);
        QCOMPARE(r.message, CardStore::leavingBeforeArrivalText(at(kDay, 9, 0), at(kDay, 8, 20)));
        QVERIFY(r.message.contains(QStringLiteral("2021/03/10 8:20")));
        QVERIFY(r.message.contains(QStringLiteral("2021/03/10 9:00")));
        QVERIFY(f.stored(QStringLiteral("OUT_TIME")).isNull());
    }

    // A time punched since the sheet showed none wins; a re-punch of a time the sheet showed
    // overwrites it.
    void punchedMeanwhile()
    {
        Fixture f;
        const FbResult seen = f.seen();
        f.clockOutAtB(at(kDay, 18, 0));
        CardStore store(f.a->DM_db_m.SQLC_DB);
        CardStore::Result r = store.clockOut(seen, at(kDay, 18, 30), 0.0, std::nullopt, false);
        QCOMPARE(r.outcome, CardStore::Outcome::AlreadyPunched);
        QCOMPARE(f.stored(QStringLiteral("OUT_TIME")).toDateTime(), at(kDay, 18, 0));
        r = store.clockOut(r.card, at(kDay, 18, 30), 0.0, std::nullopt, true);
        QCOMPARE(r.outcome, CardStore::Outcome::Stored);
        QCOMPARE(f.stored(QStringLiteral("OUT_TIME")).toDateTime(), at(kDay, 18, 30));
        QCOMPARE(f.stored(QStringLiteral("KINMU_TIME")).toDouble(), 9.5);
    }

    // A statement the database refuses is reported with its reason, not as a conflict, and
    // nothing is kept for later: the next punch writes only itself.
    void refusedDeletionLeavesNothingPending()
    {
        Fixture f;
        f.db.exec(QStringLiteral("CREATE EXCEPTION E_KEEP 'cards are kept'"));
        f.db.exec(QStringLiteral(
            "CREATE TRIGGER T_KEEP FOR T_CLOCKLOG BEFORE DELETE AS BEGIN EXCEPTION E_KEEP; END"));
        CardStore store(f.a->DM_db_m.SQLC_DB);
        const CardStore::Result r = store.remove(f.seen());
        QCOMPARE(r.outcome, CardStore::Outcome::Failed);
        QVERIFY2(r.message.contains(QStringLiteral("cards are kept")), qPrintable(r.message));
        QVERIFY(!f.sheet->cards().hasPendingChanges());
        f.db.exec(QStringLiteral("DROP TRIGGER T_KEEP"));
        const CardStore::Result out = store.clockOut(f.seen(), at(kDay, 17, 0), 0.0, std::nullopt, false);
        QCOMPARE(out.outcome, CardStore::Outcome::Stored);
        QCOMPARE(f.db.count(QStringLiteral("T_CLOCKLOG"), QStringLiteral("CARD_ID = :ID"),
                            {{QStringLiteral("ID"), f.cardId}}),
                 1);
        QCOMPARE(f.stored(QStringLiteral("KINMU_TIME")).toDouble(), 8.0);
    }

    // The fill is refused at A (a full disk, a refusing trigger): A's sheet shows the one card
    // stored and keeps nothing pending. Then B fills the month and A corrects a remark: still
    // one card per day.
    void refusedFillThenAnotherPcFills()
    {
        Fixture f;
        f.db.addCard(1, QDate(2021, 4, 10), at(QDate(2021, 4, 10), 9, 0));
        f.db.exec(QStringLiteral("CREATE EXCEPTION E_FULL 'disk full'"));
        f.db.exec(QStringLiteral(
            "CREATE TRIGGER T_FULL FOR T_CLOCKLOG BEFORE INSERT AS BEGIN EXCEPTION E_FULL; END"));
        // A statement prepared before keeps the triggers it was prepared with: attach anew.
        f.a->DM_db_m.SQLC_DB.disconnect();
        f.a->DM_db_m.SQLC_DB.connect();
        QCOMPARE(f.sheet->setYearMonth(2021, 4), CardSheet::OpenResult::ApplyFailed);
        QVERIFY2(f.sheet->fillFailure().contains(QStringLiteral("disk full")),
                 qPrintable(f.sheet->fillFailure()));
        RecordSet &cards = f.sheet->cards();
        QVERIFY(!cards.hasPendingChanges());
        QCOMPARE(cards.recordCount(), 1);
        f.db.exec(QStringLiteral("DROP TRIGGER T_FULL"));

        CardSheet atB(f.b->DM_db_m, f.b->DM_db_lookup);
        f.b->DM_db_lookup.Master_Open();
        atB.setYearMonth(2021, 4);
        QCOMPARE(atB.setEmployeeText(QStringLiteral("0001. 山田")), CardSheet::OpenResult::Opened);
        QCOMPARE(atB.cards().recordCount(), 30);

        CardStore store(f.a->DM_db_m.SQLC_DB);
        const CardStore::Result r =
            store.correct(cards.storedRow(0), {{QStringLiteral("BIKOU"), QStringLiteral("直行")}});
        QCOMPARE(r.outcome, CardStore::Outcome::Stored);
        QCOMPARE(
            f.db.count(QStringLiteral("T_CLOCKLOG"),
                       QStringLiteral("SYAIN_ID = 1 AND CARD_DATE >= :F AND "
                                      "CARD_DATE <= :L"),
                       {{QStringLiteral("F"), QDate(2021, 4, 1)}, {QStringLiteral("L"), QDate(2021, 4, 30)}}),
            30);
        const FbResult perDay =
            f.db.query(QStringLiteral("SELECT MAX(N) AS M FROM (SELECT COUNT(*) AS N FROM "
                                      "T_CLOCKLOG GROUP BY SYAIN_ID, CARD_DATE)"));
        QCOMPARE(perDay.firstValue(QStringLiteral("M")).toInt(), 1);
    }

    void deletion()
    {
        Fixture f;
        CardStore store(f.a->DM_db_m.SQLC_DB);
        const FbResult seen = f.seen();
        QCOMPARE(store.remove(seen).outcome, CardStore::Outcome::Stored);
        QVERIFY(f.storedCard().rows.isEmpty());
        // Gone already (another PC was first): what the user wanted is what is stored.
        QCOMPARE(store.remove(seen).outcome, CardStore::Outcome::Stored);
    }

    // A lock that another PC keeps past the lock wait: a conflict, the card as stored.
    void heldCardIsAConflict()
    {
        Fixture f;
        FbConnection &other = f.b->DM_db_m.SQLC_DB;
        other.startTransaction();
        other.execute(QStringLiteral("UPDATE T_CLOCKLOG SET BIKOU = 'held' WHERE CARD_ID = :ID"),
                      {{QStringLiteral("ID"), f.cardId}});
        CardStore store(f.a->DM_db_m.SQLC_DB);
        const CardStore::Result r = store.clockOut(f.seen(), at(kDay, 17, 0), 0.0, std::nullopt, false);
        other.rollback();
        QCOMPARE(r.outcome, CardStore::Outcome::Conflict);
        QCOMPARE(r.message, CardStore::conflictMessage());
        QVERIFY(f.stored(QStringLiteral("OUT_TIME")).isNull());
    }
};

QTEST_GUILESS_MAIN(tst_CardStore)
#include "tst_cardstore.moc"
