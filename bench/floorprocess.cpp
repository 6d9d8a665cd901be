#include "floorprocess.h"

#include "bareattachment.h"
#include "barestatement.h"
#include "benchdatabase.h"

#include "cardtextexport.h"
#include "missingclockouts.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>

#include <cstdio>

namespace {

// The program's statements with their named parameters as the protocol's markers.
std::string positional(QString sql)
{
    sql.replace(QRegularExpression(QStringLiteral(":[A-Z_]+")), QStringLiteral("?"));
    return sql.toStdString();
}

struct Period
{
    QDate first;
    QDate last;
};

Period periodOf(const QString &month)
{
    const QDate first = QDate::fromString(month + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    return {first, first.addMonths(1).addDays(-1)};
}

void setDate(BareStatement &statement, unsigned index, const QDate &day)
{
    statement.setTimestamp(index, unsigned(day.year()), unsigned(day.month()), unsigned(day.day()));
}

// Arrival now on today's card: one statement, the server's own clock, one commit.
int punchIn(BareAttachment &db, const QString &code)
{
    Firebird::ITransaction *transaction = db.begin();
    const auto update = db.prepare(
        transaction, "UPDATE T_CLOCKLOG SET IN_TIME = CAST('NOW' AS TIMESTAMP) "
                     "WHERE SYAIN_ID = (SELECT SYAIN_ID FROM T_SYAIN WHERE SYAIN_CD = ?) "
                     "AND CARD_DATE = CAST('TODAY' AS TIMESTAMP) AND IN_TIME IS NULL RETURNING CARD_ID");
    update->setText(0, code.toStdString());
    update->execute(transaction);
    const bool punched = !update->outputNull(0);
    db.commit(transaction);
    return punched ? 0 : 3;
}

// Every employee's cards of the period, written out as they come.
int exportCards(BareAttachment &db, const QString &month, const QString &output)
{
    const Period period = periodOf(month);
    std::FILE *file = std::fopen(QFile::encodeName(output).constData(), "wb");
    if (!file)
        return 4;
    Firebird::ITransaction *transaction = db.begin(true);
    const auto rows =
        db.prepare(transaction, positional(CardTextExport::statement(CardTextExport::Scope::AllEmployees)));
    setDate(*rows, 0, period.first);
    setDate(*rows, 1, period.last);
    rows->fetchAll(transaction, [file](const unsigned char *message, std::size_t length) {
        std::fwrite(message, 1, length, file);
        std::fputc('\n', file);
    });
    db.commit(transaction);
    return std::fclose(file) == 0 ? 0 : 4;
}

// The cards every employee's working-time figures are computed from, fetched in one statement
// through the date index and written out as they come: `days` before the period's end, with
// the employee's code and name. The program computes its sums from these rows as well; the
// arithmetic is CPU time the floor leaves out, so it is a strict floor.
int periodCards(BareAttachment &db, const QString &month, int days, const QString &output)
{
    const Period period = periodOf(month);
    std::FILE *file = std::fopen(QFile::encodeName(output).constData(), "wb");
    if (!file)
        return 4;
    Firebird::ITransaction *transaction = db.begin(true);
    const auto rows = db.prepare(
        transaction, "SELECT S.SYAIN_CD, S.SYAIN_NAME, C.CARD_DATE, C.IN_TIME, C.OUT_TIME, C.KYUKEI_TIME "
                     "FROM T_CLOCKLOG C JOIN T_SYAIN S ON S.SYAIN_ID = C.SYAIN_ID "
                     "WHERE C.CARD_DATE >= ? AND C.CARD_DATE < ? ORDER BY S.SYAIN_CD, C.CARD_DATE");
    setDate(*rows, 0, period.last.addDays(1 - days));
    setDate(*rows, 1, period.last.addDays(1));
    rows->fetchAll(transaction, [file](const unsigned char *message, std::size_t length) {
        std::fwrite(message, 1, length, file);
        std::fputc('\n', file);
    });
    db.commit(transaction);
    return std::fclose(file) == 0 ? 0 : 4;
}

// The open cards of the period with their later arrivals, as the program asks for them.
int missing(BareAttachment &db, const QString &month)
{
    const Period period = periodOf(month);
    MissingClockOuts::Filter filter;
    filter.activeOnly = true;
    filter.first = period.first;
    filter.last = period.last;
    Firebird::ITransaction *transaction = db.begin(true);
    const auto rows = db.prepare(transaction, positional(MissingClockOuts::statement(filter)));
    setDate(*rows, 0, period.first);
    setDate(*rows, 1, period.last);
    const std::size_t found = rows->fetchAll(transaction);
    db.commit(transaction);
    std::printf("%zu\n", found);
    return 0;
}

} // namespace

namespace FloorProcess {

int run(const QString &kind, const QString &database, const QString &argument, const QString &output)
{
    const DatabaseAccount account = BenchDatabase::account();
    try {
        BareAttachment db(database.toStdString(), account.user.toStdString(), account.password.toStdString());
        if (kind == QLatin1String("punch-in"))
            return punchIn(db, argument);
        if (kind == QLatin1String("export-cards"))
            return exportCards(db, argument, output);
        if (kind == QLatin1String("missing"))
            return missing(db, argument);
        // summary and export-payroll read the period (and the week before it); overtime reads
        // the agreement's year.
        if (kind == QLatin1String("period-cards"))
            return periodCards(db, argument, 31 + 6, output);
        if (kind == QLatin1String("year-cards"))
            return periodCards(db, argument, 366, output);
        return 2;
    } catch (const Firebird::FbException &e) {
        char text[1024];
        BareAttachment::util()->formatStatus(text, sizeof text, e.getStatus());
        std::fprintf(stderr, "floor failed: %s\n", text);
        return 5;
    }
}

} // namespace FloorProcess
