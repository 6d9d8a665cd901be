/*
 * Drives the staff list window TF_syain and its editor TF_syain_sub with key, mouse and action
 * events, then checks the record set, the widgets and the test database. init() builds fresh
 * services for each test; a test adds its rows and then calls open(), whose FormActivate() runs
 * the first load, so rows added later show up only after another load. Questions, file choices and
 * editors are answered by m_services->script, which means that the answer has to be queued before
 * the command is triggered. cleanup() takes the window down before the services it uses and fails
 * the test if the script met something unexpected.
 */
#include "staffhelpers.h"

#include "cp932.h"
#include "datagrid.h"
#include "datagridheader.h"
#include "gridcell.h"
#include "gridlayoutfile.h"
#include "kanatabcontrol.h"
#include "recordsetmodel.h"
#include "testservices.h"
#include "tf_syain.h"
#include "tf_syain_sub.h"
#include "toolicons.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace StaffHelpers;

namespace {

// Compared as a whole string, so it has to match the window's wording to the character. It
// mentions the clock log because a delete also takes the employee's T_CLOCKLOG rows.
const QString kDeleteQuestion = QStringLiteral("選択している社員とクロックログを削除してよろしいですか？");

// Readings that test the tabs: voiced and semi-voiced kana, katakana, a small kana, Latin
// letters and none at all.
void addReadings(const TestDatabase &db)
{
    // The arguments are key, code, name, reading and retired flag, and the last two can be left
    // out. Each key matches its code (1 and "01"), so the codes in kanaTabs_data() can be traced
    // straight back to these rows.
    db.addEmployee(1, QStringLiteral("01"), QStringLiteral("青木"), QStringLiteral("あおき"));
    db.addEmployee(2, QStringLiteral("02"), QStringLiteral("加藤"), QStringLiteral("かとう"));
    db.addEmployee(3, QStringLiteral("03"), QStringLiteral("蒲生"), QStringLiteral("がもう"));
    db.addEmployee(4, QStringLiteral("04"), QStringLiteral("後藤"), QStringLiteral("ごとう"));
    // Sounds the same as 02 but is written in katakana, which are different characters, so the か
    // tab has to pass it over.
    db.addEmployee(5, QStringLiteral("05"), QStringLiteral("カトウ"), QStringLiteral("カトウ"));
    // The small ぁ is a character of its own, not あ, so this row belongs to no kana tab and is
    // listed under 全 alone.
    db.addEmployee(6, QStringLiteral("06"), QStringLiteral("ぁ子"), QStringLiteral("ぁこ"));
    db.addEmployee(7, QStringLiteral("07"), QStringLiteral("佐藤"), QStringLiteral("さとう"));
    db.addEmployee(8, QStringLiteral("08"), QStringLiteral("馬場"), QStringLiteral("ばば"));
    db.addEmployee(9, QStringLiteral("09"), QStringLiteral("朴"), QStringLiteral("ぱく"));
    db.addEmployee(10, QStringLiteral("10"), QStringLiteral("和田"), QStringLiteral("わだ"));
    db.addEmployee(11, QStringLiteral("11"), QStringLiteral("Smith"), QStringLiteral("smith"));
    // Leaves the reading out altogether, so no kana condition can match it.
    db.addEmployee(12, QStringLiteral("12"), QStringLiteral("無記入"));
    db.addEmployee(13, QStringLiteral("13"), QStringLiteral("土田"), QStringLiteral("づちだ"));
    db.addEmployee(14, QStringLiteral("14"), QStringLiteral("山田"), QStringLiteral("やまだ"), true);
}

} // namespace

// QtTest runs the private slots in the order of their declaration, with init() and cleanup()
// around each. A slot with a _data partner runs once per data row, and each of those runs gets its
// own init() and cleanup() as well.
class tst_Syain : public QObject
{
    Q_OBJECT

private:
    // The order of these three matters: members are destroyed in reverse, so the tester goes
    // before the window whose model it watches, and the window before the services it was built
    // with.
    std::unique_ptr<TestServices> m_services;
    std::unique_ptr<TF_syain> m_window;
    std::unique_ptr<QAbstractItemModelTester> m_tester;

    // The record set belongs to the data module, not to the window, so a test can still ask it
    // isOpen() after the window has been closed or destroyed.
    RecordSet &list() { return m_services->modules->DM_db_m.CDS_Q_SYAIN; }

    // The list as the main window shows it: created, shown and activated once.
    TF_syain &open(const QSize &size = {})
    {
        // make_unique builds the new window before the assignment destroys the old one. A test
        // that opens the list twice therefore resets m_tester and m_window first, or two lists
        // would exist for a moment over the same record set.
        m_window = std::make_unique<TF_syain>(*m_services);
        // Watches the grid's model for the rest of the test and reports any breach of the item
        // model rules as a test failure, so each load, sort and delete is checked for correct
        // signals as well.
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_window->RxDBGrid1->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The default QSize is invalid (-1 by -1) and leaves the window at its own size. A given
        // size is set before show(), because the remark column is fitted to the window when it is
        // shown.
        if (size.isValid())
            m_window->resize(size);
        m_window->show();
        // Only a warning, because QVERIFY returns without a value and so cannot be used in a
        // function that returns a reference.
        if (!QTest::qWaitForWindowActive(m_window.get()))
            qWarning("the list did not become active");
        // No QMdiArea activates the window here, so the activation is made by hand. The first call
        // loads the list and enables the commands that need it.
        m_window->FormActivate();
        return *m_window;
    }

    // The panel's text as shown, such as "3 件", not a number.
    QString count() const { return m_window->SB_SHITA_PANEL2->text(); }

    void clickTitle(int logical)
    {
        // Takes the logical column, so the right title is hit even after columns were moved. Five
        // pixels into the section keeps the click off its border, where a header can take a press
        // as the start of a resize.
        DataGridHeader *header = m_window->RxDBGrid1->titleRow();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(logical) + 5, header->height() / 2));
    }

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }

    void init()
    {
        // New services for each run keep rows, settings and queued answers of one test out of the
        // next.
        m_services = std::make_unique<TestServices>();
        // These settings are strings, and for AutoRefresh only the exact text "True" counts as on.
        // GridSave is off so that closing a window writes no layout file unless a test asks for
        // it.
        m_services->copies.AutoRefresh = QStringLiteral("True");
        m_services->copies.ShowHint = QStringLiteral("True");
        m_services->copies.GridSave = QStringLiteral("False");
    }

    void cleanup()
    {
        // The tester holds on to the window's model, so it has to go first. F_syain is checked
        // next, since destroying the window must also clear that global pointer.
        m_tester.reset();
        m_window.reset();
        QCOMPARE(F_syain, nullptr);
        // Copied out while the script still exists and compared last: a failing QCOMPARE returns
        // at once and would otherwise skip the reset of the services.
        const QStringList unexpected = m_services->script.unexpected();
        m_services.reset();
        QCOMPARE(unexpected, QStringList());
    }

    void design()
    {
        TF_syain &window = open();
        QCOMPARE(F_syain, &window);
        QCOMPARE(window.windowTitle(), QStringLiteral("社員"));
        QCOMPARE(window.objectName(), QStringLiteral("F_syain"));

        const QList<GridColumn> columns = window.RxDBGrid1->columns();
        QCOMPARE(columns.size(), 4);
        const QStringList fields{QStringLiteral("SYAIN_CD"), QStringLiteral("SYAIN_NAME"),
                                 QStringLiteral("TAISYOKU_FLG"), QStringLiteral("SYAIN_BIKOU")};
        const QStringList titles{QStringLiteral("CodeNo"), QStringLiteral("氏名"), QStringLiteral("退職"),
                                 QStringLiteral("備考")};
        const QList<int> widths{80, 120, 40, 300};
        const QList<Qt::Alignment> alignments{Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignHCenter,
                                              Qt::AlignLeft};
        // The width is taken from designedColumns(), because columns() may already hold a remark
        // column narrowed to the window. The mask drops the vertical part of an alignment: centred
        // both ways is 0x84, and 0x84 & 0x1f leaves 0x04, which is AlignHCenter.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(columns[i].fieldName, fields[i]);
            QCOMPARE(columns[i].title, titles[i]);
            QCOMPARE(window.RxDBGrid1->designedColumns()[i].width, widths[i]);
            QCOMPARE(columns[i].alignment & Qt::AlignHorizontal_Mask, alignments[i]);
            QCOMPARE(columns[i].titleAlignment & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        }
        QCOMPARE(window.RxDBGrid1->titleRow()->titleHeight(), 18);
        QCOMPARE(window.RxDBGrid1->toolTip(), QStringLiteral("ダブルクリックで選択している行を編集します。"));

        // Eleven tabs are 全 at index 0 and the ten kana rows あ to わ at 1 to 10. With NoFocus on
        // the bar and its buttons, a click on a tab leaves the keyboard focus where it was.
        QCOMPARE(window.TC_KANA->count(), 11);
        QCOMPARE(window.TC_KANA->currentIndex(), 0);
        QCOMPARE(window.TC_KANA->focusPolicy(), Qt::NoFocus);
        QCOMPARE(window.TC_KANA->tabButton(3)->width(), 25);
        QCOMPARE(window.TC_KANA->tabButton(3)->focusPolicy(), Qt::NoFocus);
        QCOMPARE(window.TC_KANA->toolTip(), QStringLiteral("ふりがなで一覧を絞り込みます。"));

        QCOMPARE(window.SB_SHITA_PANEL1->width(), 100);
        QCOMPARE(window.SB_SHITA_PANEL2->width(), 100);
        QCOMPARE(window.SB_SHITA_PANEL3->text(), QStringLiteral("行ダブルクリックで編集"));

        QStringList toolBar;
        for (QToolButton *b : {window.TB_INSERT, window.TB_LOAD, window.TB_DELETE, window.TB_CLOSE})
            toolBar << b->text();
        QCOMPARE(toolBar, (QStringList{QStringLiteral("新規 ［F1］"), QStringLiteral("編集 ［F2］"),
                                       QStringLiteral("削除 ［F3］"), QStringLiteral("閉じる ［F12］")}));
        QCOMPARE(window.TB_INSERT->iconSize(), QSize(24, 24));
        // QIcon has no comparison of its own, so the icons are drawn at the tool bar's size and
        // compared pixel by pixel. The isNull() check comes first because two empty images would
        // also compare as equal.
        const auto image = [](const QIcon &icon) { return icon.pixmap(24, 24).toImage(); };
        QVERIFY(!image(window.TB_INSERT->icon()).isNull());
        QCOMPARE(image(window.TB_INSERT->icon()), image(ToolIcons::newRecord()));
        QCOMPARE(image(window.TB_LOAD->icon()), image(ToolIcons::edit()));
        QCOMPARE(image(window.TB_DELETE->icon()), image(ToolIcons::remove()));
        QCOMPARE(image(window.TB_CLOSE->icon()), image(ToolIcons::close()));

        QMenu *menu = window.mergedMenu();
        QVERIFY(menu);
        QCOMPARE(menu->title(), QStringLiteral("ファイル(&A)"));
        // Separators become "-", so one comparison covers the entries, their order and their
        // grouping.
        QStringList entries;
        for (QAction *a : menu->actions())
            entries << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        QCOMPARE(entries,
                 (QStringList{QStringLiteral("A_INSERT"), QStringLiteral("A_LOAD"),
                              QStringLiteral("A_DELETE"), QStringLiteral("-"), QStringLiteral("A_CSV_OUT"),
                              QStringLiteral("-"), QStringLiteral("A_CLOSE")}));
        QCOMPARE(window.PopupMenu1->actions(),
                 (QList<QAction *>{window.A_INSERT, window.A_LOAD, window.A_DELETE}));
        // A_EXCEL exists with its own shortcut, as actions_data() shows, but is offered in neither
        // the menu nor the popup.
        QVERIFY(!menu->actions().contains(window.A_EXCEL));
        QVERIFY(!window.PopupMenu1->actions().contains(window.A_EXCEL));
    }

    void actions_data()
    {
        // The column names have to match the QFETCH names in actions(). The hint is compared with
        // the action's statusTip(), and an empty QKeySequence in a row means that the action has
        // no shortcut.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("hint");

        QTest::newRow("A_INSERT") << "A_INSERT"
                                  << "新規" << QKeySequence(Qt::Key_F1) << "社員を新規登録します。";
        QTest::newRow("A_LOAD") << "A_LOAD"
                                << "編集" << QKeySequence(Qt::Key_F2) << "選択している社員を編集します。";
        QTest::newRow("A_DELETE") << "A_DELETE"
                                  << "削除" << QKeySequence(Qt::Key_F3) << "選択している社員を削除します。";
        QTest::newRow("A_ALL") << "A_ALL"
                               << "全件" << QKeySequence(Qt::Key_F6)
                               << "登録されているすべての社員を表示します。";
        QTest::newRow("A_CSV_OUT") << "A_CSV_OUT"
                                   << "テキストファイル出力" << QKeySequence() << "";
        QTest::newRow("A_CLOSE") << "A_CLOSE"
                                 << "閉じる" << QKeySequence(Qt::Key_F12) << "この画面を閉じます。";
        QTest::newRow("A_EXCEL") << "A_EXCEL"
                                 << "Excel出力" << QKeySequence(Qt::Key_F9)
                                 << "表示している一覧をExcelに書き出します。";
    }

    void actions()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, key);
        QFETCH(QString, hint);
        // Built directly rather than through open(), so that it is neither shown nor activated and
        // no load has run. That is the state in which insert, edit and delete have to be disabled.
        TF_syain window(*m_services);
        auto *action = window.findChild<QAction *>(name);
        QVERIFY(action);
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->shortcut(), key);
        QCOMPARE(action->statusTip(), hint);
        // Before the first load only the commands that need no list are there.
        const bool before = name != QStringLiteral("A_INSERT") && name != QStringLiteral("A_LOAD") &&
                            name != QStringLiteral("A_DELETE");
        QCOMPARE(action->isEnabled(), before);
        // With this context a shortcut fires only while the focus is inside the window, so other
        // windows in the same MDI area can use the same keys. It is also why tests focus the grid
        // before they press F1 or F2.
        QCOMPARE(action->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    }

    void firstLoadEndsOnLastRow()
    {
        // Codes sort as text.
        m_services->database.addEmployee(1, QStringLiteral("2"), QStringLiteral("二"));
        m_services->database.addEmployee(2, QStringLiteral("10"), QStringLiteral("十"));
        m_services->database.addEmployee(3, QStringLiteral("1"), QStringLiteral("一"));
        // The condition SYAIN_ID > 0 drops this row, so four rows in the table give a list and a
        // count of three.
        m_services->database.addEmployee(0, QStringLiteral("0"), QStringLiteral("key 0 is not listed"));
        TF_syain &window = open();

        // The statement is compared literally, double spaces included, so any change to how the
        // query is put together shows up here.
        QCOMPARE(list().commandText(),
                 QStringLiteral("SELECT  T_SYAIN. * FROM  T_SYAIN WHERE  SYAIN_ID > 0 ORDER BY SYAIN_CD"));
        QCOMPARE(codes(list()),
                 (QStringList{QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("2")}));
        // The last of three rows has index 2. The record set and the grid each have a current row,
        // and the two must agree.
        QCOMPARE(list().currentRow(), 2);
        QCOMPARE(window.RxDBGrid1->currentIndex().row(), 2);
        QCOMPARE(count(), QStringLiteral("3 件"));
        QVERIFY(window.A_INSERT->isEnabled());
        QVERIFY(window.A_LOAD->isEnabled());
        QVERIFY(window.A_DELETE->isEnabled());
        QVERIFY(window.TB_LOAD->isEnabled());
        QVERIFY(window.repaintOnChange());
        QVERIFY(!window.firstActivationPending());
        QVERIFY(window.isEnabled());
        QCOMPARE(window.RxDBGrid1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

        // A later load that replaces rows starts on the first one.
        window.A_ALL->trigger();
        QCOMPARE(list().currentRow(), 0);
    }

    void emptyList()
    {
        TF_syain &window = open();
        QCOMPARE(count(), QStringLiteral("0 件"));
        // Adding needs no current row, so this command stays available on an empty list while edit
        // and delete do not.
        QVERIFY(window.A_INSERT->isEnabled());
        QVERIFY(!window.A_LOAD->isEnabled());
        QVERIFY(!window.A_DELETE->isEnabled());
        QVERIFY(!window.TB_DELETE->isEnabled());
        QCOMPARE(window.RxDBGrid1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // Commands that need a row do nothing on an empty list.
        window.A_DELETE->setEnabled(true);
        // trigger() does nothing on a disabled action, so the action is enabled by force above.
        // The call then reaches the command itself, which has to return before it asks its
        // question.
        window.A_DELETE->trigger();
        QCOMPARE(m_services->script.messages().size(), 0);
    }

    void kanaTabs_data()
    {
        QTest::addColumn<int>("tab");
        // The codes are expected in code order, the order in which the list opens. Tabs 1 to 10
        // together list ten of the fourteen employees; 05, 06, 11 and 12 appear under 全 alone.
        QTest::addColumn<QStringList>("listed");

        QTest::newRow("全: every reading, katakana, small kana and none included")
            << 0 << QStringList{"01", "02", "03", "04", "05", "06", "07",
                                "08", "09", "10", "11", "12", "13", "14"};
        QTest::newRow("あ: not the small ぁ") << 1 << QStringList{"01"};
        QTest::newRow("か: voiced kana, not katakana") << 2 << QStringList{"02", "03", "04"};
        QTest::newRow("さ") << 3 << QStringList{"07"};
        QTest::newRow("た: づ") << 4 << QStringList{"13"};
        QTest::newRow("な: none") << 5 << QStringList{};
        QTest::newRow("は: voiced and semi-voiced") << 6 << QStringList{"08", "09"};
        QTest::newRow("ま: none") << 7 << QStringList{};
        QTest::newRow("や: retired ones too") << 8 << QStringList{"14"};
        QTest::newRow("ら: none") << 9 << QStringList{};
        QTest::newRow("わ") << 10 << QStringList{"10"};
    }

    void kanaTabs()
    {
        QFETCH(int, tab);
        QFETCH(QStringList, listed);
        addReadings(m_services->database);
        TF_syain &window = open();
        // Clicks the button instead of setting the index, so the button's link to the tab control
        // and the reload that follows are covered too.
        window.TC_KANA->tabButton(tab)->click();
        QCOMPARE(window.TC_KANA->currentIndex(), tab);
        QCOMPARE(codes(list()), listed);
        QCOMPARE(count(), QString::number(listed.size()) + QStringLiteral(" 件"));
        QCOMPARE(window.A_LOAD->isEnabled(), !listed.isEmpty());
        QCOMPARE(window.A_DELETE->isEnabled(), !listed.isEmpty());
        // The scroll bar depends on there being more than one row, not on the list being filled:
        // tab さ with one employee has it off, tab は with two has it on.
        QCOMPARE(window.RxDBGrid1->verticalScrollBarPolicy(),
                 listed.size() > 1 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        // Tab 0 adds no condition to the statement; the other ten each have to filter by the
        // reading, even where nothing matches.
        if (tab > 0)
            QVERIFY(list().commandText().contains(QStringLiteral(" AND (SYAIN_NAME_KANA LIKE '")));
    }

    void sortingAlternatesAcrossColumns()
    {
        // The codes run A, B, C while the readings run B, A, C (あおき, かとう, さとう), so the two sort
        // columns and their two directions give four different orders.
        m_services->database.addEmployee(1, QStringLiteral("A"), QStringLiteral("加藤"),
                                         QStringLiteral("かとう"));
        m_services->database.addEmployee(2, QStringLiteral("B"), QStringLiteral("青木"),
                                         QStringLiteral("あおき"));
        m_services->database.addEmployee(3, QStringLiteral("C"), QStringLiteral("佐藤"),
                                         QStringLiteral("さとう"), true);
        TF_syain &window = open();
        QCOMPARE(codes(list()), (QStringList{"A", "B", "C"}));

        struct Step
        {
            int column;
            QString clause;
            QStringList order;
        };
        // The direction is shared by all columns and flips with each accepted click. The first
        // click on the name sorts up, so the first click on the code already sorts down, and the
        // next one on the code sorts up again. The name title sorts by the reading, not by the
        // written name.
        const QList<Step> steps{
            {1, QStringLiteral("SYAIN_NAME_KANA"), {"B", "A", "C"}},
            {0, QStringLiteral("SYAIN_CD DESC"), {"C", "B", "A"}},
            {0, QStringLiteral("SYAIN_CD"), {"A", "B", "C"}},
            {1, QStringLiteral("SYAIN_NAME_KANA DESC"), {"C", "A", "B"}},
        };
        for (const Step &step : steps) {
            clickTitle(step.column);
            // endsWith() also settles the direction: a statement ending in "SYAIN_CD DESC" does
            // not pass for "SYAIN_CD".
            QVERIFY(list().commandText().endsWith(QStringLiteral("ORDER BY ") + step.clause));
            QCOMPARE(codes(list()), step.order);
            QCOMPARE(list().currentRow(), 0);
        }
        // The tab keeps the sort.
        window.TC_KANA->tabButton(2)->click();
        // No space is written between the condition and ORDER BY here, so any space there has to
        // come from condition() itself.
        QCOMPARE(list().commandText(),
                 QStringLiteral("SELECT  T_SYAIN. * FROM  T_SYAIN WHERE  SYAIN_ID > 0 AND ") +
                     SyainListQuery::condition(2) + QStringLiteral("ORDER BY SYAIN_NAME_KANA DESC"));
    }

    void hostileSortNameNeverReachesSql()
    {
        m_services->database.addEmployee(1, QStringLiteral("A"), QStringLiteral("加藤"));
        TF_syain &window = open();
        const QString before = list().commandText();
        // Sends names no title would send straight to the window's handler. Only an exact column
        // name may change the statement, so the lower-case name, the one with DESC attached and
        // the empty one are ignored as well.
        for (const QString &name :
             {QStringLiteral("SYAIN_CD; DELETE FROM T_SYAIN"), QStringLiteral("SYAIN_CD DESC"),
              QStringLiteral("(SELECT 1 FROM RDB$DATABASE)"), QStringLiteral("syain_cd"), QString()}) {
            emit window.RxDBGrid1->titleClicked(0, name);
            QCOMPARE(list().commandText(), before);
        }
        // An ignored click must not flip the sort direction either, or the next real click would
        // sort the wrong way.
        QCOMPARE(window.query().descSuffix(), QString());
        QCOMPARE(m_services->database.count(QStringLiteral("T_SYAIN")), 1);

        // A layout file naming a field of its own brings no column, hence no such click.
        const QString folder = m_services->copies.GRIDPass;
        GridColumn hostile;
        hostile.fieldName = QStringLiteral("SYAIN_CD; DELETE FROM T_SYAIN");
        hostile.title = QStringLiteral("x");
        QVERIFY(GridLayoutFile::write(folder, QStringLiteral("F_syain"), {hostile}));
        // The layout file is read for a new window, so the old one has to go before open() builds
        // the next. The tester goes first because it watches that window's model.
        m_tester.reset();
        m_window.reset();
        TF_syain &again = open();
        for (const GridColumn &column : again.RxDBGrid1->columns())
            QVERIFY(SyainListQuery::knownColumns().contains(column.fieldName));
    }

    void deleteOnlyEmployeeOfFilteredList()
    {
        m_services->database.addEmployee(1, QStringLiteral("01"), QStringLiteral("加藤"),
                                         QStringLiteral("かとう"));
        m_services->database.addEmployee(2, QStringLiteral("02"), QStringLiteral("佐藤"),
                                         QStringLiteral("さとう"));
        // Two clock log rows for the employee to be deleted and one for the other, so that a
        // delete that takes too few or too many shows in the counts below.
        m_services->database.addCard(1, QDate(2024, 4, 1));
        m_services->database.addCard(1, QDate(2024, 4, 2));
        m_services->database.addCard(2, QDate(2024, 4, 1));
        TF_syain &window = open();
        window.TC_KANA->tabButton(2)->click();
        QCOMPARE(codes(list()), QStringList{"01"});

        // No keeps everything.
        m_services->script.answer(Interaction::No);
        window.A_DELETE->trigger();
        QCOMPARE(m_services->script.lastMessage(), kDeleteQuestion);
        QCOMPARE(m_services->database.count(QStringLiteral("T_SYAIN")), 2);

        // Queued first, because the question is asked while trigger() is still running.
        m_services->script.answer(Interaction::Yes);
        window.A_DELETE->trigger();
        QCOMPARE(codes(list()), QStringList{});
        QCOMPARE(count(), QStringLiteral("0 件"));
        QVERIFY(!window.A_LOAD->isEnabled());
        QVERIFY(!window.A_DELETE->isEnabled());
        QVERIFY(window.A_INSERT->isEnabled());
        QCOMPARE(m_services->database.count(QStringLiteral("T_SYAIN")), 1);
        QCOMPARE(m_services->database.count(QStringLiteral("T_CLOCKLOG"), QStringLiteral("SYAIN_ID = 1")), 0);
        QCOMPARE(m_services->database.count(QStringLiteral("T_CLOCKLOG"), QStringLiteral("SYAIN_ID = 2")), 1);
        // The employee cache has let go of the employee.
        QVERIFY(!m_services->modules->DM_db_lookup.syainIdByCode(QStringLiteral("01")).has_value());
        // The other employee must still be found by code: the cache is brought up to date, not
        // just emptied.
        QCOMPARE(m_services->modules->DM_db_lookup.syainIdByCode(QStringLiteral("02")),
                 std::optional<int>(2));
    }

    void deleteFailure()
    {
        m_services->database.addEmployee(1, QStringLiteral("01"), QStringLiteral("加藤"));
        TF_syain &window = open();
        FbConnection &connection = m_services->modules->DM_db_m.SQLC_DB;
        // The transaction opened here on the window's own connection is what makes the delete
        // fail. It is rolled back after the attempt, before the table is counted.
        connection.startTransaction();
        m_services->script.answer(Interaction::Yes);
        window.A_DELETE->trigger();
        connection.rollback();
        // Two messages: the question that was answered with Yes, then the error. The row stays
        // both in the list and in the table.
        QCOMPARE(m_services->script.messages().size(), 2);
        QCOMPARE(m_services->script.messages().last().icon, Interaction::Icon::Error);
        QCOMPARE(m_services->script.lastMessage(), QStringLiteral("社員削除に失敗しました。"));
        QCOMPARE(codes(list()), QStringList{"01"});
        QCOMPARE(m_services->database.count(QStringLiteral("T_SYAIN")), 1);
    }

    void autoRefresh_data()
    {
        QTest::addColumn<QString>("autoRefresh");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("after");

        QTest::newRow("on") << "True" << 0 << QStringList{"01", "02", "03"};
        QTest::newRow("on, tab さ: only the matching one") << "True" << 3 << QStringList{"03"};
        QTest::newRow("off") << "False" << 0 << QStringList{"01"};
        QTest::newRow("not exactly True") << "true" << 0 << QStringList{"01"};
    }

    void autoRefresh()
    {
        QFETCH(QString, autoRefresh);
        QFETCH(int, tab);
        QFETCH(QStringList, after);
        m_services->copies.AutoRefresh = autoRefresh;
        m_services->database.addEmployee(1, QStringLiteral("01"), QStringLiteral("加藤"),
                                         QStringLiteral("かとう"));
        // す belongs to the さ tab, so this list holds 04 before the refresh, and 03 and 04 after
        // it. 02 (あおき) is added as well but must stay out.
        if (tab == 3)
            m_services->database.addEmployee(4, QStringLiteral("04"), QStringLiteral("鈴木"),
                                             QStringLiteral("すずき"));
        TF_syain &window = open();
        window.TC_KANA->setCurrentIndex(tab);
        // Taken after the tab is chosen, so it is the filtered list that has to stay unchanged
        // when no refresh takes place.
        const QStringList before = codes(list());

        // Another PC adds two employees.
        m_services->database.addEmployee(2, QStringLiteral("02"), QStringLiteral("青木"),
                                         QStringLiteral("あおき"));
        m_services->database.addEmployee(3, QStringLiteral("03"), QStringLiteral("佐藤"),
                                         QStringLiteral("さとう"));
        // The second activation is the one under test. open() has already made the first, which
        // loads whatever AutoRefresh says.
        window.FormActivate();
        if (autoRefresh == QStringLiteral("True")) {
            QStringList expected = after;
            if (tab == 3)
                expected = QStringList{"03", "04"};
            QCOMPARE(codes(list()), expected);
            QCOMPARE(count(), QString::number(expected.size()) + QStringLiteral(" 件"));
        } else {
            QCOMPARE(codes(list()), before);
        }
    }

    // The MDI area's activations drive the loads: the first activation loads, a change back
    // from another child re-reads, a dialog in between does not.
    void activationInMdiArea()
    {
        m_services->database.addEmployee(1, QStringLiteral("01"), QStringLiteral("加藤"));
        QMdiArea area;
        area.resize(1000, 700);
        area.show();
        QVERIFY(QTest::qWaitForWindowActive(&area));
        QMdiSubWindow *other = area.addSubWindow(new QWidget);
        other->show();
        // The sub-window owns this window, so m_window stays empty and cleanup() has nothing to
        // destroy here.
        auto *window = new TF_syain(*m_services);
        QMdiSubWindow *sub = area.addSubWindow(window);
        // Without this attribute closing would only hide the sub-window, and neither the guard nor
        // F_syain would become null below.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        area.setActiveSubWindow(sub);
        QVERIFY(
            QTest::qWaitFor([window] { return !window->firstActivationPending() && window->isEnabled(); }));
        QCOMPARE(codes(list()), QStringList{"01"});
        QCOMPARE(window->SB_SHITA_PANEL2->text(), QStringLiteral("1 件"));

        m_services->database.addEmployee(2, QStringLiteral("02"), QStringLiteral("青木"));
        // Going to the other child and back gives the list a new activation. AutoRefresh is "True"
        // from init(), so the list reads the second employee.
        area.setActiveSubWindow(other);
        area.setActiveSubWindow(sub);
        QVERIFY(QTest::qWaitFor([this] { return list().recordCount() == 2; }));

        // A_CLOSE closes the sub-window, which saves nothing with GridSave off and closes
        // the list's record set.
        QPointer<QMdiSubWindow> guard(sub);
        window->A_CLOSE->trigger();
        // The closed sub-window is deleted from the event loop, not inside close(), hence the wait
        // for the guarded pointer to become null.
        QVERIFY(QTest::qWaitFor([&guard] { return guard.isNull(); }));
        QVERIFY(!list().isOpen());
        QCOMPARE(F_syain, nullptr);
    }

    void retiredCellIsRed()
    {
        m_services->database.addEmployee(1, QStringLiteral("01"), QStringLiteral("加藤"), {}, true);
        m_services->database.addEmployee(2, QStringLiteral("02"), QStringLiteral("青木"));
        TF_syain &window = open();
        const DataGrid::CellHook &hook = window.RxDBGrid1->cellHook();
        QVERIFY(hook);
        // Calls the grid's hook on a cell prepared with black text, so any other colour can only
        // come from the hook. Only the retired column of a retired employee turns red: the name in
        // the same row and the retired column of row 1 stay black.
        const auto colourOf = [&](int row, int column) {
            const QModelIndex index = window.RxDBGrid1->model()->index(row, column);
            GridCell cell{index.data().toString(), Qt::black, Qt::AlignLeft, QFont(), {}, {}};
            hook(index, window.RxDBGrid1->logicalColumn(column).fieldName, cell);
            return cell.textColour;
        };
        QCOMPARE(window.RxDBGrid1->model()->index(0, 2).data().toString(), QStringLiteral("退職"));
        QCOMPARE(colourOf(0, 2), QColor(Qt::red));
        QCOMPARE(colourOf(0, 1), QColor(Qt::black));
        QCOMPARE(colourOf(1, 2), QColor(Qt::black));

        // And on screen: the retired mark is drawn in red.
        window.resize(900, 400);
        const QRect cell = window.RxDBGrid1->visualRect(window.RxDBGrid1->model()->index(0, 2));
        const QImage image = window.RxDBGrid1->viewport()->grab(cell).toImage();
        // One nearly pure red pixel is enough. The limits leave out the softened edges of the
        // letters: red blended half with white is about (255, 128, 128) and does not count, while
        // the core of a stroke does.
        bool red = false;
        for (int y = 0; y < image.height() && !red; ++y) {
            for (int x = 0; x < image.width() && !red; ++x) {
                const QColor c = image.pixelColor(x, y);
                red = c.red() > 200 && c.green() < 80 && c.blue() < 80;
            }
        }
        QVERIFY(red);
    }

    void ctrlDeleteIsSwallowed()
    {
        m_services->database.addEmployee(1, QStringLiteral("01"), QStringLiteral("加藤"));
        TF_syain &window = open();
        window.RxDBGrid1->setFocus();
        // Qt calls the filter installed last first, so this one sees each key press delivered to
        // the grid before the grid's own handling. A count of 0 therefore means that the key was
        // taken before it was delivered. Returning false lets the event go on.
        struct KeyCounter : QObject
        {
            int deletes = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::KeyPress &&
                    static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete)
                    ++deletes;
                return false;
            }
        } counter;
        window.RxDBGrid1->installEventFilter(&counter);
        QTest::keyClick(window.RxDBGrid1, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(counter.deletes, 0);
        // The plain Delete key shows that the counter works. It reaches the grid, yet removes no
        // row and asks no question.
        QTest::keyClick(window.RxDBGrid1, Qt::Key_Delete);
        QCOMPARE(counter.deletes, 1);
        QCOMPARE(list().recordCount(), 1);
        QCOMPARE(m_services->script.messages().size(), 0);
    }

    void editByEnterAndDoubleClick_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Enter") << "enter";
        QTest::newRow("Return") << "return";
        QTest::newRow("double-click") << "double-click";
        QTest::newRow("F2") << "F2";
    }

    void editByEnterAndDoubleClick()
    {
        QFETCH(QString, how);
        m_services->database.addEmployee(1, QStringLiteral("01"), QStringLiteral("加藤"),
                                         QStringLiteral("かとう"));
        m_services->database.addEmployee(2, QStringLiteral("02"), QStringLiteral("青木"),
                                         QStringLiteral("あおき"));
        TF_syain &window = open();
        // open() ends on the last row, so the list is moved to employee 01, whom the keys are then
        // meant to edit.
        list().moveTo(0);
        QString kubun;
        QColor kubunColour;
        QString shownCode;
        // Starts as true so that the test fails if the editor never opens and the body below never
        // runs.
        bool repaintWhileOpen = true;
        // The body runs inside the key press or double-click, while the editor is open. It copies
        // the values out because the editor is finished by the time they are compared.
        onEditor(m_services->script, [&](TF_syain_sub &editor) {
            kubun = editor.kubun();
            kubunColour = editor.P_KUBUN->palette().color(QPalette::WindowText);
            shownCode = editor.DBE_CD->text();
            repaintWhileOpen = window.repaintOnChange();
            retype(editor.DBE_NAME, QStringLiteral("加藤一郎"));
            QTest::keyClick(&editor, Qt::Key_F11);
        });
        // The shortcuts and the grid's own keys work only with the focus inside the window, and
        // the closed editor must find the list there again.
        window.RxDBGrid1->setFocus();
        if (how == QStringLiteral("enter")) {
            QTest::keyClick(window.RxDBGrid1, Qt::Key_Enter, Qt::KeypadModifier);
        } else if (how == QStringLiteral("return")) {
            QTest::keyClick(window.RxDBGrid1, Qt::Key_Return);
        } else if (how == QStringLiteral("F2")) {
            QTest::keyClick(window.RxDBGrid1, Qt::Key_F2);
        } else {
            const QRect rect = window.RxDBGrid1->visualRect(window.RxDBGrid1->model()->index(0, 1));
            // A double-click is a click followed by the second press.
            QTest::mouseClick(window.RxDBGrid1->viewport(), Qt::LeftButton, {}, rect.center());
            QTest::mouseDClick(window.RxDBGrid1->viewport(), Qt::LeftButton, {}, rect.center());
        }
        QCOMPARE(m_services->script.dialogTitles(), QStringList{QStringLiteral("社員登録")});
        QCOMPARE(kubun, QStringLiteral("修正"));
        QCOMPARE(kubunColour, QColor(255, 0, 0));
        QCOMPARE(shownCode, QStringLiteral("01"));
        QVERIFY(!repaintWhileOpen);
        QVERIFY(window.repaintOnChange());
        // After the commit the list has been read again and still stands on the edited employee.
        // The lookup module's own copy of the table has to show the new name as well.
        QCOMPARE(list().value(QStringLiteral("SYAIN_NAME")).toString(), QStringLiteral("加藤一郎"));
        QCOMPARE(list().value(QStringLiteral("SYAIN_ID")).toInt(), 1);
        QCOMPARE(
            m_services->modules->DM_db_lookup.CDS_T_SYAIN.value(0, QStringLiteral("SYAIN_NAME")).toString(),
            QStringLiteral("加藤一郎"));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // Changing the reading takes the employee out of the selected tab: the count and the
    // commands follow the re-read list.
    void editTakesEmployeeOutOfTab()
    {
        m_services->database.addEmployee(1, QStringLiteral("01"), QStringLiteral("加藤"),
                                         QStringLiteral("かとう"));
        TF_syain &window = open();
        window.TC_KANA->tabButton(2)->click();
        QCOMPARE(count(), QStringLiteral("1 件"));
        onEditor(m_services->script, [](TF_syain_sub &editor) {
            // かとう belongs to the か tab and さとう does not, so the commit leaves this tab without
            // rows, and edit and delete have to be disabled.
            retype(editor.DBE_KANA, QStringLiteral("さとう"));
            editor.A_COMMIT->trigger();
        });
        window.A_LOAD->trigger();
        QCOMPARE(codes(list()), QStringList{});
        QCOMPARE(count(), QStringLiteral("0 件"));
        QVERIFY(!window.A_LOAD->isEnabled());
        QVERIFY(!window.A_DELETE->isEnabled());
    }

    void keyboardOnlyAdd()
    {
        m_services->database.addEmployee(7, QStringLiteral("07"), QStringLiteral("加藤"),
                                         QStringLiteral("かとう"));
        TF_syain &window = open();
        QColor kubunColour;
        QStringList focusPath;
        onEditor(m_services->script, [&](TF_syain_sub &editor) {
            kubunColour = editor.P_KUBUN->palette().color(QPalette::WindowText);
            QCOMPARE(editor.kubun(), QStringLiteral("新規"));
            // Notes which field has the focus, types into it if there is text, and presses Return
            // to move on. The field is always taken from the application's focus, so a wrong tab
            // order shows up in focusPath.
            const auto step = [&](const QString &text) {
                QWidget *field = QApplication::focusWidget();
                focusPath << (field ? field->objectName() : QString());
                if (!text.isEmpty())
                    type(field, text);
                QTest::keyClick(field, Qt::Key_Return);
            };
            step(QStringLiteral("a8"));
            step(QString()); // the retired check box, left as it is
            step(QStringLiteral("すずき"));
            step(QStringLiteral("鈴木"));
            // The memo keeps Enter as a new line.
            QWidget *memo = QApplication::focusWidget();
            focusPath << (memo ? memo->objectName() : QString());
            type(memo, QStringLiteral("first"));
            QTest::keyClick(memo, Qt::Key_Return);
            type(memo, QStringLiteral("second"));
            QTest::keyClick(memo, Qt::Key_F11);
        });
        window.RxDBGrid1->setFocus();
        QTest::keyClick(window.RxDBGrid1, Qt::Key_F1);

        QCOMPARE(focusPath, (QStringList{QStringLiteral("DBE_CD"), QStringLiteral("CB_TAISYOKU"),
                                         QStringLiteral("DBE_KANA"), QStringLiteral("DBE_NAME"),
                                         QStringLiteral("DBMemo1")}));
        QCOMPARE(kubunColour, QColor(0, 128, 0));
        // The code typed as "a8" is stored as "A8". The list is read again and stands on the new
        // row, index 1 after 07.
        QCOMPARE(codes(list()), (QStringList{"07", "A8"}));
        QCOMPARE(list().currentRow(), 1);
        // The table's only key was 7, so the new employee gets 8.
        QCOMPARE(list().value(QStringLiteral("SYAIN_ID")).toInt(), 8);
        // The memo holds a plain line feed between its lines; the stored text has a carriage
        // return and a line feed.
        QCOMPARE(list().value(QStringLiteral("SYAIN_BIKOU")).toString(), QStringLiteral("first\r\nsecond"));
        QCOMPARE(count(), QStringLiteral("2 件"));
        QVERIFY(m_services->modules->DM_db_lookup.syainIdByCode(QStringLiteral("A8")).has_value());
        // The editor is gone and its record set closed.
        QCOMPARE(F_syain_sub, nullptr);
        QVERIFY(!m_services->modules->DM_db_m.CDS_SYAIN.isOpen());
    }

    void insertCancelled()
    {
        m_services->database.addEmployee(1, QStringLiteral("01"), QStringLiteral("加藤"));
        TF_syain &window = open();
        // Cancelling must leave no trace: no row in the table and the current row where it was.
        onEditor(m_services->script, [](TF_syain_sub &editor) { editor.A_CANCEL->trigger(); });
        window.A_INSERT->trigger();
        QCOMPARE(codes(list()), QStringList{"01"});
        QCOMPARE(list().currentRow(), 0);
        QCOMPARE(m_services->database.count(QStringLiteral("T_SYAIN")), 1);
    }

    void layoutSavedOnCloseWhenAsked_data()
    {
        QTest::addColumn<QString>("gridSave");
        QTest::addColumn<bool>("written");
        QTest::newRow("True") << "True" << true;
        QTest::newRow("False") << "False" << false;
    }

    void layoutSavedOnCloseWhenAsked()
    {
        QFETCH(QString, gridSave);
        QFETCH(bool, written);
        m_services->copies.GridSave = gridSave;
        TF_syain &window = open();
        // 95 differs from the designed width of 80, so finding it in the second window proves that
        // it came from the file.
        window.RxDBGrid1->resizeColumnAt(0, 95);
        // close() ends the window's work, layout and record set included, but the object lives on
        // in m_window until it is reset.
        window.close();
        const QString file = GridLayoutFile::filePath(m_services->copies.GRIDPass, QStringLiteral("F_syain"));
        QCOMPARE(QFileInfo::exists(file), written);
        QVERIFY(!list().isOpen());
        if (written) {
            m_tester.reset();
            m_window.reset();
            TF_syain &again = open();
            QCOMPARE(again.RxDBGrid1->columns().at(0).width, 95);
        }
    }

    // Without a layout file the remark column is narrowed to the window when it is shown,
    // and keeps its width where there is room.
    void remarkColumnFitted()
    {
        {
            // The designed widths add up to 80 + 120 + 40 + 300 = 540, which leaves ample room in
            // a window of 944, so the remark column has to keep its 300.
            TF_syain &wide = open(QSize(944, 602));
            // A fit that narrowed the column would have run from what the showing queued.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QCOMPARE(wide.RxDBGrid1->columns().at(3).width, 300);
        }
        m_tester.reset();
        m_window.reset();
        TF_syain &narrow = open(QSize(400, 300));
        QVERIFY(QTest::qWaitFor([&narrow] { return narrow.RxDBGrid1->columns().at(3).width < 300; }));
        // Each column takes one pixel more than its width for the grid line. At the designed
        // widths that is 81 + 121 + 41 = 243.
        int others = 0;
        for (int i = 0; i < 3; ++i)
            others += narrow.RxDBGrid1->columns().at(i).width + 1;
        const int scrollBar =
            narrow.RxDBGrid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, narrow.RxDBGrid1);
        // What is left goes to the remark column, less one pixel for its own line. With a grid 400
        // wide and a scroll bar of 16 that would be 400 - 16 - 243 - 1 = 140. Room for the scroll
        // bar is kept although it is off on this empty list.
        QCOMPARE(narrow.RxDBGrid1->columns().at(3).width, narrow.RxDBGrid1->width() - scrollBar - others - 1);
    }

    // The list hands its caption and grid to the grid text export: the file takes the
    // columns as the grid shows them, in the order the user left them.
    void textExport()
    {
        m_services->database.addEmployee(1, QStringLiteral("01"), QStringLiteral("加藤"),
                                         QStringLiteral("かとう"), true);
        m_services->database.addEmployee(2, QStringLiteral("02"), QStringLiteral("青木"),
                                         QStringLiteral("あおき"));
        // A remark of two lines, because a line break inside a field would split the record in the
        // file. The export drops it and joins the two lines.
        m_services->database.exec(QStringLiteral("UPDATE T_SYAIN SET SYAIN_BIKOU = :B WHERE SYAIN_ID = 2"),
                                  {{QStringLiteral("B"), QStringLiteral("一行目\r\n二行目")}});
        TF_syain &window = open();
        // Moves the remark column to the front on screen only; its logical index stays 3. The file
        // has to follow the order on screen, so 備考 comes first.
        window.RxDBGrid1->titleRow()->moveSection(3, 0);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("社員.txt"));
        m_services->script.answerFile(path);
        window.A_CSV_OUT->trigger();

        QCOMPARE(m_services->script.fileRequests().size(), 1);
        // The suggested name is the window's caption with the extension added.
        QCOMPARE(m_services->script.fileRequests().first().fileName, QStringLiteral("社員.txt"));
        QCOMPARE(m_services->script.lastMessage(), QStringLiteral("書込みが完了しました。"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compared as bytes, which covers the encoding, the quotes around each field and the line
        // ends too. The retired flag is written as the grid shows it: 退職 or nothing.
        const QByteArray expected =
            Cp932::encode(QStringLiteral("\"備考\",\"CodeNo\",\"氏名\",\"退職\"\r\n"
                                         "\"\",\"01\",\"加藤\",\"退職\"\r\n"
                                         "\"一行目二行目\",\"02\",\"青木\",\"\"\r\n"));
        QCOMPARE(file.readAll(), expected);
    }

    void hintsFollowShowHint()
    {
        TF_syain &window = open();
        QVERIFY(window.showsHints());
        m_services->copies.ShowHint = QStringLiteral("False");
        // Changing the setting has no effect by itself; the window reads it again on activation.
        // setShowHint() then switches the hints on directly, although the setting still says
        // "False".
        window.FormActivate();
        QVERIFY(!window.showsHints());
        window.setShowHint(true);
        QVERIFY(window.showsHints());
    }
};

// Makes the main function, which creates the application object and runs the slots above. The
// class is declared in a source file, so the code that moc generates for Q_OBJECT has to be
// included after it.
QTEST_MAIN(tst_Syain)
#include "tst_syain.moc"
