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
        return 2;
    } catch (const Firebird::FbException &e) {
        char text[1024];
        BareAttachment::util()->formatStatus(text, sizeof text, e.getStatus());
        std::fprintf(stderr, "floor failed: %s\n", text);
        return 5;
    }
}

} // namespace FloorProcess
