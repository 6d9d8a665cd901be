/*
 * Composes the SQL statement of the employee list from a tab index and a sort column. setTab() and
 * sortByTitle() only change the state; the caller then has to fetch statement() and run it. An
 * index that is no tab falls back to 0 and an unknown column is refused, so the condition and the
 * sort clause are built from the constants here.
 */
#include "syainlistquery.h"

namespace {

// The kana each tab lists, hiragana only: a reading in katakana or beginning with a small
// kana falls under "全" alone.
const QStringList &tabKana(int tab)
{
    // The position in this list is the tab index and must stay in step with tabCaptions() and
    // TabCount: 0 is "全" without any kana, 1 the row of あ, 10 the row of わ. Voiced kana stand with
    // their row, so a reading that begins with が is listed under か.
    static const QList<QStringList> kana = {
        {},
        {QStringLiteral("あ"), QStringLiteral("い"), QStringLiteral("う"), QStringLiteral("え"),
         QStringLiteral("お")},
        {QStringLiteral("か"), QStringLiteral("き"), QStringLiteral("く"), QStringLiteral("け"),
         QStringLiteral("こ"), QStringLiteral("が"), QStringLiteral("ぎ"), QStringLiteral("ぐ"),
         QStringLiteral("げ"), QStringLiteral("ご")},
        {QStringLiteral("さ"), QStringLiteral("し"), QStringLiteral("す"), QStringLiteral("せ"),
         QStringLiteral("そ"), QStringLiteral("ざ"), QStringLiteral("じ"), QStringLiteral("ず"),
         QStringLiteral("ぜ"), QStringLiteral("ぞ")},
        {QStringLiteral("た"), QStringLiteral("ち"), QStringLiteral("つ"), QStringLiteral("て"),
         QStringLiteral("と"), QStringLiteral("だ"), QStringLiteral("ぢ"), QStringLiteral("づ"),
         QStringLiteral("で"), QStringLiteral("ど")},
        {QStringLiteral("な"), QStringLiteral("に"), QStringLiteral("ぬ"), QStringLiteral("ね"),
         QStringLiteral("の")},
        {QStringLiteral("は"), QStringLiteral("ひ"), QStringLiteral("ふ"), QStringLiteral("へ"),
         QStringLiteral("ほ"), QStringLiteral("ば"), QStringLiteral("び"), QStringLiteral("ぶ"),
         QStringLiteral("べ"), QStringLiteral("ぼ"), QStringLiteral("ぱ"), QStringLiteral("ぴ"),
         QStringLiteral("ぷ"), QStringLiteral("ぺ"), QStringLiteral("ぽ")},
        {QStringLiteral("ま"), QStringLiteral("み"), QStringLiteral("む"), QStringLiteral("め"),
         QStringLiteral("も")},
        {QStringLiteral("や"), QStringLiteral("ゆ"), QStringLiteral("よ")},
        {QStringLiteral("ら"), QStringLiteral("り"), QStringLiteral("る"), QStringLiteral("れ"),
         QStringLiteral("ろ")},
        {QStringLiteral("わ"), QStringLiteral("を"), QStringLiteral("ん")},
    };
    static const QStringList none;
    return tab >= 0 && tab < kana.size() ? kana.at(tab) : none;
}

} // namespace

QStringList SyainListQuery::tabCaptions()
{
    return {QStringLiteral("全"), QStringLiteral("あ"), QStringLiteral("か"), QStringLiteral("さ"),
            QStringLiteral("た"), QStringLiteral("な"), QStringLiteral("は"), QStringLiteral("ま"),
            QStringLiteral("や"), QStringLiteral("ら"), QStringLiteral("わ")};
}

QString SyainListQuery::condition(int tab)
{
    const QStringList &kana = tabKana(tab);
    if (kana.isEmpty())
        return {};
    QStringList terms;
    for (const QString &k : kana)
        terms << QStringLiteral("SYAIN_NAME_KANA LIKE '") + k + QStringLiteral("%'");
    // Tab 8 gives three LIKE terms, for や, ゆ and よ, joined by OR. The brackets hold them together
    // behind the AND in statement(); without them the key condition would bind to the first term
    // alone.
    return QStringLiteral("(") + terms.join(QStringLiteral(" OR ")) + QStringLiteral(") ");
}

const QStringList &SyainListQuery::knownColumns()
{
    static const QStringList columns = {QStringLiteral("SYAIN_ID"),    QStringLiteral("SYAIN_CD"),
                                        QStringLiteral("SYAIN_NAME"),  QStringLiteral("SYAIN_NAME_KANA"),
                                        QStringLiteral("SHITEN_ID"),   QStringLiteral("SYAIN_BIKOU"),
                                        QStringLiteral("TAISYOKU_FLG")};
    return columns;
}

void SyainListQuery::setTab(int tab)
{
    m_tab = tab >= 0 && tab < TabCount ? tab : 0;
}

bool SyainListQuery::sortByTitle(const QString &fieldName)
{
    // Compared exactly: the name is put into the statement as the list holds it, never as
    // it came.
    const qsizetype known = knownColumns().indexOf(fieldName);
    if (known < 0)
        return false;
    const QString &column = knownColumns().at(known);
    m_sortField = column == QStringLiteral("SYAIN_NAME") ? QStringLiteral("SYAIN_NAME_KANA") : column;
    // The direction is one switch for all columns, not one for each: from the start, a click on
    // SYAIN_CD sorts by "SYAIN_CD", a following click on SYAIN_NAME by "SYAIN_NAME_KANA DESC", and
    // a third click on either ascends again.
    m_descending = m_nextDescending;
    m_nextDescending = !m_nextDescending;
    return true;
}

QString SyainListQuery::sortClause() const
{
    return m_descending ? m_sortField + QStringLiteral(" DESC") : m_sortField;
}

QString SyainListQuery::statement() const
{
    QString sql = QStringLiteral("SELECT  T_SYAIN. * FROM  T_SYAIN WHERE  SYAIN_ID > 0 ");
    // "全" adds no condition. For the other tabs the trailing blank of condition() is what
    // separates the bracket from ORDER BY.
    if (m_tab > 0)
        sql += QStringLiteral("AND ") + condition(m_tab);
    sql += QStringLiteral("ORDER BY ") + sortClause();
    return sql;
}
