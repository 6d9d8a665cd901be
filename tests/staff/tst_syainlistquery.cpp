/*
 * Checks the SQL text that SyainListQuery builds for an employee list, along with the trimming of
 * TextTrim and the byte counting of ByteLimitValidator. Four of the checks are table driven: Qt
 * Test calls the slot ending in _data first, then runs its partner once per row, which fetches the
 * columns by name. The expected SQL is compared character for character, so blanks count too. Each
 * slot builds its own objects, which leaves the slots free of any order among themselves.
 */
#include "bytelimitvalidator.h"
#include "syainlistquery.h"
#include "texttrim.h"

#include <QtTest>

class tst_SyainListQuery : public QObject
{
    Q_OBJECT

private slots:
    // The order matters as much as the texts, because a caption's position is the tab number that
    // condition() and setTab() take.
    void captions()
    {
        QCOMPARE(SyainListQuery::tabCaptions(),
                 (QStringList{QStringLiteral("全"), QStringLiteral("あ"), QStringLiteral("か"),
                              QStringLiteral("さ"), QStringLiteral("た"), QStringLiteral("な"),
                              QStringLiteral("は"), QStringLiteral("ま"), QStringLiteral("や"),
                              QStringLiteral("ら"), QStringLiteral("わ")}));
        // Ties the constant to the list: a caption added without raising TabCount, or the reverse,
        // fails here. With the eleven captions above, the valid tabs are 0 to 10.
        QCOMPARE(int(SyainListQuery::tabCaptions().size()), SyainListQuery::TabCount);
    }

    // Each row pairs a tab number with the kana its condition must name. The order inside the
    // string is the order of the LIKE terms, so voiced kana come after the plain ones of their
    // row.
    void conditions_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("kana");

        // An empty kana string stands for an empty condition: the first tab does not filter.
        QTest::newRow("全") << 0 << QString();
        QTest::newRow("あ") << 1 << QStringLiteral("あいうえお");
        QTest::newRow("か") << 2 << QStringLiteral("かきくけこがぎぐげご");
        QTest::newRow("さ") << 3 << QStringLiteral("さしすせそざじずぜぞ");
        QTest::newRow("た") << 4 << QStringLiteral("たちつてとだぢづでど");
        QTest::newRow("な") << 5 << QStringLiteral("なにぬねの");
        QTest::newRow("は") << 6 << QStringLiteral("はひふへほばびぶべぼぱぴぷぺぽ");
        QTest::newRow("ま") << 7 << QStringLiteral("まみむめも");
        QTest::newRow("や") << 8 << QStringLiteral("やゆよ");
        QTest::newRow("ら") << 9 << QStringLiteral("らりるれろ");
        QTest::newRow("わ") << 10 << QStringLiteral("わをん");
        // 11 is one past the last tab. Numbers outside the range must give an empty condition, as
        // tab 0 does, and not a half-built one.
        QTest::newRow("no tab") << 11 << QString();
        QTest::newRow("negative") << -1 << QString();
    }

    // Builds the expected text from the kana: one LIKE term per character, joined with OR and
    // bracketed. The brackets keep the OR terms together once statement() puts AND in front of
    // them.
    void conditions()
    {
        QFETCH(int, tab);
        QFETCH(QString, kana);
        QStringList terms;
        for (const QChar k : kana)
            terms << QStringLiteral("SYAIN_NAME_KANA LIKE '") + k + QStringLiteral("%'");
        // The blank after the closing bracket belongs to the condition. It is the one that
        // separates the bracket from ORDER BY in the full statement.
        const QString expected =
            kana.isEmpty() ? QString()
                           : QStringLiteral("(") + terms.join(QStringLiteral(" OR ")) + QStringLiteral(") ");
        QCOMPARE(SyainListQuery::condition(tab), expected);
    }

    // A literal counterpart to conditions(), which assembles its expected value in a loop. A
    // mistake in that loop could match the same mistake in the query, but not this text.
    void conditionOfAIsWrittenOut()
    {
        QCOMPARE(SyainListQuery::condition(1),
                 QStringLiteral("(SYAIN_NAME_KANA LIKE 'あ%' OR SYAIN_NAME_KANA LIKE 'い%' OR "
                                "SYAIN_NAME_KANA LIKE 'う%' OR SYAIN_NAME_KANA LIKE 'え%' OR "
                                "SYAIN_NAME_KANA LIKE 'お%') "));
    }

    void statements()
    {
        SyainListQuery query;
        // A new query is on tab 0, so no AND follows the base condition. The double blanks and the
        // blank before the asterisk are part of the expected text.
        QCOMPARE(query.statement(),
                 QStringLiteral("SELECT  T_SYAIN. * FROM  T_SYAIN WHERE  SYAIN_ID > 0 ORDER BY SYAIN_CD"));
        // SYAIN_ID > 0 is there with or without a tab, so the tab's condition can simply be joined
        // with AND.
        query.setTab(8);
        QCOMPARE(query.statement(),
                 QStringLiteral("SELECT  T_SYAIN. * FROM  T_SYAIN WHERE  SYAIN_ID > 0 AND "
                                "(SYAIN_NAME_KANA LIKE 'や%' OR SYAIN_NAME_KANA LIKE 'ゆ%' OR "
                                "SYAIN_NAME_KANA LIKE 'よ%') ORDER BY SYAIN_CD"));
        // An invalid number resets the query to tab 0; it does not stay on tab 8 from the step
        // before.
        query.setTab(99);
        QCOMPARE(query.tab(), 0);
    }

    // One alternation for every column: each accepted click takes the pending suffix and
    // flips it; a refused name neither sorts nor flips.
    void sortAlternation_data()
    {
        // The two lists run in parallel: entry i of clauses is the sort clause that click i must
        // produce, or an empty string where the click must be refused. suffixAfter is what the
        // next accepted click would take.
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QStringList>("clauses");
        QTest::addColumn<QString>("suffixAfter");

        QTest::newRow("none") << QStringList{} << QStringList{} << QString();
        QTest::newRow("name sorts by reading")
            << QStringList{QStringLiteral("SYAIN_NAME")} << QStringList{QStringLiteral("SYAIN_NAME_KANA")}
            << QStringLiteral(" DESC");
        // The suffix belongs to the query, not to a column. The name takes the empty suffix and
        // leaves DESC pending, so the first click on the code already sorts descending; the second
        // takes the empty one and leaves DESC pending again.
        QTest::newRow("name, code, code")
            << QStringList{QStringLiteral("SYAIN_NAME"), QStringLiteral("SYAIN_CD"),
                           QStringLiteral("SYAIN_CD")}
            << QStringList{QStringLiteral("SYAIN_NAME_KANA"), QStringLiteral("SYAIN_CD DESC"),
                           QStringLiteral("SYAIN_CD")}
            << QStringLiteral(" DESC");
        QTest::newRow("four columns")
            << QStringList{QStringLiteral("SYAIN_CD"), QStringLiteral("TAISYOKU_FLG"),
                           QStringLiteral("SYAIN_BIKOU"), QStringLiteral("SYAIN_NAME")}
            << QStringList{QStringLiteral("SYAIN_CD"), QStringLiteral("TAISYOKU_FLG DESC"),
                           QStringLiteral("SYAIN_BIKOU"), QStringLiteral("SYAIN_NAME_KANA DESC")}
            << QString();
        // Column names must match exactly: appended SQL, lower case, an added suffix and an empty
        // name are all refused. Two clicks are accepted, so the second takes DESC and the pending
        // suffix is empty at the end.
        QTest::newRow("hostile names in between")
            << QStringList{QStringLiteral("SYAIN_CD"),
                           QStringLiteral("SYAIN_CD; DELETE FROM T_SYAIN"),
                           QStringLiteral("syain_cd"),
                           QStringLiteral("SYAIN_CD DESC"),
                           QString(),
                           QStringLiteral("SYAIN_BIKOU")}
            << QStringList{QStringLiteral("SYAIN_CD"), {}, {}, {}, {}, QStringLiteral("SYAIN_BIKOU DESC")}
            << QString();
    }

    void sortAlternation()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, clauses);
        QFETCH(QString, suffixAfter);
        SyainListQuery query;
        QCOMPARE(query.sortClause(), QStringLiteral("SYAIN_CD"));
        // Holds the clause of the last accepted click, since a refused one must leave the sorting
        // as it was.
        QString last = query.sortClause();
        for (qsizetype i = 0; i < clicks.size(); ++i) {
            const bool accepted = query.sortByTitle(clicks.at(i));
            QCOMPARE(accepted, !clauses.at(i).isEmpty());
            if (accepted)
                last = clauses.at(i);
            QCOMPARE(query.sortClause(), last);
            // The clause must also close the whole statement, with nothing after it.
            QVERIFY(query.statement().endsWith(QStringLiteral(" ORDER BY ") + last));
        }
        QCOMPARE(query.descSuffix(), suffixAfter);
    }

    void trim_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trimmed");

        QTest::newRow("blanks") << QStringLiteral(" 12 ") << QStringLiteral("12");
        QTest::newRow("tabs and line breaks") << QStringLiteral("\t山田\r\n") << QStringLiteral("山田");
        // The literal is split because a hex escape takes in every hex digit that follows: written
        // in one piece, the A would become part of \x1f. U+007F is not trimmed, although it is a
        // control character.
        QTest::newRow("control characters") << QStringLiteral("\x01\x1f"
                                                              "A\x7f")
                                            << QStringLiteral("A\x7f");
        // QString::trimmed() would remove U+3000, so it cannot stand in for TextTrim::trim() here.
        QTest::newRow("ideographic space stays")
            << QStringLiteral("\u3000山田\u3000") << QStringLiteral("\u3000山田\u3000");
        QTest::newRow("inner blanks stay") << QStringLiteral(" 山田 太郎 ") << QStringLiteral("山田 太郎");
        QTest::newRow("only blanks") << QStringLiteral(" \t ") << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void trim()
    {
        QFETCH(QString, text);
        QFETCH(QString, trimmed);
        QCOMPARE(TextTrim::trim(text), trimmed);
    }

    void byteLimit_data()
    {
        // The after column holds the text as validate() leaves it, because the validator may
        // rewrite its input.
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<bool>("upper");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("acceptable");

        QTest::newRow("fits") << 10 << false << QStringLiteral("abc") << QStringLiteral("abc") << true;
        QTest::newRow("upper case") << 10 << true << QStringLiteral("a01b") << QStringLiteral("A01B") << true;
        QTest::newRow("full-width letters")
            << 10 << true << QStringLiteral("ａｂ") << QStringLiteral("ＡＢ") << true;
        QTest::newRow("ten single bytes")
            << 10 << false << QStringLiteral("0123456789") << QStringLiteral("0123456789") << true;
        // Eleven bytes against a limit of ten: the text is refused but not shortened. Together
        // with the row above, this shows that the limit itself is still allowed.
        QTest::newRow("eleven single bytes")
            << 10 << false << QStringLiteral("0123456789A") << QStringLiteral("0123456789A") << false;
        // Five kanji fill ten bytes only if each counts as two. In UTF-8 they would take three
        // each, 15 in all, and be refused. The next row adds one letter and reaches 5 * 2 + 1 =
        // 11.
        QTest::newRow("five kanji") << 10 << false << QStringLiteral("山田太郎次")
                                    << QStringLiteral("山田太郎次") << true;
        QTest::newRow("kanji overflow")
            << 10 << false << QStringLiteral("山田太郎次a") << QStringLiteral("山田太郎次a") << false;
        // A maximum of 0 switches the limit off.
        QTest::newRow("no limit") << 0 << false << QString(300, QLatin1Char('x'))
                                  << QString(300, QLatin1Char('x')) << true;
    }

    void byteLimit()
    {
        QFETCH(int, maxBytes);
        QFETCH(bool, upper);
        QFETCH(QString, input);
        QFETCH(QString, after);
        QFETCH(bool, acceptable);
        ByteLimitValidator validator;
        validator.setMaxBytes(maxBytes);
        validator.setUpperCase(upper);
        // validate() takes text and cursor position by reference, so both must be variables. The
        // cursor starts behind the last character, as after typing.
        int pos = int(input.size());
        const QValidator::State state = validator.validate(input, pos);
        // Only Acceptable is told apart from the rest; a refused text may come back as
        // Intermediate or Invalid.
        QCOMPARE(state == QValidator::Acceptable, acceptable);
        QCOMPARE(input, after);
    }
};

QTEST_APPLESS_MAIN(tst_SyainListQuery)
#include "tst_syainlistquery.moc"
