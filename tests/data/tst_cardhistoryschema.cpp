/*
 * Checks the history of time card changes that the database itself keeps in T_CLOCKLOG_RIREKI.
 * Cards are changed from several sides: by isql, by statements sent through TestDatabase, and by
 * the program's own card sheet, punch and employee deletion. The rows are then read back with
 * CardHistoryQuery and their before and after values compared. Since the recording happens in the
 * database, a change made outside the program is recorded too, but without a PC name. Each test
 * starts from a new database with two employees.
 */
#include "acceptingprompter.h"
#include "cardhistory.h"
#include "cardhistoryquery.h"
#include "cardhistoryschema.h"
#include "cardsheet.h"
#include "clockpunch.h"
#include "datetimes.h"
#include "recordset.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QtTest>

namespace {

// A wall-clock value as the program holds what it reads from the database: labelled UTC, the
// same figures in every time zone (see DateTimes).
QDateTime at(int day, int hour, int minute)
{
    // Month and year are fixed, so a departure after midnight takes the next day's number: at(2,
    // 1, 15) ends the shift of December 1.
    return DateTimes::make(QDate(2026, 12, day), QTime(hour, minute));
}

// What this test process puts into the history as its PC: the host and the program's file name.
QString thisPc()
{
    // Must match the program's CLOCKLOG_PC session variable to the character, the single space
    // included, since the tests compare the two as whole strings.
    return QSysInfo::machineHostName() + QLatin1Char(' ') +
           QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

} // namespace

class tst_CardHistorySchema : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> m_db;

    // Runs statements through Firebird's isql, outside every part of this program.
    QString isql(const QString &statements) const
    {
        // The result is empty on success and otherwise tells what went wrong, so a test can print
        // it. The file object has to outlive the tool's run, because its destructor removes the
        // script.
        QTemporaryFile script;
        if (!script.open())
            return QStringLiteral("no script");
        // SET NAMES stands before CONNECT because it applies to the connection made after it. SET
        // BAIL ON stops at the first error, so a failed statement gives a nonzero exit code
        // instead of being passed over. Both values go into one arg() call, so a percent sign with
        // a digit inside the statements is not taken for a placeholder.
        script.write(
            QStringLiteral("SET NAMES UTF8;\nSET BAIL ON;\nCONNECT '%1' USER 'SYSDBA' PASSWORD 'masterkey';\n"
                           "%2\nCOMMIT;\nEXIT;\n")
                .arg(m_db->attendancePath(), statements)
                .toUtf8());
        script.close();
        QProcess tool;
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(QStringLiteral("isql-fb"),
                   {QStringLiteral("-q"), QStringLiteral("-i"), script.fileName()});
        // waitForFinished() is also false when isql-fb could not be started, so a missing tool is
        // reported as a failure too.
        if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
            return QStringLiteral("isql failed: ") + QString::fromUtf8(tool.readAll());
        return {};
    }

    QList<CardChange> history(int cardId) const
    {
        auto c = m_db->connection();
        return CardHistoryQuery::ofCard(*c, cardId, CardHistoryQuery::Order::OldestFirst);
    }

    // Counts the rows of all cards, so it also finds rows that history() of a single card would
    // miss.
    int historyRows() const { return m_db->count(QStringLiteral("T_CLOCKLOG_RIREKI")); }

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }

    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        m_db->addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田 太郎"));
        m_db->addEmployee(2, QStringLiteral("0002"), QStringLiteral("佐藤 花子"));
    }

    void cleanup() { m_db.reset(); }

    void changesMadeWithIsqlAreRecorded()
    {
        // Of these six statements four must leave a row: the insert, the two updates of followed
        // columns and the delete. The update of T_KAISYA concerns another table.
        const QString failure =
            isql(QStringLiteral("INSERT INTO T_CLOCKLOG (CARD_ID, SYAIN_ID, CARD_DATE, IN_TIME) "
                                "VALUES (500, 1, '2026-12-01', '2026-12-01 08:30');\n"
                                "UPDATE T_CLOCKLOG SET OUT_TIME = '2026-12-02 01:15', KYUKEI_TIME = 0.75 "
                                "WHERE CARD_ID = 500;\n"
                                "UPDATE T_KAISYA SET CUT_TIME = 5;\n"
                                "UPDATE T_CLOCKLOG SET KINMU_TIME = 16.75 WHERE CARD_ID = 500;\n"
                                "UPDATE T_CLOCKLOG SET BIKOU = '直行（客先）' WHERE CARD_ID = 500;\n"
                                "DELETE FROM T_CLOCKLOG WHERE CARD_ID = 500;"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        const QList<CardChange> changes = history(500);
        // The work time alone is not followed: that update left no row.
        QCOMPARE(changes.size(), 4);
        const CardChange::Kind kinds[] = {CardChange::Kind::Inserted, CardChange::Kind::Updated,
                                          CardChange::Kind::Updated, CardChange::Kind::Deleted};
        for (int i = 0; i < 4; ++i) {
            const CardChange &c = changes.at(i);
            QCOMPARE(c.kind, kinds[i]);
            QCOMPARE(c.cardId, 500);
            // Employee and card date are expected on every row, the deletion included, so a row
            // can be read without its card.
            QCOMPARE(c.syainId, std::optional<int>(1));
            QCOMPARE(c.syainCode, QStringLiteral("0001"));
            QCOMPARE(c.syainName, QStringLiteral("山田 太郎"));
            QCOMPARE(c.cardDate, QDate(2026, 12, 1));
            QCOMPARE(c.user, QStringLiteral("SYSDBA"));
            // isql sets no session variable and, on the embedded engine, has no network address.
            QCOMPARE(c.pc, QString());
            QVERIFY(c.changedAt.isValid());
            if (i > 0)
                QVERIFY(changes.at(i - 1).id < c.id);
        }
        // An insert has no before side and a delete no after side; their times read as null
        // QDateTime values.
        QCOMPARE(changes.at(0).before.inTime, QDateTime());
        QCOMPARE(changes.at(0).after.inTime, at(1, 8, 30));
        QCOMPARE(changes.at(1).before.outTime, QDateTime());
        QCOMPARE(changes.at(1).after.outTime, at(2, 1, 15));
        QCOMPARE(changes.at(1).after.kyukeiTime, std::optional<double>(0.75));
        QCOMPARE(changes.at(2).before.bikou, std::optional<QString>());
        QCOMPARE(changes.at(2).after.bikou, std::optional<QString>(QStringLiteral("直行（客先）")));
        QCOMPARE(changes.at(3).before.inTime, at(1, 8, 30));
        QCOMPARE(changes.at(3).before.outTime, at(2, 1, 15));
        QCOMPARE(changes.at(3).before.bikou, std::optional<QString>(QStringLiteral("直行（客先）")));
        QCOMPARE(changes.at(3).after.inTime, QDateTime());

        // items() names what differs between the two sides: here departure and break, set by one
        // UPDATE and so held in one row.
        QCOMPARE(CardHistory::items(changes.at(1)),
                 QList<CardHistory::Item>({CardHistory::Item::OutTime, CardHistory::Item::KyukeiTime}));
    }

    void emptyCardsAreNotRecorded()
    {
        auto modules = m_db->open();
        CardSheet sheet(modules->DM_db_m, modules->DM_db_lookup);
        sheet.setToday(QDate(2026, 12, 1));
        sheet.setYearMonth(2026, 12);
        QCOMPARE(sheet.setEmployeeText(QStringLiteral("0001. 山田 太郎")), CardSheet::OpenResult::Opened);
        // Opening the period made a blank card for each of its 31 days, and none is history.
        QCOMPARE(m_db->count(QStringLiteral("T_CLOCKLOG")), 31);
        QCOMPARE(historyRows(), 0);

        // Nor is removing a blank card, nor the next opening that fills its day again.
        RecordSet &cards = sheet.cards();
        QVERIFY(cards.locate(QStringLiteral("CARD_DATE"), at(5, 0, 0)));
        cards.deleteRecord();
        QCOMPARE(cards.apply(), 0);
        sheet.setYearMonth(2026, 11);
        sheet.setYearMonth(2026, 12);
        // 30 cards for November and 31 for December; 60 would mean that December 5 was not filled
        // again.
        QCOMPARE(m_db->count(QStringLiteral("T_CLOCKLOG"), QStringLiteral("SYAIN_ID = 1")), 61);
        QCOMPARE(historyRows(), 0);
    }

    void changesMadeByTheProgramNameItsPc()
    {
        auto modules = m_db->open();
        FbConnection &db = modules->DM_db_m.SQLC_DB;
        // Asks through the program's own connection, because USER_SESSION variables belong to one
        // attachment and another connection would not see them.
        const auto variable = [&db] {
            return db
                .query(QStringLiteral("SELECT RDB$GET_CONTEXT('USER_SESSION', 'CLOCKLOG_PC') AS PC "
                                      "FROM RDB$DATABASE"))
                .firstValue(QStringLiteral("PC"))
                .toString();
        };
        QCOMPARE(variable(), thisPc());

        CardSheet sheet(modules->DM_db_m, modules->DM_db_lookup);
        sheet.setToday(QDate(2026, 12, 1));
        sheet.setYearMonth(2026, 12);
        sheet.setEmployeeText(QStringLiteral("0001. 山田 太郎"));
        AcceptingPrompter prompter;
        ClockPunch punch(sheet, modules->DM_db_m, modules->DM_db_lookup, prompter);
        QCOMPARE(punch.A_IN_TIME(at(1, 9, 0)).outcome, ClockPunch::Outcome::Stored);

        // A lost attachment is opened again on the next access, and names the PC again.
        db.disconnect();
        // The session variables went with the old attachment, so this value can only come from
        // setting it again on the new one.
        QCOMPARE(variable(), thisPc());
        QCOMPARE(punch.A_OUT_TIME(at(1, 18, 0)).outcome, ClockPunch::Outcome::Stored);

        // The card editor's way: the record set changed and applied.
        RecordSet &cards = sheet.cards();
        QVERIFY(cards.locate(QStringLiteral("CARD_DATE"), at(1, 0, 0)));
        // Read now, because the record is gone after the delete below and the history is looked up
        // by this id.
        const int cardId = cards.value(QStringLiteral("CARD_ID")).toInt();
        cards.edit();
        cards.setValue(QStringLiteral("IN_TIME"), at(1, 8, 45));
        cards.post();
        QCOMPARE(cards.apply(), 0);
        // The edit is applied before the deletion, so the database sees two changes and keeps a
        // row for each.
        cards.deleteRecord();
        QCOMPARE(cards.apply(), 0);

        const QList<CardChange> changes = history(cardId);
        QCOMPARE(changes.size(), 4);
        for (const CardChange &c : changes) {
            QCOMPARE(c.pc, thisPc());
            QCOMPARE(c.user, QStringLiteral("SYSDBA"));
        }
        // The punch filled a blank card: an update, not an insert.
        QCOMPARE(changes.at(0).kind, CardChange::Kind::Updated);
        QCOMPARE(CardHistory::items(changes.at(0)), QList<CardHistory::Item>({CardHistory::Item::InTime}));
        QCOMPARE(changes.at(0).after.inTime, at(1, 9, 0));
        // The departure punch also sets the break, so its single row names both items.
        QCOMPARE(CardHistory::items(changes.at(1)),
                 QList<CardHistory::Item>({CardHistory::Item::OutTime, CardHistory::Item::KyukeiTime}));
        QCOMPARE(changes.at(2).before.inTime, at(1, 9, 0));
        QCOMPARE(changes.at(2).after.inTime, at(1, 8, 45));
        QCOMPARE(changes.at(3).kind, CardChange::Kind::Deleted);
        QCOMPARE(changes.at(3).before.outTime, at(1, 18, 0));
    }

    void theEmployeeAsNamedAtTheChange()
    {
        const int card = m_db->addCard(2, QDate(2026, 12, 3), at(3, 9, 0));
        m_db->exec(QStringLiteral(
            "UPDATE T_SYAIN SET SYAIN_CD = '0009', SYAIN_NAME = '佐藤 華子' WHERE SYAIN_ID = 2"));
        m_db->exec(QStringLiteral("UPDATE T_CLOCKLOG SET OUT_TIME = :O WHERE CARD_ID = :ID"),
                   {{QStringLiteral("O"), at(3, 17, 0)}, {QStringLiteral("ID"), card}});
        const QList<CardChange> changes = history(card);
        QCOMPARE(changes.size(), 2);
        // The first row keeps the old code and name: they are stored with the change, not looked
        // up when the history is read. The renaming itself adds no row.
        QCOMPARE(changes.at(0).syainCode, QStringLiteral("0002"));
        QCOMPARE(changes.at(0).syainName, QStringLiteral("佐藤 花子"));
        QCOMPARE(changes.at(1).syainCode, QStringLiteral("0009"));
        QCOMPARE(changes.at(1).syainName, QStringLiteral("佐藤 華子"));
    }

    void deletingAnEmployeeKeepsTheirHistory()
    {
        const int worked =
            m_db->addCard(2, QDate(2026, 12, 3), at(3, 9, 0), at(3, 18, 0), 1.0, QStringLiteral("外出"));
        // A blank card: neither its creation nor its removal may leave a row, on which the totals
        // of one here and two at the end depend.
        m_db->addCard(2, QDate(2026, 12, 4));
        QCOMPARE(historyRows(), 1);

        auto modules = m_db->open();
        QVERIFY(modules->DM_db_m.SYAIN_DELETE(QStringLiteral("2")));
        QCOMPARE(m_db->count(QStringLiteral("T_SYAIN"), QStringLiteral("SYAIN_ID = 2")), 0);
        QCOMPARE(m_db->count(QStringLiteral("T_CLOCKLOG"), QStringLiteral("SYAIN_ID = 2")), 0);

        // The insert stays, the worked card's removal is added (the blank one leaves nothing),
        // and both still say whose card it was.
        const QList<CardChange> changes = history(worked);
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.at(1).kind, CardChange::Kind::Deleted);
        // T_SYAIN no longer has the employee at this point, so code and name must come from the
        // history row itself.
        QCOMPARE(changes.at(1).syainCode, QStringLiteral("0002"));
        QCOMPARE(changes.at(1).syainName, QStringLiteral("佐藤 花子"));
        QCOMPARE(changes.at(1).pc, thisPc());
        QCOMPARE(historyRows(), 2);
        auto c = m_db->connection();
        // The search by code has to work for a deleted employee as well; the card's date, December
        // 3, lies within the range.
        QCOMPARE(CardHistoryQuery::ofCode(*c, QStringLiteral("0002"), QDate(2026, 12, 1), QDate(2026, 12, 31),
                                          CardHistoryQuery::Order::NewestFirst)
                     .size(),
                 2);
    }

    void aRemarkTooLongForTheHistoryDoesNotStopTheCard()
    {
        // Widen the card's remark as an installation might have: the history keeps the start.
        m_db->exec(QStringLiteral("ALTER TABLE T_CLOCKLOG ALTER BIKOU TYPE VARCHAR(300)"));
        const QString remark(450, QLatin1Char('x'));
        const int card = m_db->addCard(1, QDate(2026, 12, 7), at(7, 9, 0), {}, {}, remark);
        // The history row is written as part of the card's own insert, so an error there would
        // undo the card too. That is why the card is looked for before its history.
        QCOMPARE(m_db->count(QStringLiteral("T_CLOCKLOG"), QStringLiteral("CARD_ID = :ID"),
                             {{QStringLiteral("ID"), card}}),
                 1);
        const QList<CardChange> changes = history(card);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.at(0).after.bikou, std::optional<QString>(remark.left(200)));
    }

    void windows31jExtensionsAreKept()
    {
        // The program stores these byte for byte; the history must take them as the card did.
        m_db->exec(QStringLiteral("UPDATE T_SYAIN SET SYAIN_NAME = :N WHERE SYAIN_ID = 1"),
                   {{QStringLiteral("N"), QStringLiteral("髙橋 ①")}});
        // The employee's name is changed before the card is added, since the history takes it at
        // that moment. Characters such as ① and ㈱ belong to Windows-31J but not to JIS X 0208, so
        // a history column limited to the latter could not hold them.
        const int card =
            m_db->addCard(1, QDate(2026, 12, 8), at(8, 9, 0), {}, {}, QStringLiteral("直行①～㈱"));
        const QList<CardChange> changes = history(card);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.at(0).after.bikou, std::optional<QString>(QStringLiteral("直行①～㈱")));
        QCOMPARE(changes.at(0).syainName, QStringLiteral("髙橋 ①"));
    }
};

// The macro creates the QCoreApplication that thisPc() needs for applicationFilePath().
QTEST_GUILESS_MAIN(tst_CardHistorySchema)
#include "tst_cardhistoryschema.moc"
