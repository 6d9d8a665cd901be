/*
 * Tests how the column layout of a grid is turned into JSON text, stored in a .grd file and read
 * back. Two helpers supply the input: column() builds a column in memory, and layoutWith() builds
 * JSON text that differs from a valid layout in one property. The tests first go through toJson()
 * and fromJson() without a disk, then through write() and read() in temporary folders. Reading
 * reports trouble by throwing ClockLogError, while write() reports it by returning false.
 * keepKnown() is tested apart from both, as the step that matches loaded columns with the designed
 * ones.
 */
#include "clocklogerror.h"
#include "gridlayoutfile.h"
#include "japanesefont.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The input mode is left at the default of GridColumn, so a test that depends on imeMode has to
// set it itself. The title is centred whatever alignment is passed for the cells.
GridColumn column(const QString &field, const QString &title, int width,
                  Qt::Alignment alignment = Qt::AlignLeft, bool visible = true)
{
    GridColumn c;
    c.fieldName = field;
    c.title = title;
    c.width = width;
    c.alignment = alignment;
    c.visible = visible;
    c.font = JapaneseFont::gothic(12);
    c.titleAlignment = Qt::AlignHCenter;
    return c;
}

// A valid layout with one column, as JSON text with one property replaced.
QByteArray layoutWith(const QString &key, const QJsonValue &value)
{
    // This base must stay a layout that fromJson() accepts. Otherwise the rows of
    // unreadableLayouts_data() would throw for a reason other than the one property they change.
    QJsonObject font{{QStringLiteral("families"), QJsonArray{QStringLiteral("IPAPGothic")}},
                     {QStringLiteral("pixelSize"), 12},
                     {QStringLiteral("bold"), false},
                     {QStringLiteral("italic"), false}};
    QJsonObject col{{QStringLiteral("field"), QStringLiteral("SYAIN_CD")},
                    {QStringLiteral("width"), 80},
                    {QStringLiteral("visible"), true},
                    {QStringLiteral("alignment"), QStringLiteral("center")},
                    {QStringLiteral("font"), font},
                    {QStringLiteral("title"), QStringLiteral("CodeNo")},
                    {QStringLiteral("titleAlignment"), QStringLiteral("center")}};
    // A key such as "font.bold" reaches into the nested font object: mid(5) cuts off "font." and
    // leaves "bold". The plain key "font" lacks the dot and goes to the other branch, which
    // replaces or removes the whole font.
    if (key.startsWith(QLatin1String("font."))) {
        // Undefined stands for a property that is absent from the text, which is not the same as
        // one present with the value null.
        if (value.isUndefined())
            font.remove(key.mid(5));
        else
            font.insert(key.mid(5), value);
        // col holds its own copy of the font object, so the changed one has to be put back to take
        // effect.
        col.insert(QStringLiteral("font"), font);
    } else if (!key.isEmpty()) {
        // An empty key skips both branches and gives the valid layout unchanged, whatever value is
        // passed.
        if (value.isUndefined())
            col.remove(key);
        else
            col.insert(key, value);
    }
    QJsonObject root{{QStringLiteral("format"), QStringLiteral("ClockLog grid layout")},
                     {QStringLiteral("version"), 1},
                     {QStringLiteral("columns"), QJsonArray{col}}};
    return QJsonDocument(root).toJson();
}

// A failed QCOMPARE is recorded and returns from this helper, not from the test that called it.
// imeMode is not compared.
void compareColumns(const QList<GridColumn> &actual, const QList<GridColumn> &expected)
{
    // Comes first so that the index below stays inside both lists.
    QCOMPARE(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        QCOMPARE(actual[i].fieldName, expected[i].fieldName);
        QCOMPARE(actual[i].title, expected[i].title);
        QCOMPARE(actual[i].width, expected[i].width);
        QCOMPARE(actual[i].visible, expected[i].visible);
        // Only the horizontal bits are compared, so a vertical flag on one side makes no
        // difference.
        QCOMPARE(actual[i].alignment & Qt::AlignHorizontal_Mask,
                 expected[i].alignment & Qt::AlignHorizontal_Mask);
        QCOMPARE(actual[i].titleAlignment & Qt::AlignHorizontal_Mask,
                 expected[i].titleAlignment & Qt::AlignHorizontal_Mask);
        QCOMPARE(actual[i].font.families(), expected[i].font.families());
        QCOMPARE(actual[i].font.pixelSize(), expected[i].font.pixelSize());
        QCOMPARE(actual[i].font.bold(), expected[i].font.bold());
        QCOMPARE(actual[i].font.italic(), expected[i].font.italic());
    }
}

} // namespace

class tst_GridLayoutFile : public QObject
{
    Q_OBJECT

private slots:
    void fileName()
    {
        QCOMPARE(GridLayoutFile::filePath(QStringLiteral("/home/u/grids"), QStringLiteral("F_clocklog")),
                 QStringLiteral("/home/u/grids/F_clocklog.grd"));
    }

    void roundTripKeepsEveryProperty()
    {
        // The columns differ from each other in every property that compareColumns() looks at, so
        // a value taken from the wrong column shows up. The second title holds a semicolon, and
        // the third column is hidden with width 0, which is a valid width.
        QList<GridColumn> columns{
            column(QStringLiteral("CARD_DATE"), QStringLiteral("日付"), 53, Qt::AlignHCenter),
            column(QStringLiteral("IN_TIME"), QStringLiteral("出勤;時刻"), 58, Qt::AlignRight),
            column(QStringLiteral("BIKOU"), QStringLiteral("備考"), 0, Qt::AlignLeft, false)};
        columns[1].font.setBold(true);
        columns[1].titleAlignment = Qt::AlignLeft;
        columns[2].font.setItalic(true);
        columns[2].font.setPixelSize(15);
        compareColumns(GridLayoutFile::fromJson(GridLayoutFile::toJson(columns)), columns);
    }

    void pointSizedFontsSurvive()
    {
        // A QFont has its size either in pixels or in points, and pixelSize() is -1 when points
        // were set. The layout must therefore record which of the two was used, and the half in
        // 10.5 must not be rounded away.
        GridColumn c = column(QStringLiteral("A"), QStringLiteral("a"), 10);
        c.font = QFont();
        c.font.setFamilies({QStringLiteral("IPAPGothic")});
        c.font.setPointSizeF(10.5);
        const QList<GridColumn> back = GridLayoutFile::fromJson(GridLayoutFile::toJson({c}));
        QCOMPARE(back.first().font.pointSizeF(), 10.5);
        QCOMPARE(back.first().font.pixelSize(), -1);
    }

    void theFileIsReadableText()
    {
        const QByteArray json =
            GridLayoutFile::toJson({column(QStringLiteral("SYAIN_CD"), QStringLiteral("CodeNo"), 80)});
        // The blank after the colon belongs to the expected text: JSON in compact form, with
        // "width":80, would fail here.
        QVERIFY(json.contains("\"field\": \"SYAIN_CD\""));
        QVERIFY(json.contains("\"width\": 80"));
        QVERIFY(json.contains("\"title\": \"CodeNo\""));
    }

    void validLayoutReads()
    {
        // Proves that the base text of layoutWith() is accepted, which the table of unreadable
        // layouts relies on. The word "center" must give AlignHCenter alone, as the whole
        // alignment is compared here without a mask.
        const QList<GridColumn> columns = GridLayoutFile::fromJson(layoutWith({}, {}));
        QCOMPARE(columns.size(), 1);
        QCOMPARE(columns.first().fieldName, QStringLiteral("SYAIN_CD"));
        QCOMPARE(columns.first().width, 80);
        QCOMPARE(columns.first().alignment, Qt::Alignment(Qt::AlignHCenter));
    }

    void unreadableLayouts_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("object RxDBGrid1: TRxDBGrid");
        QTest::newRow("array at the top") << QByteArray("[]");
        // The column list is empty in this row and the next, so the format name or the version
        // number is the only thing left to refuse.
        QTest::newRow("other format") << QByteArray(R"({"format":"x","version":1,"columns":[]})");
        QTest::newRow("other version")
            << QByteArray(R"({"format":"ClockLog grid layout","version":2,"columns":[]})");
        QTest::newRow("no columns") << QByteArray(R"({"format":"ClockLog grid layout","version":1})");
        QTest::newRow("column not an object")
            << QByteArray(R"({"format":"ClockLog grid layout","version":1,"columns":[3]})");
        // From here on each row changes or removes one property of the valid layout, so a missing
        // check in fromJson() shows as one failing row.
        QTest::newRow("no field") << layoutWith(QStringLiteral("field"), QJsonValue::Undefined);
        QTest::newRow("empty field") << layoutWith(QStringLiteral("field"), QString());
        QTest::newRow("width as text") << layoutWith(QStringLiteral("width"), QStringLiteral("80"));
        QTest::newRow("negative width") << layoutWith(QStringLiteral("width"), -5);
        // 1e12 is a whole number but lies above 2147483647, the largest 32-bit int, so converting
        // without a range check would lose the value. The next row has the opposite case, 12.5,
        // which is in range but not whole.
        QTest::newRow("width beyond int") << layoutWith(QStringLiteral("width"), 1e12);
        QTest::newRow("fractional width") << layoutWith(QStringLiteral("width"), 12.5);
        QTest::newRow("visible as text") << layoutWith(QStringLiteral("visible"), QStringLiteral("True"));
        QTest::newRow("unknown alignment")
            << layoutWith(QStringLiteral("alignment"), QStringLiteral("justify"));
        QTest::newRow("no title") << layoutWith(QStringLiteral("title"), QJsonValue::Undefined);
        QTest::newRow("no title alignment")
            << layoutWith(QStringLiteral("titleAlignment"), QJsonValue::Undefined);
        QTest::newRow("no font") << layoutWith(QStringLiteral("font"), QJsonValue::Undefined);
        QTest::newRow("font size zero") << layoutWith(QStringLiteral("font.pixelSize"), 0);
        QTest::newRow("font families not a list")
            << layoutWith(QStringLiteral("font.families"), QStringLiteral("x"));
        QTest::newRow("font without bold") << layoutWith(QStringLiteral("font.bold"), QJsonValue::Undefined);
    }

    void unreadableLayouts()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(ClockLogError, GridLayoutFile::fromJson(json));
    }

    void readErrorsNameTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("F_syain.grd"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{broken");
        // Closing flushes the text to disk before read() opens the same path.
        file.close();
        try {
            GridLayoutFile::read(path);
            // Reached only if read() returns. The exception is caught by hand because the checks
            // below need its message, which must begin with the fixed Japanese text and contain
            // the full path.
            QFAIL("a broken file was read");
        } catch (const ClockLogError &error) {
            QVERIFY(error.message().contains(path));
            QVERIFY(error.message().startsWith(QStringLiteral("グリッドの列設定ファイル")));
        }
        // A file that does not exist raises the same exception type as one with broken content.
        QVERIFY_THROWS_EXCEPTION(ClockLogError,
                                 GridLayoutFile::read(dir.filePath(QStringLiteral("missing.grd"))));
    }

    void keepKnownDropsUnknownFieldsOnly()
    {
        QList<GridColumn> designed{column(QStringLiteral("SYAIN_CD"), QStringLiteral("CodeNo"), 80),
                                   column(QStringLiteral("SYAIN_NAME"), QStringLiteral("氏名"), 120)};
        // Set on the designed column only, to show below which side the input mode is taken from.
        designed[1].imeMode = ImeMode::Open;
        const QList<GridColumn> loaded{
            column(QStringLiteral("SYAIN_NAME"), QStringLiteral("名前"), 99),
            column(QStringLiteral("SYAIN_ID; DELETE FROM T_SYAIN"), QStringLiteral("x"), 10),
            column(QStringLiteral("syain_cd"), QStringLiteral("lower case"), 10),
            column(QStringLiteral("SYAIN_CD"), QStringLiteral("CodeNo"), 70),
        };
        // Field names must match whole and in the same case, so "syain_cd" and the name with SQL
        // behind it are dropped. The rest keep the order, title and width of the loaded list:
        // SYAIN_NAME stays first with width 99, though it is second in the design. imeMode comes
        // from the designed column of the same name.
        const QList<GridColumn> kept = GridLayoutFile::keepKnown(loaded, designed);
        QCOMPARE(kept.size(), 2);
        QCOMPARE(kept[0].fieldName, QStringLiteral("SYAIN_NAME"));
        QCOMPARE(kept[0].title, QStringLiteral("名前"));
        QCOMPARE(kept[0].width, 99);
        QCOMPARE(kept[0].imeMode, ImeMode::Open);
        QCOMPARE(kept[1].fieldName, QStringLiteral("SYAIN_CD"));
        QCOMPARE(kept[1].width, 70);
        QCOMPARE(kept[1].imeMode, ImeMode::DontCare);
    }

    void writeCreatesOnlyTheLastFolderLevel()
    {
        QTemporaryDir dir;
        const QList<GridColumn> columns{column(QStringLiteral("SYAIN_CD"), QStringLiteral("CodeNo"), 80)};
        const QString folder = dir.filePath(QStringLiteral("grids"));
        // The folder "grids" does not exist yet, and write() creates it because its parent does.
        QVERIFY(GridLayoutFile::write(folder, QStringLiteral("F_syain"), columns));
        compareColumns(GridLayoutFile::read(folder + QStringLiteral("/F_syain.grd")), columns);

        const QString deep = dir.filePath(QStringLiteral("missing/grids"));
        // Two levels are missing here, so write() returns false and must not leave the upper one
        // behind. An empty folder name is refused in the same way.
        QVERIFY(!GridLayoutFile::write(deep, QStringLiteral("F_syain"), columns));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
        QVERIFY(!GridLayoutFile::write(QString(), QStringLiteral("F_syain"), columns));
    }

    void writeFailuresAreReportedNotThrown()
    {
        QTemporaryDir dir;
        // A folder where the file should go: nothing can replace it.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("F_syain.grd")));
        QVERIFY(!GridLayoutFile::write(dir.path(), QStringLiteral("F_syain"),
                                       {column(QStringLiteral("SYAIN_CD"), QStringLiteral("CodeNo"), 80)}));
        // The failed write must leave what was in the way untouched.
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("F_syain.grd"))).isDir());
    }

    void writeReplacesAnEarlierFile()
    {
        QTemporaryDir dir;
        QVERIFY(GridLayoutFile::write(dir.path(), QStringLiteral("F_syain"),
                                      {column(QStringLiteral("SYAIN_CD"), QStringLiteral("CodeNo"), 80)}));
        QVERIFY(GridLayoutFile::write(dir.path(), QStringLiteral("F_syain"),
                                      {column(QStringLiteral("SYAIN_NAME"), QStringLiteral("氏名"), 120)}));
        const QList<GridColumn> back = GridLayoutFile::read(dir.filePath(QStringLiteral("F_syain.grd")));
        // One column, not two: the second write replaces the earlier content and does not add to
        // it.
        QCOMPARE(back.size(), 1);
        QCOMPARE(back.first().fieldName, QStringLiteral("SYAIN_NAME"));
    }
};

// The columns carry fonts, which need a GUI application object, so the variant without a GUI will
// not do.
QTEST_MAIN(tst_GridLayoutFile)
#include "tst_gridlayoutfile.moc"
