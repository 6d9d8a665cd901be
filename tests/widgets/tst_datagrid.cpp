/*
 * Checks the data grid against a real employee record set: selection, title clicks, saved column
 * layouts, fitting one column to the grid's width, and painting. The database and its modules are
 * made once and shared by the tests, while init() puts back the settings copies, the layout folder
 * and the cursor. A test then builds its own grid, acts on it, and compares either the column list
 * or pixels grabbed from the viewport. Fits and scrolling are finished by the event loop, so their
 * results are awaited with the QTRY macros.
 */
#include "clocklogerror.h"
#include "colours.h"
#include "datagrid.h"
#include "datagridheader.h"
#include "gridcolwidthcontrol.h"
#include "gridlayoutfile.h"
#include "japanesefont.h"
#include "recordset.h"
#include "recordsetmodel.h"
#include "settingsstore.h"
#include "testdatabase.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>
#include <stdexcept>

namespace {

// The window name gives the layout file its name: F_syain becomes F_syain.grd in the grid folder.
const QString kWindow = QStringLiteral("F_syain");

// Font and title alignment are the same for all columns made here, so two layouts differ only in
// what the caller passes or a test changes afterwards.
GridColumn column(const QString &field, const QString &title, int width, Qt::Alignment alignment,
                  ImeMode mode = ImeMode::DontCare)
{
    GridColumn c;
    c.fieldName = field;
    c.title = title;
    c.width = width;
    c.alignment = alignment;
    c.font = JapaneseFont::gothic(12);
    c.titleAlignment = Qt::AlignHCenter;
    c.imeMode = mode;
    return c;
}

// The employee list's columns.
QList<GridColumn> designed()
{
    // Many tests count on these positions and widths. SYAIN_BIKOU is index 3, the other three take
    // 80 + 120 + 40 = 240 pixels, and the whole row is 540 wide; changing a width here changes the
    // sums in the fitting tests too.
    return {
        column(QStringLiteral("SYAIN_CD"), QStringLiteral("CodeNo"), 80, Qt::AlignHCenter, ImeMode::Close),
        column(QStringLiteral("SYAIN_NAME"), QStringLiteral("氏名"), 120, Qt::AlignLeft, ImeMode::Open),
        column(QStringLiteral("TAISYOKU_FLG"), QStringLiteral("退職"), 40, Qt::AlignHCenter),
        column(QStringLiteral("SYAIN_BIKOU"), QStringLiteral("備考"), 300, Qt::AlignLeft)};
}

QStringList fieldsOf(const QList<GridColumn> &columns)
{
    QStringList fields;
    for (const GridColumn &c : columns)
        fields << c.fieldName;
    return fields;
}

// Compares what a layout file has to bring back. A failed QCOMPARE leaves only this helper, so the
// calling test runs on, though it is already marked as failed.
void compareLayouts(const QList<GridColumn> &actual, const QList<GridColumn> &expected)
{
    // This comes first because it returns on a mismatch: the loop below then indexes two lists of
    // the same length.
    QCOMPARE(fieldsOf(actual), fieldsOf(expected));
    for (qsizetype i = 0; i < actual.size(); ++i) {
        QCOMPARE(actual[i].width, expected[i].width);
        QCOMPARE(actual[i].visible, expected[i].visible);
        QCOMPARE(actual[i].title, expected[i].title);
        // Only the horizontal flags are compared, so a difference in the vertical ones does not
        // count.
        QCOMPARE(actual[i].alignment & Qt::AlignHorizontal_Mask,
                 expected[i].alignment & Qt::AlignHorizontal_Mask);
        QCOMPARE(actual[i].titleAlignment & Qt::AlignHorizontal_Mask,
                 expected[i].titleAlignment & Qt::AlignHorizontal_Mask);
        QCOMPARE(actual[i].font.pixelSize(), expected[i].font.pixelSize());
        QCOMPARE(actual[i].font.bold(), expected[i].font.bold());
    }
}

// A grid over the employee record set, its model watched by the model tester.
struct GridFixture
{
    GridFixture(RecordSet &set, const SettingsCopies &copies) : model(set), grid(copies)
    {
        grid.setDesignedColumns(designed());
        grid.setRecordSetModel(&model);
    }

    // The order of these members matters. The tester takes the address of the model, and the grid,
    // declared last, is destroyed before the model it shows.
    RecordSetModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
    DataGrid grid;
};

// The width depends on the running style, so expected column widths are worked out from it instead
// of from a fixed number.
int scrollBarExtent()
{
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// The cell proper of a grid cell in viewport coordinates: the section without the pixel
// column and row of its grid lines.
QRect cellRect(const DataGrid &grid, int row, int logicalColumn)
{
    return grid.visualRect(grid.model()->index(row, logicalColumn)).adjusted(0, 0, -1, -1);
}

// Looks for one matching pixel instead of testing a fixed point, because where the strokes of a
// character fall depends on the font. QRect's right() and bottom() still belong to the rectangle,
// hence the <= in both loops.
bool hasPixel(const QImage &image, const QRect &area, const std::function<bool(const QColor &)> &match)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (match(image.pixelColor(x, y)))
                return true;
        }
    }
    return false;
}

// Measures how far red stands above the other channels. Pure red gives 255 for both differences,
// while black, grey and white give 0, so ordinary text and a plain background never match.
bool isReddish(const QColor &c)
{
    return c.red() - c.green() > 100 && c.red() - c.blue() > 100;
}

bool isDark(const QColor &c)
{
    return c.red() < 110 && c.green() < 110 && c.blue() < 110;
}

// Fits the yellow caption on the dark blue title used in captionTextAndTwoLines(). The background
// (0, 64, 128) fails on red, and so does an even blend of the two, about (127, 159, 64): only
// pixels well inside a stroke count.
bool isYellowish(const QColor &c)
{
    return c.red() > 140 && c.green() > 140 && c.blue() < 110;
}

} // namespace

class tst_DataGrid : public QObject
{
    Q_OBJECT

private:
    // All grids of this class work on this one record set, so its cursor and its open state carry
    // over from test to test until init() resets them. It is usable only after initTestCase() has
    // made the modules.
    RecordSet &employees() { return m_modules->DM_db_m.CDS_Q_SYAIN; }
    QString gridFolder() const { return m_dir.filePath(QStringLiteral("grids")); }

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<DataModules> m_modules;
    QTemporaryDir m_dir;
    SettingsCopies m_copies;

private slots:
    void initTestCase()
    {
        TestDatabase::initEnvironment();
        m_db = std::make_unique<TestDatabase>();
        // The painting tests rely on this data: the second employee alone is retired, so row 1 is
        // the only one with text to colour in TAISYOKU_FLG, and nobody gets a remark, so the last
        // column shows bare background.
        m_db->addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田 太郎"), QStringLiteral("やまだ"));
        m_db->addEmployee(2, QStringLiteral("0002"), QStringLiteral("佐藤 花子"), QStringLiteral("さとう"),
                          true);
        m_db->addEmployee(3, QStringLiteral("0003"), QStringLiteral("鈴木 一郎"), QStringLiteral("すずき"));
        m_db->addEmployee(4, QStringLiteral("0004"), QStringLiteral("高橋 次郎"), QStringLiteral("たかはし"));
        m_db->addEmployee(5, QStringLiteral("0005"), QStringLiteral("田中 三郎"), QStringLiteral("たなか"));
        m_modules = m_db->open();
    }

    // Qt Test calls this before each test function and again before each data row, so a row never
    // sees the files or colours of the one before.
    void init()
    {
        // Some tests overwrite colours in m_copies; reading the copies again undoes that.
        m_copies = SettingsStore(m_dir.filePath(QStringLiteral("CLOCKLOG.conf"))).readCopies();
        m_copies.GRIDPass = gridFolder();
        // Also clears a folder that a test has put in the layout file's place. The grid folder is
        // therefore missing when a test begins, and a successful save has to create it.
        QDir(gridFolder()).removeRecursively();
        // selectionFollowsTheRecordSetBothWays() closes the set for a while, and a failure at that
        // point would leave it closed for the tests after it.
        if (!employees().isOpen())
            employees().open();
        employees().first();
    }

    void cleanupTestCase()
    {
        // The modules hold the open connections, so they go before the database object, whose
        // temporary folder is removed with it.
        m_modules.reset();
        m_db.reset();
    }

    void gridSettings()
    {
        GridFixture f(employees(), m_copies);
        QCOMPARE(f.grid.selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(f.grid.selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(f.grid.editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(f.grid.horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
        QVERIFY(f.grid.horizontalHeader()->sectionsClickable());
        QVERIFY(!f.grid.horizontalHeader()->highlightSections());
        // Before the grid is shown only the hint can be relied on. The header gets its real height
        // when the view is laid out, which is why height() is compared at the end, once the window
        // is exposed.
        QCOMPARE(f.grid.horizontalHeader()->sizeHint().height(), 18);
        QCOMPARE(f.model.columns(), fieldsOf(designed()));
        QCOMPARE(f.model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("氏名"));
        QCOMPARE(f.grid.horizontalHeader()->sectionSize(3), 300);
        f.grid.resize(700, 200);
        f.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
        QCOMPARE(f.grid.horizontalHeader()->height(), 18);
    }

    // Follows the current row from the grid to the record set, then back again, and then through
    // closing and reopening the set.
    void selectionFollowsTheRecordSetBothWays()
    {
        GridFixture f(employees(), m_copies);
        QCOMPARE(f.grid.currentIndex().row(), 0);
        f.grid.setCurrentIndex(f.model.index(3, 1));
        QCOMPARE(employees().currentRow(), 3);
        QVERIFY(employees().moveTo(1));
        QCOMPARE(f.grid.currentIndex().row(), 1);
        // moveTo() changes the row only. The column chosen above, index 1, stays current, and with
        // it the input mode designed for SYAIN_NAME.
        QCOMPARE(f.grid.currentFieldName(), QStringLiteral("SYAIN_NAME"));
        QCOMPARE(GetImeMode(&f.grid), ImeMode::Open);
        employees().close();
        QVERIFY(!f.grid.currentIndex().isValid());
        employees().open();
        employees().last();
        // With the five employees this is row 4; the grid has to pick up the cursor of the
        // reopened set without being told.
        QCOMPARE(f.grid.currentIndex().row(), employees().recordCount() - 1);
    }

    // At 200 pixels the last row is in view. The grid then shrinks to its header and about two
    // rows, which would leave the current row below the edge if nothing scrolled. The check is
    // repeated because the scrolling may come from the event loop.
    void resizingKeepsTheCurrentRowInSight()
    {
        GridFixture f(employees(), m_copies);
        f.grid.resize(700, 200);
        f.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
        employees().last();
        const QModelIndex current = f.grid.currentIndex();
        QVERIFY(f.grid.viewport()->rect().contains(f.grid.visualRect(current)));
        // Smaller than the rows above the current one: the view must scroll to keep it whole.
        f.grid.resize(700, f.grid.horizontalHeader()->height() + 2 * f.grid.rowHeight(0) + 8);
        QTRY_VERIFY(f.grid.viewport()->rect().contains(f.grid.visualRect(current)));
    }

    void titleClicksNameTheField()
    {
        GridFixture f(employees(), m_copies);
        f.grid.resize(700, 200);
        f.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
        QHeaderView *header = f.grid.horizontalHeader();
        // Puts the remark column first on screen, so visual and logical positions differ. A grid
        // that took the field from the visual position would name the wrong one.
        header->moveSection(3, 0);
        QSignalSpy clicked(&f.grid, &DataGrid::titleClicked);
        // The position is asked for by logical index, so the click lands on SYAIN_BIKOU wherever
        // it was moved. Five pixels in keeps away from the section border, where a press would
        // begin a resize; 9 is half of the 18-pixel header.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(3) + 5, 9));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(1) + 5, 9));
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(clicked.at(0).at(1).toString(), QStringLiteral("SYAIN_BIKOU"));
        QCOMPARE(clicked.at(1).at(1).toString(), QStringLiteral("SYAIN_NAME"));
    }

    // Takes a changed layout through the file and into a second grid. The first grid is gone
    // before the second is made, so whatever the second shows beyond the design was read from the
    // file.
    void layoutIsSavedReloadedAndRestored()
    {
        QList<GridColumn> saved;
        {
            GridFixture f(employees(), m_copies);
            QHeaderView *header = f.grid.horizontalHeader();
            // What a user does with the mouse: narrow, widen, move and (here by code) hide.
            header->resizeSection(0, 33);
            header->resizeSection(1, 150);
            header->moveSection(3, 0);
            f.grid.setColumnVisibleAt(3, false); // TAISYOKU_FLG, now fourth
            // columns() lists the columns as they stand on screen, not in designed order: after
            // the move the remark column is first and the others have shifted by one, so index 1
            // is SYAIN_CD with its 33 pixels.
            saved = f.grid.columns();
            QCOMPARE(fieldsOf(saved),
                     (QStringList{QStringLiteral("SYAIN_BIKOU"), QStringLiteral("SYAIN_CD"),
                                  QStringLiteral("SYAIN_NAME"), QStringLiteral("TAISYOKU_FLG")}));
            QCOMPARE(saved[1].width, 33);
            QCOMPARE(saved[2].width, 150);
            // Qt gives the size of a hidden section as 0. The 40 here shows that columns() reports
            // the width the column had before it was hidden.
            QCOMPARE(saved[3].width, 40);
            QVERIFY(!saved[3].visible);
            QVERIFY(f.grid.saveLayout(gridFolder(), kWindow, QStringLiteral("True")));
        }
        QVERIFY(QFileInfo::exists(gridFolder() + QStringLiteral("/F_syain.grd")));

        GridFixture again(employees(), m_copies);
        // The new grid starts from the design, which makes the match after loadLayout() the work
        // of the file.
        compareLayouts(again.grid.columns(), designed());
        QVERIFY(again.grid.loadLayout(gridFolder(), kWindow));
        compareLayouts(again.grid.columns(), saved);
        // Loading makes the saved screen order the logical order of model and header. Section 1 is
        // now SYAIN_CD, and visualIndex(0) is 0 because no section has been moved since.
        QCOMPARE(again.model.columns(), fieldsOf(saved));
        QHeaderView *header = again.grid.horizontalHeader();
        QCOMPARE(header->sectionSize(1), 33);
        QCOMPARE(header->sectionSize(2), 150);
        QVERIFY(header->isSectionHidden(3));
        QCOMPARE(header->visualIndex(0), 0);
        // The designed columns still decide the input mode of a loaded column.
        QCOMPARE(again.grid.logicalColumn(2).imeMode, ImeMode::Open);

        // Showing the hidden column again gives it back its width.
        again.grid.setColumnVisibleAt(3, true);
        QCOMPARE(header->sectionSize(3), 40);
    }

    void savingFollowsGridSave_data()
    {
        QTest::addColumn<QString>("gridSave");
        QTest::addColumn<bool>("written");
        QTest::newRow("True") << QStringLiteral("True") << true;
        // The setting is compared as exact text: only "True" switches saving on, while "true" in
        // small letters counts as off, just like an empty value.
        QTest::newRow("true") << QStringLiteral("true") << false;
        QTest::newRow("False") << QStringLiteral("False") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void savingFollowsGridSave()
    {
        QFETCH(QString, gridSave);
        QFETCH(bool, written);
        GridFixture f(employees(), m_copies);
        QCOMPARE(f.grid.saveLayout(gridFolder(), kWindow, gridSave), written);
        QCOMPARE(QFileInfo::exists(gridFolder() + QStringLiteral("/F_syain.grd")), written);
    }

    // Saves width 44, changes it to 55 and saves again with the setting off. Reading 44 back shows
    // that the refused save neither rewrote nor removed the file.
    void anEarlierFileStaysWhenSavingIsOff()
    {
        GridFixture f(employees(), m_copies);
        f.grid.resizeColumnAt(0, 44);
        QVERIFY(f.grid.saveLayout(gridFolder(), kWindow, QStringLiteral("True")));
        f.grid.resizeColumnAt(0, 55);
        QVERIFY(!f.grid.saveLayout(gridFolder(), kWindow, QStringLiteral("False")));
        GridFixture again(employees(), m_copies);
        QVERIFY(again.grid.loadLayout(gridFolder(), kWindow));
        QCOMPARE(again.grid.columns().first().width, 44);
    }

    void savingFailuresAreSilent()
    {
        GridFixture f(employees(), m_copies);
        // Several levels of this path are missing. The save has to fail without making even the
        // first of them, unlike the grid folder itself, which is created because its parent
        // exists.
        const QString deep = m_dir.filePath(QStringLiteral("no/such/parent"));
        QVERIFY(!f.grid.saveLayout(deep, kWindow, QStringLiteral("True")));
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("no"))));
        // A folder with the layout file's name makes writing impossible even though the path
        // exists; the answer is again false, not an exception.
        QVERIFY(QDir().mkpath(gridFolder() + QStringLiteral("/F_syain.grd")));
        QVERIFY(!f.grid.saveLayout(gridFolder(), kWindow, QStringLiteral("True")));
    }

    // A missing file is an ordinary case: loadLayout() returns false and the design stays. An
    // empty folder name ends the same way.
    void noFileMeansNothingLoaded()
    {
        GridFixture f(employees(), m_copies);
        QVERIFY(!f.grid.hasLayoutFile(gridFolder(), kWindow));
        QVERIFY(!f.grid.loadLayout(gridFolder(), kWindow));
        QVERIFY(!f.grid.loadLayout(QString(), kWindow));
        compareLayouts(f.grid.columns(), designed());
    }

    // One foreign column stands between known ones and one at the end, so dropping them must not
    // disturb the order or widths of the rest. Width 66 on the first column shows that the file
    // was really applied.
    void unknownFieldsAreDropped()
    {
        QList<GridColumn> file = designed();
        file[0].width = 66;
        file.insert(1, column(QStringLiteral("SYAIN_ID FROM T_SYAIN; DROP TABLE T_CLOCKLOG; --"),
                              QStringLiteral("x"), 50, Qt::AlignLeft));
        file.append(column(QStringLiteral("PASSWORD"), QStringLiteral("y"), 50, Qt::AlignLeft));
        writeFile(gridFolder() + QStringLiteral("/F_syain.grd"), GridLayoutFile::toJson(file));

        GridFixture f(employees(), m_copies);
        // Kept for comparison after the load: field names from a file must not find their way into
        // the record set's statement or change its rows.
        const QString statement = employees().commandText();
        const int rows = employees().recordCount();
        QVERIFY(f.grid.loadLayout(gridFolder(), kWindow));
        QCOMPARE(f.model.columns(), fieldsOf(designed()));
        QList<GridColumn> expected = designed();
        expected[0].width = 66;
        compareLayouts(f.grid.columns(), expected);
        QCOMPARE(employees().commandText(), statement);
        QCOMPARE(employees().recordCount(), rows);
        QCOMPARE(f.model.data(f.model.index(0, 0)).toString(), QStringLiteral("0001"));
    }

    // The file itself is well formed, so nothing is thrown. With no known field left there is
    // nothing to apply, and the result is the same false as for a missing file.
    void aFileOfUnknownFieldsOnlyKeepsTheDesign()
    {
        writeFile(
            gridFolder() + QStringLiteral("/F_syain.grd"),
            GridLayoutFile::toJson({column(QStringLiteral("NOPE"), QStringLiteral("x"), 50, Qt::AlignLeft)}));
        GridFixture f(employees(), m_copies);
        QVERIFY(!f.grid.loadLayout(gridFolder(), kWindow));
        compareLayouts(f.grid.columns(), designed());
    }

    void unreadableFileThrowsAndKeepsTheColumns_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("asFolder");
        QTest::newRow("not a layout")
            << QByteArray("object RxDBGrid1: TRxDBGrid\n  Columns = <>\nend") << false;
        // The first 100 bytes end in the middle of the text, so it no longer parses.
        QTest::newRow("cut short") << GridLayoutFile::toJson(designed()).left(100) << false;
        // The replacement depends on how toJson() spaces its output. If that changed, the text
        // would stay a valid layout, nothing would be thrown, and this row would fail.
        QTest::newRow("width as text")
            << GridLayoutFile::toJson(designed()).replace("\"width\": 80", "\"width\": \"80\"") << false;
        QTest::newRow("a folder") << QByteArray() << true;
    }

    // Unlike a missing file, one that exists but cannot be used raises ClockLogError. Grid and
    // model are both checked afterwards, so a half-applied layout would show.
    void unreadableFileThrowsAndKeepsTheColumns()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, asFolder);
        const QString path = gridFolder() + QStringLiteral("/F_syain.grd");
        if (asFolder)
            QVERIFY(QDir().mkpath(path));
        else
            writeFile(path, content);
        GridFixture f(employees(), m_copies);
        QVERIFY_THROWS_EXCEPTION(ClockLogError, f.grid.loadLayout(gridFolder(), kWindow));
        compareLayouts(f.grid.columns(), designed());
        QCOMPARE(f.model.columns(), fieldsOf(designed()));
    }

    void fitting_data()
    {
        const int s = scrollBarExtent();
        // Other visible columns with gap 1: (80 + 1) + (120 + 1) + (40 + 1) = 243.
        QTest::addColumn<int>("gridWidth");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("gap");
        QTest::addColumn<QString>("hidden");
        QTest::addColumn<int>("expected");
        // The expected width is what remains after the scroll bar, the other columns and the
        // field's own gap, but at most the designed 300. For a 500-pixel grid that is 500 - s -
        // 243 - 1 = 256 - s.
        QTest::newRow("wide: designed width kept") << 1000 << "SYAIN_BIKOU" << 1 << QString() << 300;
        QTest::newRow("narrow: narrowed") << 500 << "SYAIN_BIKOU" << 1 << QString() << 500 - s - 243 - 1;
        QTest::newRow("room for exactly the width")
            << 300 + s + 244 << "SYAIN_BIKOU" << 1 << QString() << 300;
        QTest::newRow("one pixel short") << 299 + s + 244 << "SYAIN_BIKOU" << 1 << QString() << 299;
        QTest::newRow("one pixel left") << 1 + s + 244 << "SYAIN_BIKOU" << 1 << QString() << 1;
        // Here s + 244 leaves exactly 0 pixels, and the 100 of the next row a negative number. In
        // both cases the column keeps its 300 instead of shrinking to nothing.
        QTest::newRow("no room: unchanged") << s + 244 << "SYAIN_BIKOU" << 1 << QString() << 300;
        QTest::newRow("less than no room") << 100 << "SYAIN_BIKOU" << 1 << QString() << 300;
        // Without TAISYOKU_FLG the other columns take 243 - 41 = 202 pixels, and the freed 41 go
        // to the remark column.
        QTest::newRow("hidden column not counted")
            << 500 << "SYAIN_BIKOU" << 1 << "TAISYOKU_FLG" << 500 - s - 202 - 1;
        // The gap is added to each column: 83 + 123 + 43 = 249 for the others and 3 more for the
        // field itself, which leaves 248 - s.
        QTest::newRow("larger gap") << 500 << "SYAIN_BIKOU" << 3 << QString() << 500 - s - 249 - 3;
        QTest::newRow("field names are case-sensitive") << 500 << "syain_bikou" << 1 << QString() << 300;
        QTest::newRow("unknown field") << 500 << "NOPE" << 1 << QString() << 300;
    }

    // The grid is never shown here: resize() alone sets the width that GRID_COLWIDTH_CONTROL works
    // from. The three columns beside the target must keep their widths whatever the outcome.
    void fitting()
    {
        QFETCH(int, gridWidth);
        QFETCH(QString, field);
        QFETCH(int, gap);
        QFETCH(QString, hidden);
        QFETCH(int, expected);
        GridFixture f(employees(), m_copies);
        if (!hidden.isEmpty())
            f.grid.setColumnVisibleAt(int(fieldsOf(designed()).indexOf(hidden)), false);
        f.grid.resize(gridWidth, 150);
        GRID_COLWIDTH_CONTROL(f.grid, field, gap);
        const QList<GridColumn> after = f.grid.columns();
        QCOMPARE(after[3].width, expected);
        QCOMPARE(f.grid.horizontalHeader()->sectionSize(3), expected);
        QCOMPARE(after[0].width, 80);
        QCOMPARE(after[1].width, 120);
        QCOMPARE(after[2].width, 40);
    }

    void fittingTakesTheLastMatchingColumn()
    {
        GridFixture f(employees(), m_copies);
        QList<GridColumn> columns = designed();
        // Puts a second SYAIN_BIKOU at the front, so the one of the design moves to index 4 and is
        // the last match.
        columns.insert(0, column(QStringLiteral("SYAIN_BIKOU"), QStringLiteral("備考"), 200, Qt::AlignLeft));
        f.grid.setColumns(columns);
        f.grid.resize(500, 150);
        GRID_COLWIDTH_CONTROL(f.grid, QStringLiteral("SYAIN_BIKOU"), 1);
        // The earlier match is neither the target nor counted among the others.
        QCOMPARE(f.grid.columns()[0].width, 200);
        QCOMPARE(f.grid.columns()[4].width, 500 - scrollBarExtent() - 243 - 1);
    }

    void fittedGridNeedsNoHorizontalScrollBar()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        GridFixture f(employees(), m_copies);
        layout->addWidget(&f.grid);
        window.resize(480, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The columns need 540 pixels and the window has 480, so there is something to scroll
        // before the fit. Without this check the final 0 would prove little.
        QVERIFY(f.grid.horizontalScrollBar()->maximum() > 0);
        f.grid.fitWhenShown(gridFolder(), kWindow, QStringLiteral("SYAIN_BIKOU"));
        // fitWhenShown() only marks the fit as due; the event loop carries it out, and fitDue()
        // turns false when that is over.
        QTRY_VERIFY(!f.grid.fitDue());
        QVERIFY(f.grid.columns()[3].width < 300);
        QTRY_COMPARE(f.grid.horizontalScrollBar()->maximum(), 0);
        // A window deletes its child widgets, but this grid is a member of the fixture, so it is
        // taken out of the window before the test ends.
        layout->removeWidget(&f.grid);
        f.grid.setParent(nullptr);
    }

    void noFittingWhenALayoutFileExists()
    {
        {
            GridFixture f(employees(), m_copies);
            QVERIFY(f.grid.saveLayout(gridFolder(), kWindow, QStringLiteral("True")));
        }
        GridFixture f(employees(), m_copies);
        QVERIFY(f.grid.loadLayout(gridFolder(), kWindow));
        // Narrow enough for a fit to show: with an ordinary scroll bar it would leave only 300 - s
        // - 244 = 56 - s pixels. An unchanged 300 means that the width from the file was
        // respected.
        f.grid.resize(300, 150);
        f.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
        f.grid.fitWhenShown(gridFolder(), kWindow, QStringLiteral("SYAIN_BIKOU"));
        QTRY_VERIFY(!f.grid.fitDue());
        QCOMPARE(f.grid.columns()[3].width, 300);
        f.grid.hide();
    }

    // The fit runs from the event loop, never running it: whatever is posted before it (a
    // close, a key) is delivered before or after the fit, not in its middle.
    void fitLetsNoEventInsideIt()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Made with new, not through GridFixture, because the queued call below deletes it.
        auto *grid = new DataGrid(m_copies, &window);
        grid->setDesignedColumns(designed());
        layout->addWidget(grid);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Becomes null when the grid is deleted, so the test can wait for that without touching a
        // dead pointer. The deletion is queued before the fit is asked for; if fitWhenShown() ran
        // the event loop itself, the grid would vanish while its own method was still at work.
        QPointer<DataGrid> watched = grid;
        // What a close of the window at that moment amounts to: the grid is gone.
        QMetaObject::invokeMethod(
            &window, [grid] { delete grid; }, Qt::QueuedConnection);
        if (watched)
            watched->fitWhenShown(gridFolder(), kWindow, QStringLiteral("SYAIN_BIKOU"));
        QTRY_VERIFY(watched.isNull());
        // Whatever the fit had queued for the grid is delivered after it went.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // A child window restored behind a maximised one, or minimised, is not what anybody sees:
    // the fit waits until the window is shown at its own size again.
    void fitWaitsForTheRealSize()
    {
        QMdiArea area;
        area.resize(640, 480);
        auto *listWindow = new QWidget;
        auto *layout = new QVBoxLayout(listWindow);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *grid = new DataGrid(m_copies, listWindow);
        grid->setDesignedColumns(designed());
        layout->addWidget(grid);
        QMdiSubWindow *list = area.addSubWindow(listWindow);
        list->resize(200, 150);
        auto *other = area.addSubWindow(new QWidget);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        list->show();
        other->showMaximized();
        QVERIFY(!grid->isShownAtRealSize());
        grid->fitWhenShown(gridFolder(), kWindow, QStringLiteral("SYAIN_BIKOU"));
        // A fit that did not wait would have run from what the call queued.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // This is the telling check. In a 200-pixel window a fit finds no room and leaves 300 as
        // well, so the width alone would not show whether it had run.
        QVERIFY(grid->fitDue());
        QCOMPARE(grid->columns()[3].width, 300);

        other->showNormal();
        list->showMaximized();
        QTRY_VERIFY(!grid->fitDue());
        QVERIFY(grid->isShownAtRealSize());
        // The area is wide enough for the designed widths: nothing narrows.
        QCOMPARE(grid->columns()[3].width, 300);
    }

    // Samples single pixels of a grid with the third row selected, first with the focus in the
    // grid, then with it in another field of the same window.
    void rowColoursAndSelectionFrame()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *other = new QLineEdit(&window);
        layout->addWidget(other);
        GridFixture f(employees(), m_copies);
        f.grid.setFont(JapaneseFont::gothic(16));
        layout->addWidget(&f.grid);
        window.resize(560 + scrollBarExtent(), 220);
        QVERIFY(employees().moveTo(2));
        window.show();
        window.activateWindow();
        // A widget gets the keyboard focus only in the active window, so setFocus() would have no
        // visible effect before this.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        f.grid.setFocus();
        QTRY_VERIFY(f.grid.hasFocus());

        const QColor window_ = f.grid.palette().color(QPalette::Base);
        const QColor even = Colours::fromBgr(m_copies.GridColor);
        const QColor selected = Colours::fromBgr(m_copies.SelectGridColor);
        const QColor border = Colours::fromBgr(m_copies.SelectGridBorderColor);
        // The comparisons below would prove nothing if two of these colours happened to be equal.
        QVERIFY(window_ != even && even != selected && selected != border);

        QImage image = f.grid.viewport()->grab().toImage();
        const auto at = [&](int row, int col) { return cellRect(f.grid, row, col); };
        // Both lambdas refer to outer variables, so the image grabbed again further down is read
        // by the same calls.
        const auto colour = [&](const QPoint &p) { return image.pixelColor(p); };
        // The remark column is empty: its centre shows the background alone.
        QCOMPARE(colour(at(0, 3).center()), window_);
        // Counted from 0, rows 1 and 3 are the second and fourth and take GridColor, rows 0 and 4
        // keep the plain background, and the selection colour replaces either.
        QCOMPARE(colour(at(1, 3).center()), even);
        QCOMPARE(colour(at(2, 3).center()), selected);
        QCOMPARE(colour(at(3, 3).center()), even);
        QCOMPARE(colour(at(4, 3).center()), window_);

        // The frame of the selected row, edge by edge.
        const QRect first = at(2, 0);
        const QRect middle = at(2, 1);
        const QRect last = at(2, 3);
        QCOMPARE(colour(first.topLeft()), border);
        QCOMPARE(colour(QPoint(first.left(), first.center().y())), border);
        QCOMPARE(colour(first.bottomLeft()), border);
        QCOMPARE(colour(QPoint(first.center().x(), first.top())), border);
        QCOMPARE(colour(QPoint(first.center().x(), first.bottom())), border);
        // One pixel further in on both axes is already the selection colour: the frame is a single
        // pixel thick.
        QCOMPARE(colour(QPoint(first.left() + 1, first.top() + 1)), selected);
        QCOMPARE(colour(QPoint(last.right(), last.center().y())), border);
        QCOMPARE(colour(last.bottomRight()), border);
        // Top and bottom edges of the other columns begin on the grid line to their left,
        // so the frame runs unbroken across the column borders.
        QCOMPARE(colour(QPoint(middle.left() - 1, middle.top())), border);
        QCOMPARE(colour(QPoint(middle.left() - 1, middle.bottom())), border);
        // At half height the same grid line carries no border colour, as only the outer columns
        // close the frame at the sides.
        QVERIFY(colour(QPoint(middle.left() - 1, middle.center().y())) != border);
        QCOMPARE(colour(QPoint(middle.left(), middle.center().y())), selected);
        // The other rows have no frame.
        QCOMPARE(colour(at(1, 3).topLeft()), even);
        QCOMPARE(colour(at(3, 0).topLeft()), even);

        // Set this variable to a file path to keep a picture of the window for a look by eye; no
        // check depends on it.
        if (qEnvironmentVariableIsSet("CLOCKLOG_GRID_SCREENSHOT"))
            window.grab().save(qEnvironmentVariable("CLOCKLOG_GRID_SCREENSHOT"));

        // Without the focus the selected row keeps its colour but loses the frame.
        other->setFocus();
        QTRY_VERIFY(!f.grid.hasFocus());
        image = f.grid.viewport()->grab().toImage();
        QCOMPARE(colour(first.topLeft()), selected);
        QCOMPARE(colour(QPoint(last.right(), last.center().y())), selected);
        QCOMPARE(colour(at(2, 3).center()), selected);

        layout->removeWidget(&f.grid);
        f.grid.setParent(nullptr);
    }

    void windowsColourTheirCells()
    {
        GridFixture f(employees(), m_copies);
        f.grid.setFont(JapaneseFont::gothic(16));
        f.grid.resize(600, 200);
        f.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
        const QRect retired = cellRect(f.grid, 1, 2);
        QImage image = f.grid.viewport()->grab().toImage();
        QVERIFY(hasPixel(image, retired, isDark));
        // The flag text is dark before any hook is set, so the red found later can only come from
        // the hook.
        QVERIFY(!hasPixel(image, retired, isReddish));

        QSet<QString> fieldsSeen;
        // The grid keeps the hook and calls it as cells are painted, which fills fieldsSeen by
        // reference. The next setCellHook() replaces it.
        f.grid.setCellHook([&](const QModelIndex &index, const QString &field, GridCell &cell) {
            fieldsSeen << field;
            if (field == QLatin1String("TAISYOKU_FLG") &&
                index.data(RecordSetModel::RawValueRole) == QStringLiteral("退職"))
                cell.textColour = Qt::red;
        });
        image = f.grid.viewport()->grab().toImage();
        QVERIFY(hasPixel(image, retired, isReddish));
        // The hook must colour one cell only: neither the name in the same row nor the flag of an
        // employee who still works there may turn red.
        QVERIFY(!hasPixel(image, cellRect(f.grid, 1, 1), isReddish));
        QVERIFY(!hasPixel(image, cellRect(f.grid, 0, 2), isReddish));
        QCOMPARE(fieldsSeen, (QSet<QString>{QStringLiteral("SYAIN_CD"), QStringLiteral("SYAIN_NAME"),
                                            QStringLiteral("TAISYOKU_FLG"), QStringLiteral("SYAIN_BIKOU")}));

        // A hook that changes the text: the cell shows the new text, not the field's.
        f.grid.setCellHook([](const QModelIndex &index, const QString &field, GridCell &cell) {
            // The remark of row 0 is empty in the database, so dark pixels there can come only
            // from the text set here. Row 1, equally empty, serves as the counter-check.
            if (field == QLatin1String("SYAIN_BIKOU") && index.row() == 0)
                cell.text = QStringLiteral("■■■■");
        });
        image = f.grid.viewport()->grab().toImage();
        QVERIFY(hasPixel(image, cellRect(f.grid, 0, 3), isDark));
        QVERIFY(!hasPixel(image, cellRect(f.grid, 1, 3), isDark));
    }

    void aFailingCellIsPaintedTheOrdinaryWay()
    {
        GridFixture f(employees(), m_copies);
        f.grid.resize(600, 200);
        f.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
        // The grid has to catch this itself, because Qt does not support exceptions that leave an
        // event handler such as painting. The other rows must still get their own colours, which
        // the last check confirms on row 1.
        f.grid.setCellHook([](const QModelIndex &index, const QString &, GridCell &) {
            if (index.row() == 3)
                throw std::runtime_error("no colour for this one");
        });
        const QImage image = f.grid.viewport()->grab().toImage();
        // Row 4 would be GridColor; painted the ordinary way it shows the plain background
        // with the field's text.
        QCOMPARE(image.pixelColor(cellRect(f.grid, 3, 3).center()), f.grid.palette().color(QPalette::Base));
        QVERIFY(hasPixel(image, cellRect(f.grid, 3, 0), isDark));
        QCOMPARE(image.pixelColor(cellRect(f.grid, 1, 3).center()), Colours::fromBgr(m_copies.GridColor));
    }

    // The title is 18 pixels high: the gradient runs from row 0 to row 16, and row 17 is the
    // silver line below. The samples sit two pixels from the left edge, beside the centred
    // caption.
    void titleGradientAndCaption()
    {
        GridFixture f(employees(), m_copies);
        f.grid.resize(600, 200);
        f.grid.applyTitleColours();
        f.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
        QHeaderView *header = f.grid.horizontalHeader();
        QCOMPARE(header->height(), 18);
        const QImage image = header->viewport()->grab().toImage();
        const int left = header->sectionViewportPosition(0);
        // The last pixel column of the section, 79 for a width of 80 starting at 0, carries the
        // silver dividing line.
        const int right = left + header->sectionSize(0) - 1;
        QCOMPARE(image.pixelColor(left + 2, 0), Colours::fromBgr(m_copies.TitleFromColor));
        QCOMPARE(image.pixelColor(left + 2, 16), Colours::fromBgr(m_copies.TitleColor));
        const QColor middle = image.pixelColor(left + 2, 8);
        QVERIFY(middle != Colours::fromBgr(m_copies.TitleFromColor) &&
                middle != Colours::fromBgr(m_copies.TitleColor));
        const QColor silver(0xC0, 0xC0, 0xC0);
        QCOMPARE(image.pixelColor(right, 8), silver);
        QCOMPARE(image.pixelColor(left + 2, 17), silver);
    }

    void captionTextAndTwoLines()
    {
        QCOMPARE(DataGridHeader::captionLines(QStringLiteral("出勤;時刻")), QStringLiteral("出勤\n時刻"));
        // Only the first semicolon breaks the line; a later one stays in the caption as text.
        QCOMPARE(DataGridHeader::captionLines(QStringLiteral("a;b;c")), QStringLiteral("a\nb;c"));
        QCOMPARE(DataGridHeader::captionLines(QStringLiteral("日付")), QStringLiteral("日付"));

        GridFixture f(employees(), m_copies);
        QList<GridColumn> columns = designed();
        columns[1].title = QStringLiteral("社員;氏名");
        f.grid.setColumns(columns);
        f.grid.setTitleHeight(36);
        // Start and end colour are the same, so the title has no gradient and yellow can only
        // belong to the caption.
        f.grid.setTitleColours(QColor(0, 0x40, 0x80), QColor(0, 0x40, 0x80), QColor(255, 255, 0));
        f.grid.resize(600, 200);
        f.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
        QHeaderView *header = f.grid.horizontalHeader();
        QTRY_COMPARE(header->height(), 36);
        const QImage image = header->viewport()->grab().toImage();
        const int left = header->sectionViewportPosition(1);
        const int width = header->sectionSize(1);
        // The caption starts two pixels down; the second line lies below the first.
        QVERIFY(!hasPixel(image, QRect(left, 0, width - 1, 2), isYellowish));
        // The two strips cover rows 2 to 16 and 19 to 33, one for each line of the 36-pixel title.
        // The width less one leaves out the dividing line at the right.
        QVERIFY(hasPixel(image, QRect(left, 2, width - 1, 15), isYellowish));
        QVERIFY(hasPixel(image, QRect(left, 19, width - 1, 15), isYellowish));
        // A one-line caption leaves the lower half empty.
        const int first = header->sectionViewportPosition(0);
        QVERIFY(hasPixel(image, QRect(first, 2, 78, 15), isYellowish));
        QVERIFY(!hasPixel(image, QRect(first, 19, 78, 15), isYellowish));
    }

    // The header holds title colours of its own, so a change in the copies does not reach it until
    // this action is triggered. Cell colours behave differently, see
    // cellColoursAreReadAtPaintTime().
    void gridColorChangeAppliesTheCopies()
    {
        GridFixture f(employees(), m_copies);
        QAction *action = f.grid.createGridColorChangeAction(&f.grid);
        QCOMPARE(action->objectName(), QStringLiteral("A_GRID_COLOR_CHANGE"));
        m_copies.TitleFromColor = Colours::toBgr(QColor(255, 0, 0));
        m_copies.TitleColor = Colours::toBgr(QColor(0, 0, 255));
        m_copies.TitleFontColor = Colours::toBgr(QColor(0, 255, 0));
        auto *header = static_cast<DataGridHeader *>(f.grid.horizontalHeader());
        // Checked before the trigger to show that changing the copies alone does nothing to the
        // title.
        QVERIFY(header->titleFromColour() != QColor(255, 0, 0));
        action->trigger();
        QCOMPARE(header->titleFromColour(), QColor(255, 0, 0));
        QCOMPARE(header->titleToColour(), QColor(0, 0, 255));
        QCOMPARE(header->titleTextColour(), QColor(0, 255, 0));
        f.grid.resize(600, 200);
        f.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
        const QImage image = header->viewport()->grab().toImage();
        QCOMPARE(image.pixelColor(2, 0), QColor(255, 0, 0));
        QCOMPARE(image.pixelColor(2, 16), QColor(0, 0, 255));
    }

    void cellColoursAreReadAtPaintTime()
    {
        GridFixture f(employees(), m_copies);
        f.grid.resize(600, 200);
        f.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
        // Changed while the grid is already on screen and without telling it. The grab paints the
        // cells anew and has to find the new value, so the grid must look at the shared copies,
        // which therefore have to outlive it.
        m_copies.GridColor = Colours::toBgr(QColor(10, 200, 30));
        const QImage image = f.grid.viewport()->grab().toImage();
        QCOMPARE(image.pixelColor(cellRect(f.grid, 1, 3).center()), QColor(10, 200, 30));
    }
};

// The test class with its Q_OBJECT stands in a source file, not a header, so the generated
// meta-object code has to be included after it; the private slots are found and run through that
// code.
QTEST_MAIN(tst_DataGrid)
#include "tst_datagrid.moc"
