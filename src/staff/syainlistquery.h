#pragma once

#include <QString>
#include <QStringList>

// The statement of the employee list: every employee with a key above 0, narrowed to the
// readings that begin with one row of the syllabary, ordered by a column the user chose by
// clicking its title. Only fixed texts reach the statement: the conditions belong to the tab
// indexes, and a sort field is taken only when it is one of T_SYAIN's own columns.
class SyainListQuery final
{
public:
    static constexpr int TabCount = 11;

    SyainListQuery() = default;

    // Captions of the kana tabs, "全" first.
    static QStringList tabCaptions();
    // The condition of a tab with its trailing blank, empty for "全" and for an index that
    // is no tab.
    static QString condition(int tab);
    // The columns of T_SYAIN, the only texts ever put after ORDER BY.
    static const QStringList &knownColumns();

    int tab() const { return m_tab; }
    void setTab(int tab);

    // A title click on the column of this field: the field (the reading for the name)
    // followed by the pending suffix becomes the sort clause, and the suffix flips for the
    // next click on any column. A field that is not a column of T_SYAIN changes nothing and
    // gives false.
    bool sortByTitle(const QString &fieldName);

    QString sortClause() const;
    // " DESC" or empty: what the next title click appends.
    QString descSuffix() const { return m_nextDescending ? QStringLiteral(" DESC") : QString(); }

    QString statement() const;

private:
    int m_tab = 0;
    QString m_sortField = QStringLiteral("SYAIN_CD");
    bool m_descending = false;
    bool m_nextDescending = false;
};
