#include "cardsheetworkbook.h"

#include "cardsheet.h"
#include "datamodules.h"
#include "recordset.h"
#include "recordsetdetach.h"
#include "xlserror.h"
#include "xlstemplateworkbook.h"

#include <QFile>

namespace {

std::optional<double> hoursOf(const QVariant &value)
{
    if (RecordSet::isNullValue(value))
        return std::nullopt;
    return value.toDouble();
}

std::optional<QDateTime> dateTimeOf(const QVariant &value)
{
    if (RecordSet::isNullValue(value))
        return std::nullopt;
    return value.toDateTime();
}

// Puts the card that was current back when the walk ends, however it ends.
class CurrentCardKeeper final
{
public:
    explicit CurrentCardKeeper(RecordSet &cards)
        : m_cards(cards), m_cardId(cards.value(QStringLiteral("CARD_ID")))
    {}
    ~CurrentCardKeeper()
    {
        if (!RecordSet::isNullValue(m_cardId) && m_cards.isOpen())
            m_cards.locate(QStringLiteral("CARD_ID"), m_cardId);
    }
    Q_DISABLE_COPY_MOVE(CurrentCardKeeper)

private:
    RecordSet &m_cards;
    QVariant m_cardId;
};

ClockLogSheetCard cardOf(const RecordSet &cards)
{
    ClockLogSheetCard card;
    if (const auto date = dateTimeOf(cards.value(QStringLiteral("CARD_DATE"))))
        card.date = date->date();
    card.weekday = cards.value(QStringLiteral("YOBI")).toString();
    card.in = dateTimeOf(cards.value(QStringLiteral("IN_TIME")));
    card.out = dateTimeOf(cards.value(QStringLiteral("OUT_TIME")));
    card.breakHours = hoursOf(cards.value(QStringLiteral("KYUKEI_TIME")));
    card.actualHours = hoursOf(cards.value(QStringLiteral("JITSUDO_TIME")));
    card.remark = cards.value(QStringLiteral("BIKOU")).toString();
    return card;
}

} // namespace

namespace CardSheetWorkbook {

ClockLogSheet fromCardSheet(DataModules &data, CardSheet &sheet)
{
    ClockLogSheet content;
    content.employee = sheet.employeeText();
    content.year = sheet.year();
    content.month = sheet.month();
    content.displayMode = data.DM_db_lookup.hyojiMode();
    content.totalActualHours = data.DM_db_m.SUM_JITSUDO_TIME();

    RecordSet &cards = sheet.cards();
    RecordSetDetach detached(cards);
    CurrentCardKeeper keeper(cards);
    for (cards.first(); !cards.eof(); cards.next())
        content.cards.push_back(cardOf(cards));
    return content;
}

void write(DataModules &data, CardSheet &sheet, const QString &templatePath, const QString &outputPath)
{
    XlsTemplateWorkbook book = XlsTemplateWorkbook::open(templatePath);
    writeClockLogSheet(book, fromCardSheet(data, sheet));
    const QByteArray written = book.save(outputPath);
    // On a full disk Qt 6.4's QSaveFile can commit a truncated file and report success (a
    // failed flush does not stop commit()), so the file is read back before it counts as
    // written; a file that does not read back as exactly the bytes written is removed.
    // Comparing the bytes catches every cut or damaged file that parsing it again would, at
    // a fraction of the cost of a second parse of the whole workbook.
    QFile back(outputPath);
    const bool intact = back.open(QIODevice::ReadOnly) && back.readAll() == written;
    back.close();
    if (!intact) {
        QFile::remove(outputPath);
        throw XlsError(
            QStringLiteral("%1 に書き込めません (書き込んだファイルを読み戻せません)。").arg(outputPath));
    }
}

} // namespace CardSheetWorkbook
