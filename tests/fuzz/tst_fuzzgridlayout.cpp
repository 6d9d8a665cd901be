/*
 * Writes a small set of columns out as JSON once, then damages that text in two ways: by swapping
 * JSON values, which keeps it well formed so that checks on single properties are reached, and by
 * changing raw bytes, which can break the syntax itself. Each damaged text goes through
 * GridLayoutFile::fromJson. A ClockLogError ends that iteration; columns that come back are
 * checked, saved, loaded again and compared field by field. The designed columns are both the
 * starting point and the list of known fields for keepKnown.
 */
#include "clocklogerror.h"
#include "fuzzrun.h"
#include "gridlayoutfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// The columns differ, so a value lost or swapped between them shows up in compare: widths are 40,
// 50, 60 and 70, the third column is hidden, and the alignment alternates.
QList<GridColumn> designedColumns()
{
    QList<GridColumn> columns;
    const QStringList fields = {QStringLiteral("CARD_DATE"), QStringLiteral("IN_TIME"),
                                QStringLiteral("OUT_TIME"), QStringLiteral("BIKOU")};
    for (int i = 0; i < fields.size(); ++i) {
        GridColumn c;
        c.fieldName = fields.at(i);
        c.title = QStringLiteral("列%1").arg(i);
        c.width = 40 + 10 * i;
        c.visible = i != 2;
        c.alignment = i % 2 ? Qt::AlignRight : Qt::AlignHCenter;
        QFont font;
        font.setFamilies({QStringLiteral("IPAPGothic")});
        font.setPixelSize(12);
        c.font = font;
        columns << c;
    }
    return columns;
}

// A JSON value of any kind, now and then a large or odd one.
QJsonValue anyValue(FuzzRun &run)
{
    switch (run.below(9)) {
    case 0:
        return QJsonValue();
    case 1:
        return run.chance(50);
    case 2:
        return run.below(200) - 50;
    case 3:
        // Both numbers lie outside the range of a 32-bit int; the second is one below its minimum.
        return run.chance(50) ? 1e300 : -2147483649.0;
    case 4:
        // Steps of a half from 0 to 9.5, so whole and fractional numbers both occur.
        return 0.5 * run.below(20);
    case 5:
        return QStringLiteral("center");
    case 6:
        // Hex digits keep the string plain ASCII, and zero bytes give an empty string.
        return QString::fromLatin1(run.bytes(run.below(6)).toHex());
    case 7:
        return QJsonArray{run.below(3), QStringLiteral("x")};
    default:
        return QJsonObject{{QStringLiteral("pixelSize"), run.below(100)}};
    }
}

// The layout with one property somewhere replaced, removed or added.
QByteArray editedLayout(FuzzRun &run, const QByteArray &valid)
{
    QJsonObject root = QJsonDocument::fromJson(valid).object();
    // A copy apart from root, so edits to the columns count only once the array is put back at the
    // end.
    QJsonArray columns = root.value(QStringLiteral("columns")).toArray();
    static const QStringList keys = {QStringLiteral("field"),          QStringLiteral("width"),
                                     QStringLiteral("visible"),        QStringLiteral("alignment"),
                                     QStringLiteral("font"),           QStringLiteral("title"),
                                     QStringLiteral("titleAlignment"), QStringLiteral("extra")};
    static const QStringList fontKeys = {QStringLiteral("families"), QStringLiteral("pixelSize"),
                                         QStringLiteral("bold"), QStringLiteral("italic")};
    for (int edits = 1 + run.below(3); edits > 0; --edits) {
        // Seven targets in ten, 3 to 9, change a property inside a column. A target that needs a
        // column does nothing once the array is empty.
        const int target = run.below(10);
        if (target == 0) {
            root.insert(run.chance(50) ? QStringLiteral("format") : QStringLiteral("version"), anyValue(run));
        } else if (target == 1 && !columns.isEmpty()) {
            columns.removeAt(run.below(int(columns.size())));
        } else if (target == 2) {
            columns.append(anyValue(run));
        } else if (!columns.isEmpty()) {
            const int at = run.below(int(columns.size()));
            // toObject gives an empty object for a value of another kind, so a stray value
            // appended by an earlier edit turns into a column object here.
            QJsonObject column = columns.at(at).toObject();
            if (run.chance(30)) {
                QJsonObject font = column.value(QStringLiteral("font")).toObject();
                const QString key = fontKeys.at(run.below(int(fontKeys.size())));
                // Half of the inserted values are wrapped in an array, so a property read as a
                // list also meets lists with odd elements.
                if (run.chance(20))
                    font.remove(key);
                else
                    font.insert(key, run.chance(50) ? anyValue(run) : QJsonValue(QJsonArray{anyValue(run)}));
                // font is a copy and has to be put back; a column whose font was missing or not an
                // object gets an object here.
                column.insert(QStringLiteral("font"), font);
            } else {
                const QString key = keys.at(run.below(int(keys.size())));
                if (run.chance(20))
                    column.remove(key);
                else
                    column.insert(key, anyValue(run));
            }
            columns.replace(at, column);
        }
    }
    root.insert(QStringLiteral("columns"), columns);
    return QJsonDocument(root).toJson(run.chance(50) ? QJsonDocument::Compact : QJsonDocument::Indented);
}

void compare(const QList<GridColumn> &a, const QList<GridColumn> &b)
{
    // Sizes come first, because a mismatch returns before at(i) could run past the end of b. That
    // return ends only this helper: the caller goes on, with the test marked as failed.
    QCOMPARE(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i) {
        QCOMPARE(a.at(i).fieldName, b.at(i).fieldName);
        QCOMPARE(a.at(i).title, b.at(i).title);
        QCOMPARE(a.at(i).width, b.at(i).width);
        QCOMPARE(a.at(i).visible, b.at(i).visible);
        QCOMPARE(a.at(i).alignment, b.at(i).alignment);
        QCOMPARE(a.at(i).titleAlignment, b.at(i).titleAlignment);
        QCOMPARE(a.at(i).font.families(), b.at(i).font.families());
        QCOMPARE(a.at(i).font.pixelSize(), b.at(i).font.pixelSize());
        QCOMPARE(a.at(i).font.bold(), b.at(i).font.bold());
        QCOMPARE(a.at(i).font.italic(), b.at(i).font.italic());
    }
}

} // namespace

// A grid layout file lies in a folder the user picks and may have been edited by hand or
// damaged: loading it either refuses it with a message or yields columns that save and load
// back unchanged.
class tst_FuzzGridLayout : public QObject
{
    Q_OBJECT

private slots:
    void damagedLayoutsAreRefusedOrReadWhole()
    {
        const QList<GridColumn> designed = designedColumns();
        const QByteArray valid = GridLayoutFile::toJson(designed);
        // The undamaged layout has to survive the trip before damaged ones say anything.
        compare(GridLayoutFile::fromJson(valid), designed);

        FuzzRun run(0x6D1D, 50000);
        int accepted = 0;
        int refused = 0;
        while (run.next()) {
            const QByteArray text =
                run.chance(50) ? editedLayout(run, valid) : run.mutate(valid, 1 + run.below(8));
            QList<GridColumn> loaded;
            try {
                loaded = GridLayoutFile::fromJson(text);
            } catch (const ClockLogError &error) {
                // Only ClockLogError counts as a refusal; an exception of another type is not
                // caught here.
                QVERIFY(!error.message().isEmpty());
                ++refused;
                continue;
            }
            ++accepted;
            for (const GridColumn &column : std::as_const(loaded)) {
                QVERIFY(!column.fieldName.isEmpty());
                QVERIFY(column.width >= 0);
            }
            // Compared with its own second reading and not with the designed columns, since an
            // edit may have changed a value to another valid one.
            compare(GridLayoutFile::fromJson(GridLayoutFile::toJson(loaded)), loaded);
            // Only the window's own fields survive, whatever the file names.
            for (const GridColumn &column : GridLayoutFile::keepKnown(loaded, designed))
                QVERIFY(std::any_of(designed.begin(), designed.end(),
                                    [&](const GridColumn &d) { return d.fieldName == column.fieldName; }));
        }
        // Both outcomes must occur, or the checks of one branch would have passed without running.
        QVERIFY(accepted > 0 && refused > 0);
        qInfo("%d layouts (seed %u): %d read, %d refused", run.iterations(), run.seed(), accepted, refused);
    }
};

// QFont needs a GUI application object, which QTEST_GUILESS_MAIN does not create.
QTEST_MAIN(tst_FuzzGridLayout)
#include "tst_fuzzgridlayout.moc"
