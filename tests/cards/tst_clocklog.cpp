/*
 * Drives the attendance card window through Qt Test and checks the result twice: in the widgets
 * and, by direct SQL, in the table T_CLOCKLOG. A typical test builds a Fixture, replaces its
 * `clock`, opens a sheet, queues answers for the dialogs and questions to come, triggers an action
 * and compares. The answers have to be queued before the trigger, because the dialogs are handled
 * while the trigger is still running. Free helpers in the unnamed namespace script the two punch
 * dialogs, read drawn cells, move the mouse and count pixels. Functions ending in `_data` supply
 * the rows for the test of the same name.
 */
#include "cardrules.h"
#include "colours.h"
#include "datagrid.h"
#include "datagridheader.h"
#include "datetimes.h"
#include "gridcell.h"
#include "gridfooter.h"
#include "japanesefont.h"
#include "payperiod.h"
#include "recordset.h"
#include "recordsetmodel.h"
#include "testservices.h"
#include "tf_clocklog.h"
#include "tf_clocklog_sub.h"
#include "tf_csv_option.h"
#include "tf_syukkin_dlg.h"
#include "tf_taikin_dlg.h"
#include "toolicons.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include <numeric>

namespace {

// Builds the moments that tests store and compare. Seconds default to zero, so at(2021, 3, 5, 8,
// 1) is 8:01:00 on 5 March 2021.
QDateTime at(int y, int m, int d, int h, int min, int s = 0)
{
    return DateTimes::make(QDate(y, m, d), QTime(h, min, s));
}

// Answers the next clock-in dialog: types the remark (unless null) and presses a button.
void answerClockIn(ScriptedInteraction &script, const QString &remark, bool ok)
{
    // The handler runs later, when the punch opens its dialog, long after this function has
    // returned. It therefore holds copies of the remark and the flag, not references.
    script.onDialog([remark, ok](QDialog &d) {
        // A cast to a reference throws when the dialog is of another type, so an answer queued for
        // the wrong window stops the test instead of pressing a button there.
        auto &dialog = dynamic_cast<TF_syukkin_dlg &>(d);
        // Null and empty differ here. Passing `{}` gives a null string and leaves the remark the
        // dialog offers, while an empty but non-null string would overwrite it.
        if (!remark.isNull())
            dialog.E_BIKOU->setText(remark);
        (ok ? dialog.BB_OK : dialog.Button2)->click();
        // click() runs the button's handlers before it returns, so result() already holds the
        // outcome of the button just pressed.
        return dialog.result();
    });
}

// Answers the next clock-out dialog: selects one of the three break lengths, then presses OK or
// the other button. `breakChoice` indexes the radio buttons directly and has to be 0, 1 or 2.
// Choice 0 stores a break of zero, 1 and 2 stand for the company's two break lengths.
void answerClockOut(ScriptedInteraction &script, int breakChoice, bool ok)
{
    // As with the clock-in answer, the values are copied because the dialog appears after this
    // function has ended.
    script.onDialog([breakChoice, ok](QDialog &d) {
        auto &dialog = dynamic_cast<TF_taikin_dlg &>(d);
        QRadioButton *buttons[] = {dialog.RB_KYUKEI_TIME0, dialog.RB_KYUKEI_TIME1, dialog.RB_KYUKEI_TIME2};
        buttons[breakChoice]->setChecked(true);
        (ok ? dialog.BB_OK : dialog.Button2)->click();
        return dialog.result();
    });
}

// A card sheet window over a fresh database with three employees, one of them retired.
struct Fixture
{
    // `company` is the part of an UPDATE after SET, for example "SHIMEBI = '20'". The rows are
    // written before Master_Open and the window is built last, so the window starts with the
    // employees and company settings of this test.
    explicit Fixture(const QString &company = {})
    {
        // The employees go in out of code order, 0010 before 0001, so a list that comes out sorted
        // proves the sorting. Number 2 is the retired one and must not be offered.
        s.database.addEmployee(3, QStringLiteral("0010"), QStringLiteral("鈴木"));
        s.database.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        s.database.addEmployee(2, QStringLiteral("0002"), QStringLiteral("佐藤"), {}, true);
        // The text is pasted in as it stands and the statement has no WHERE, so it applies to all
        // rows of T_KAISYA. Several settings are separated by commas, as in "CUT_TIME = 15,
        // HYOJI_MODE = 60".
        if (!company.isEmpty())
            s.database.exec(QStringLiteral("UPDATE T_KAISYA SET ") + company);
        s.modules->DM_db_lookup.Master_Open();
        // The window keeps working with the services in `s`, so these have to outlive it. The
        // order of the members below sees to that.
        window = std::make_unique<TF_clocklog>(s);
        view = window.get();
        // Watches the grid's model during the whole test and turns a broken row or index signal
        // into a test failure. Tests that close the window drop this tester first.
        tester = std::make_unique<QAbstractItemModelTester>(
            view->RxDBGrid1->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    // Goes through `view` and not through `window`, which is empty once a test has released the
    // window to an MDI area.
    TF_clocklog &w() const { return *view; }
    // The records behind the sheet live in the data module, not in the window, so tests can still
    // ask about them after the window has closed.
    RecordSet &cards() const { return s.modules->DM_db_m.CDS_CLOCKLOG; }

    // Returns false if the window does not become active in time. Tests that send keys need this,
    // because without an active window there is no focus widget to receive them.
    bool show()
    {
        view->show();
        view->activateWindow();
        return QTest::qWaitForWindowActive(view);
    }

    // Chooses an entry as a click in the list does.
    void choose(const QString &entry)
    {
        // A window that was never shown has not been activated: its list is still empty.
        if (view->CB_SYAIN_NAME->count() == 0)
            view->FormActivate();
        // The entry has to match in the form the list shows, code, point, space and name, such as
        // "0001. 山田".
        const int index = view->CB_SYAIN_NAME->findText(entry);
        // A failed check leaves this helper only. The calling test runs on with the failure
        // recorded, and its later checks may fail as a consequence.
        QVERIFY2(index >= 0, qPrintable(entry));
        view->CB_SYAIN_NAME->setCurrentIndex(index);
        // Setting the index from code does not emit activated(), which Qt keeps for choices by the
        // user, so the signal is sent by hand. It is what opens the sheet.
        emit view->CB_SYAIN_NAME->activated(index);
    }

    // The sheet of March 2021 ("末日" closing unless the test's company says otherwise).
    void openMarch(const QDate &today = QDate(2021, 3, 5))
    {
        // Day and month are set before the employee is chosen, since the choice opens the sheet
        // for the month then set and places the current line on today. The employee is number 1,
        // the one that stored() reads.
        view->sheet().setToday(today);
        view->sheet().setYearMonth(2021, 3);
        choose(QStringLiteral("0001. 山田"));
    }

    // The sheet's position of a card serves directly as the grid's row, so records and grid lines
    // have to stand in the same order.
    int row(const QDate &day) const { return view->sheet().findCard(day); }
    QString shown(const QDate &day, const QString &field) const
    {
        // Takes the model's plain text and passes it through the window's cell hook, which may
        // rewrite it: a break stored as 0.75 comes back as "0:45". This gives the text as the user
        // reads it without painting anything.
        const QModelIndex index = cellIndex(day, field);
        GridCell cell{index.data().toString(), {}, {}, {}, {}, {}};
        view->RxDBGrid1->cellHook()(index, field, cell);
        return cell.text;
    }
    QModelIndex cellIndex(const QDate &day, const QString &field) const
    {
        // The column is found by field name in the model, so the tests do not depend on column
        // numbers.
        const auto *model = view->RxDBGrid1->recordSetModel();
        return model->index(row(day), int(model->columns().indexOf(field)));
    }
    QVariant stored(const QDate &day, const QString &field) const
    {
        // Asks the database itself, so a value held in the sheet but not yet written does not show
        // up here. The field name is put into the text because SQL cannot bind a column name; the
        // day is bound. The employee is fixed at 1, which suits sheets opened by openMarch.
        return s.database
            .query(QStringLiteral("SELECT %1 AS V FROM T_CLOCKLOG WHERE SYAIN_ID = 1 AND CARD_DATE = :D")
                       .arg(field),
                   {{QStringLiteral("D"), day}})
            .firstValue(QStringLiteral("V"));
    }
    // Sends a press and a release to the widget with the focus. simulateEvent is used because it
    // accepts the auto-repeat flag, with which tests imitate a key that is held down.
    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                  bool autoRepeat = false) const
    {
        // The focus widget is null unless a window of the program is active, so call show() on the
        // fixture before pressing keys.
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus != nullptr);
        QTest::simulateEvent(focus, true, key, modifiers, QString(), autoRepeat);
        QTest::simulateEvent(focus, false, key, modifiers, QString(), autoRepeat);
    }

    // Members are destroyed in reverse order: first the tester, then the window with its model,
    // last the services both rely on. Reordering these lines would let the window or the tester
    // outlive what they use.
    TestServices s;
    std::unique_ptr<TF_clocklog> window;
    // The window, also when a test has handed it to an MDI area.
    TF_clocklog *view = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// The leaving cell of a day as the grid draws it.
GridCell leavingCell(const Fixture &f, const QDate &day)
{
    // Unlike shown(), which gives the text alone, this asks the grid for the complete cell,
    // including the background and the hint that mark a forgotten clock-out.
    return f.view->RxDBGrid1->cell(f.cellIndex(day, QStringLiteral("OUT_TIME")), Qt::black);
}

// The mouse passing over a point of a widget.
void moveMouse(QWidget *widget, const QPoint &point)
{
    // No button is held, so this is a hover and not a drag. The real cursor stays where it is, and
    // because the event is sent and not posted, its effects are complete when the function
    // returns.
    QMouseEvent move(QEvent::MouseMove, QPointF(point), QPointF(widget->mapToGlobal(point)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// Collects the status tips that reach a widget.
class StatusTips final : public QObject
{
public:
    // Qt drops an event filter when the filter object is destroyed, so a collector on the stack
    // can simply go out of scope. It does not own the widget it watches.
    explicit StatusTips(QWidget &widget) { widget.installEventFilter(this); }
    QStringList tips;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::StatusTip)
            tips << static_cast<QStatusTipEvent *>(event)->tip();
        // False passes the event on, so watching does not change how the widget handles its status
        // tips.
        return false;
    }
};

// Counts the pixels for which `match` holds. QRect's bottom and right are the last row and column
// inside the rectangle, hence the <= in both loops. The rectangle is in pixels of the image and
// has to lie within it.
int countPixels(const QImage &image, const QRect &rect, const std::function<bool(QColor)> &match)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (match(image.pixelColor(x, y)))
                ++n;
    return n;
}

// The limits accept somewhat softened text edges but not pale blends: (0, 0, 255) counts, while
// half blue on white, about (128, 128, 255), does not because red and green reach 110.
bool isBlue(QColor c)
{
    return c.blue() > 150 && c.red() < 110 && c.green() < 110;
}

// Mirrors isBlue with red and blue exchanged. No pixel can satisfy both, since each needs more
// than 150 in a channel that the other holds below 110.
bool isRed(QColor c)
{
    return c.red() > 150 && c.blue() < 110 && c.green() < 110;
}

} // namespace

// Holds no data of its own, so the tests cannot influence one another through it. Those that need
// a window build a Fixture, and with it a fresh database.
class tst_Clocklog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so the database environment stands before a
    // Fixture is built.
    void initTestCase() { TestDatabase::initEnvironment(); }

    void windowAsDesigned()
    {
        // The window is not shown here, so the sizes and widths checked are those it has straight
        // after construction.
        Fixture f;
        TF_clocklog &w = f.w();
        // The window registers itself in the global pointer when it is built. The pointer is null
        // again once the window is destroyed, which other tests use to see that it is gone.
        QCOMPARE(F_clocklog, &w);
        QCOMPARE(w.objectName(), QStringLiteral("F_clocklog"));
        QCOMPARE(w.windowTitle(), QStringLiteral("クロックログ"));
        QCOMPARE(w.size(), QSize(391, 660));
        QCOMPARE(w.TB_IN_TIME->text(), QStringLiteral("　出勤 ［F1］　"));
        QCOMPARE(w.TB_OUT_TIME->text(), QStringLiteral("退勤 ［F2］"));
        QCOMPARE(w.TB_IN_TIME->iconSize(), QSize(24, 24));
        // The buttons show the program's own drawings, the menu entries the same ones.
        const auto image = [](const QIcon &icon) { return icon.pixmap(24, 24).toImage(); };
        // Checked first because two null images compare equal, and the comparisons that follow
        // would then pass without a single icon drawn.
        QVERIFY(!image(w.TB_IN_TIME->icon()).isNull());
        QCOMPARE(image(w.TB_IN_TIME->icon()), image(ToolIcons::clockIn()));
        QCOMPARE(image(w.TB_OUT_TIME->icon()), image(ToolIcons::clockOut()));
        QCOMPARE(image(w.A_IN_TIME->icon()), image(ToolIcons::clockIn()));
        QCOMPARE(image(w.A_CLOSE->icon()), image(ToolIcons::close()));
        QCOMPARE(w.CB_SYAIN_NAME->font().pixelSize(), 24);
        QCOMPARE(w.CB_SYAIN_NAME->maxVisibleItems(), 20);
        QVERIFY(!w.CB_SYAIN_NAME->isEditable());
        QCOMPARE(w.CB_SYAIN_NAME->toolTip(),
                 QStringLiteral("クロックログを表示する社員を選択します。CodeNoの入力もできます。"));
        QCOMPARE(w.L_TIME->font().pixelSize(), 19);
        QVERIFY(w.L_TIME->font().bold());
        QCOMPARE(w.BB_ZENGETSU->toolTip(), QStringLiteral("前の月のクロックログを表示します。"));
        QCOMPARE(w.BB_YOKUGETSU->toolTip(), QStringLiteral("翌月のクロックログを表示します。"));
        QCOMPARE(w.RxDBGrid1->toolTip(), QStringLiteral("ダブルクリックで選択している行を修正します。"));
        QCOMPARE(w.RxDBGrid1->font().pixelSize(), 15);
        QCOMPARE(w.Timer1->interval(), 1000);
        QVERIFY(w.Timer1->isActive());
        QVERIFY(w.mergedMenu() == w.MainMenu);

        // The opening month is the one whose pay period holds today.
        const PayPeriod::YearMonth month =
            PayPeriod::monthContaining(QDate::currentDate(), f.s.modules->DM_db_lookup.shimebi());
        // The sheet's month can differ from the calendar month. With closing day 20 the sheet of
        // March runs from 21 February to 20 March, so 21 March already belongs to April.
        QCOMPARE(w.sheet().year(), month.year);
        QCOMPARE(w.sheet().month(), month.month);
        QCOMPARE(w.L_MONTH->text(), QStringLiteral("%1年%2月").arg(month.year).arg(month.month));
        // No employee is chosen by opening the window; the sheet waits for a choice.
        QCOMPARE(w.sheet().selectedSyainId(), CardSheet::NoEmployee);

        // Columns in order with titles, widths and alignment.
        const QList<GridColumn> columns = w.RxDBGrid1->columns();
        QStringList fields, titles;
        QList<int> widths;
        for (const GridColumn &c : columns) {
            fields << c.fieldName;
            titles << c.title;
            widths << c.width;
            QCOMPARE(c.titleAlignment, Qt::Alignment(Qt::AlignHCenter));
        }
        QCOMPARE(fields,
                 (QStringList{"CARD_DATE", "YOBI", "IN_TIME", "OUT_TIME", "KYUKEI_TIME", "JITSUDO_TIME"}));
        QCOMPARE(titles, (QStringList{"日付", "曜日", "出勤時刻", "退勤時刻", "休憩時間", "実動時間"}));
        // The laid-out widths, or more where the widest text of a column would not fit in it
        // with room on both sides ("11.75 h" edge to edge in 58 pixels).
        const QList<int> laidOut{53, 30, 58, 58, 58, 58};
        // One sample of the widest text per column, in the same order as `laidOut`. The four-digit
        // "88.88 h" stands for durations in the decimal display.
        const QStringList widest{"12/31", "日", "23:59", "23:59", "88.88 h", "88.88 h"};
        const QFontMetrics cellFont(JapaneseFont::gothic(15));
        for (int i = 0; i < 6; ++i) {
            QVERIFY2(widths.at(i) >= laidOut.at(i), qPrintable(fields.at(i)));
            // Twelve pixels are left over for both sides together. A sample 50 pixels wide, for
            // instance, needs a column of 62, and then the laid-out 58 is not enough.
            QVERIFY2(widths.at(i) >= cellFont.horizontalAdvance(widest.at(i)) + 12, qPrintable(fields.at(i)));
        }
        QCOMPARE(columns.at(0).alignment, Qt::Alignment(Qt::AlignHCenter));
        QCOMPARE(columns.at(1).alignment, Qt::Alignment(Qt::AlignHCenter));
        for (int i = 2; i < 6; ++i)
            QCOMPARE(columns.at(i).alignment, Qt::Alignment(Qt::AlignRight));

        // The status bar's three empty panels.
        const QList<QLabel *> panels =
            w.StatusBar1->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        // Only direct children of the status bar are collected above, so a label nested inside
        // another widget there would not be counted as a panel.
        QCOMPARE(panels.size(), 3);
        QCOMPARE(panels.at(0)->width(), 100);
        QCOMPARE(panels.at(1)->width(), 100);
        QCOMPARE(panels.at(2)->width(), 50);
        for (const QLabel *panel : panels)
            QVERIFY(panel->text().isEmpty());
    }

    // A new database: nobody to punch for. The employee box says where employees come from,
    // and F1 and F2 say the same instead of doing nothing.
    // Whether the box's placeholder fits whole in the part of the box that shows the text.
    static bool hintRoom(const QComboBox &box)
    {
        // Rebuilds the box's geometry through the style and compares the width of the placeholder
        // with the edit field, which excludes the arrow. Qt Test runs slots without parameters
        // that return void, so this helper is not run as a test although it stands among them.
        QStyleOptionComboBox option;
        option.initFrom(&box);
        // initFrom fills just the general part of the option. The frame has to be set by hand, as
        // it takes room away from the text.
        option.frame = true;
        const QRect field =
            box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box);
        return QFontMetrics(box.font()).horizontalAdvance(box.placeholderText()) <= field.width();
    }

    void firstStartSaysWhatToDoFirst()
    {
        Fixture f;
        // The fixture has already loaded its three employees, so after the deletion the master
        // data is read again, and FormActivate then rebuilds the list from it.
        f.s.database.exec(QStringLiteral("DELETE FROM T_SYAIN"));
        f.s.modules->DM_db_lookup.Master_Open();
        QVERIFY(f.show());
        TF_clocklog &w = f.w();
        w.FormActivate();
        const QString text = QStringLiteral("社員が登録されていません（処理 → 社員 で登録します）");
        QCOMPARE(w.CB_SYAIN_NAME->count(), 0);
        QCOMPARE(w.CB_SYAIN_NAME->placeholderText(), text);
        // Readable to its end in the box.
        QVERIFY(hintRoom(*w.CB_SYAIN_NAME));
        // The focus is put back into the box before each key, because pressKey sends to whichever
        // widget has the focus at that moment.
        for (Qt::Key key : {Qt::Key_F1, Qt::Key_F2}) {
            w.CB_SYAIN_NAME->setFocus();
            f.pressKey(key);
            QCOMPARE(f.s.script.lastMessage(), text);
            QCOMPARE(f.s.script.messages().last().icon, Interaction::Icon::Information);
        }
        // One message for each of the two keys, and no punch dialog behind either of them.
        QCOMPARE(f.s.script.messages().size(), 2);
        QCOMPARE(f.s.script.dialogTitles(), QStringList());

        // Once somebody is registered the box is plainly empty until a choice, and the keys
        // wait for one.
        f.s.database.addEmployee(5, QStringLiteral("0005"), QStringLiteral("田中"));
        f.s.modules->DM_db_lookup.Master_Open();
        w.FormActivate();
        QCOMPARE(w.CB_SYAIN_NAME->count(), 1);
        QCOMPARE(w.CB_SYAIN_NAME->placeholderText(), QString());
        QCOMPARE(w.CB_SYAIN_NAME->currentIndex(), -1);
        QCOMPARE(w.CB_SYAIN_NAME->currentText(), QString());
        // The box has to have its designed 24 pixel font once the hint has gone.
        QCOMPARE(w.CB_SYAIN_NAME->font().pixelSize(), 24);
        w.CB_SYAIN_NAME->setFocus();
        f.pressKey(Qt::Key_F1);
        // Still the two messages from before: with employees registered but none chosen, F1 is
        // silent.
        QCOMPARE(f.s.script.messages().size(), 2);

        // Choosing the new employee by the keyboard opens the card.
        f.pressKey(Qt::Key_Down);
        // With nothing selected, the Down key moves from index -1 to the first entry, and that
        // choice opens the sheet just as a click does.
        QCOMPARE(w.CB_SYAIN_NAME->currentText(), QStringLiteral("0005. 田中"));
        QVERIFY(w.sheet().isOpen());
        QVERIFY(!w.sheet().cards().isEmpty());
    }

    void actionsAndMenus_data()
    {
        // `name` is the object name by which the test finds the action in the window. An empty key
        // sequence means the action has no shortcut, and an empty hint that it has no status tip.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("hint");
        QTest::newRow("A_IN_TIME") << "A_IN_TIME"
                                   << "出勤" << QKeySequence(Qt::Key_F1) << "出勤時刻を打刻します。";
        QTest::newRow("A_OUT_TIME") << "A_OUT_TIME"
                                    << "退勤" << QKeySequence(Qt::Key_F2) << "退勤時刻を打刻します。";
        QTest::newRow("A_LOAD") << "A_LOAD"
                                << "修正" << QKeySequence() << "";
        QTest::newRow("A_DELETE") << "A_DELETE"
                                  << "行の削除" << QKeySequence() << "";
        QTest::newRow("A_RIREKI") << "A_RIREKI"
                                  << "修正履歴" << QKeySequence()
                                  << "この期間のカードの修正履歴を表示します。";
        QTest::newRow("A_ZENGETSU") << "A_ZENGETSU"
                                    << "前月" << QKeySequence() << "前の月のクロックログを表示します。";
        QTest::newRow("A_YOKUGETSU") << "A_YOKUGETSU"
                                     << "翌月" << QKeySequence() << "翌月のクロックログを表示します。";
        QTest::newRow("A_EXCEL") << "A_EXCEL"
                                 << "Excel出力" << QKeySequence(Qt::Key_F9)
                                 << "クロックログをExcelに書き出します。";
        QTest::newRow("A_CSV_OUT") << "A_CSV_OUT"
                                   << "テキストファイル出力" << QKeySequence() << "";
        QTest::newRow("A_CLOSE") << "A_CLOSE"
                                 << "閉じる" << QKeySequence(Qt::Key_F12) << "この画面を閉じます。";
    }

    void actionsAndMenus()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, key);
        QFETCH(QString, hint);
        Fixture f;
        auto *action = f.w().findChild<QAction *>(name);
        QVERIFY(action != nullptr);
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->shortcut(), key);
        QCOMPARE(action->statusTip(), hint);
        // Without auto-repeat, a function key held down triggers its action once and not again and
        // again.
        QVERIFY(!action->autoRepeat());

        // Separators are written as "-", so a single comparison covers the order of the entries
        // and their grouping.
        QStringList menu;
        for (const QAction *a : f.w().MainMenu->actions())
            menu << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        QCOMPARE(f.w().MainMenu->title(), QStringLiteral("ファイル(&A)"));
        QCOMPARE(menu, (QStringList{"A_IN_TIME", "A_OUT_TIME", "-", "A_LOAD", "-", "A_ZENGETSU",
                                    "A_YOKUGETSU", "-", "A_EXCEL", "A_CSV_OUT", "-", "A_CLOSE"}));
        QStringList popup;
        for (const QAction *a : f.w().PopupMenu1->actions())
            popup << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        // Deleting a line and its correction history are offered in the context menu only; the
        // main menu list above contains neither. Correcting a card stands in both.
        QCOMPARE(popup, (QStringList{"A_LOAD", "A_DELETE", "-", "A_RIREKI"}));
    }

    void activationListsActiveEmployeesAndEmptiesTheSheet()
    {
        Fixture f;
        QVERIFY(f.show());
        TF_clocklog &w = f.w();
        QStringList entries;
        for (int i = 0; i < w.CB_SYAIN_NAME->count(); ++i)
            entries << w.CB_SYAIN_NAME->itemText(i);
        // Sorted by code although 0010 was inserted first. The retired 0002 is left out.
        QCOMPARE(entries, (QStringList{"0001. 山田", "0010. 鈴木"}));
        QCOMPARE(w.CB_SYAIN_NAME->currentIndex(), -1);
        QVERIFY(!w.sheet().isOpen());

        f.openMarch();
        QVERIFY(w.sheet().isOpen());
        // One line for each day of March, even though the database held no cards before the sheet
        // was opened.
        QCOMPARE(w.RxDBGrid1->model()->rowCount(), 31);
        // A new employee added meanwhile shows after the next activation only.
        f.s.database.addEmployee(4, QStringLiteral("0005"), QStringLiteral("田中"));
        // The box still shows the old list, since a new row in the table reaches it no earlier
        // than the next activation.
        QCOMPARE(w.CB_SYAIN_NAME->count(), 2);
        // The setting is a text, "True" or "False". The window takes it over when it is activated,
        // so changing it alone has no effect yet.
        f.s.copies.ShowHint = QStringLiteral("False");
        w.FormActivate();
        QVERIFY(!w.showsHints());
        QCOMPARE(w.CB_SYAIN_NAME->count(), 3);
        // 0005 sorts between 0001 and 0010, hence index 1 and not the end of the list.
        QCOMPARE(w.CB_SYAIN_NAME->itemText(1), QStringLiteral("0005. 田中"));
        QCOMPARE(w.CB_SYAIN_NAME->currentIndex(), -1);
        QVERIFY(w.CB_SYAIN_NAME->currentText().isEmpty());
        QVERIFY(w.sheet().employeeText().isEmpty());
        QVERIFY(!w.sheet().isOpen());
        QCOMPARE(w.RxDBGrid1->model()->rowCount(), 0);
        // Punches on no sheet do nothing, not even take a time.
        int clockReads = 0;
        // Replaces the clock with one that counts its readings, so the test can tell a command
        // that stopped at once from one that began a punch and gave up later.
        f.s.clock = [&] {
            ++clockReads;
            return at(2021, 3, 5, 8, 0);
        };
        w.A_IN_TIME->trigger();
        w.A_OUT_TIME->trigger();
        w.A_LOAD->trigger();
        w.A_DELETE->trigger();
        QCOMPARE(clockReads, 0);
        QCOMPARE(f.s.passwordChecks, 0);
        QVERIFY(f.s.script.messages().isEmpty());
        f.s.copies.ShowHint = QStringLiteral("True");
        w.FormActivate();
        QVERIFY(w.showsHints());
    }

    void comingBackFromAnotherChildReloads()
    {
        Fixture f;
        // Ownership passes to the MDI area, and the fixture's unique_ptr is empty from here on.
        // The fixture's helpers go on working through `view`. `area` is declared after the fixture
        // and so is destroyed before the services the window uses.
        TF_clocklog *w = f.window.release();
        QMdiArea area;
        area.resize(900, 800);
        QMdiSubWindow *sheetWindow = area.addSubWindow(w);
        // Closing the subwindow deletes it together with the card window inside, which the end of
        // this test waits for.
        sheetWindow->setAttribute(Qt::WA_DeleteOnClose);
        auto *other = new QLineEdit;
        QMdiSubWindow *otherWindow = area.addSubWindow(other);
        area.show();
        sheetWindow->show();
        otherWindow->show();
        area.setActiveSubWindow(sheetWindow);
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QCOMPARE(w->CB_SYAIN_NAME->count(), 2);
        f.openMarch();
        QVERIFY(w->sheet().isOpen());

        // A dialog taking the focus for a while leaves the sheet as it is.
        area.setActiveSubWindow(nullptr);
        // No other child window was active in between, so this return must not count as a new
        // activation that empties the sheet.
        area.setActiveSubWindow(sheetWindow);
        QVERIFY(w->sheet().isOpen());
        QCOMPARE(w->CB_SYAIN_NAME->currentText(), QStringLiteral("0001. 山田"));

        // Another child window, then back: the list is read again and no sheet is open.
        area.setActiveSubWindow(otherWindow);
        // Leaving for the other child does not close the sheet. It is the return that reads the
        // list again and empties it.
        QVERIFY(w->sheet().isOpen());
        area.setActiveSubWindow(sheetWindow);
        QVERIFY(!w->sheet().isOpen());
        QCOMPARE(w->CB_SYAIN_NAME->currentIndex(), -1);
        QCOMPARE(w->RxDBGrid1->model()->rowCount(), 0);

        // Closing the child through its command keeps the layout and frees the window.
        f.s.copies.GridSave = QStringLiteral("True");
        // The tester goes before the window is closed, because closing frees the model it watches.
        f.tester.reset();
        // From here on `w` may be deleted as soon as the event loop runs, so the checks below use
        // the global pointer, the record set and the file, and not `w`.
        w->A_CLOSE->trigger();
        // Deletion on close takes effect in the event loop, so the check has to be repeated until
        // the pointer has been cleared.
        QTRY_VERIFY(F_clocklog == nullptr);
        QVERIFY(!f.cards().isOpen());
        QVERIFY(QFileInfo::exists(f.s.copies.GRIDPass + QStringLiteral("/F_clocklog.grd")));
    }

    void choosingAnEmployeeOpensOneLinePerDay()
    {
        // Closing day 20: the sheet of a month starts on the 21st of the month before and ends on
        // the 20th.
        Fixture f(QStringLiteral("SHIMEBI = '20'"));
        QVERIFY(f.show());
        TF_clocklog &w = f.w();
        w.sheet().setToday(QDate(2021, 3, 10));
        w.sheet().setYearMonth(2021, 3);
        // Counts how often the data module reports changed cards. Opening the sheet creates 28 of
        // them but must report once.
        QSignalSpy applied(&f.s.modules->DM_db_m, &TDM_db_m::cardsChanged);
        f.choose(QStringLiteral("0010. 鈴木"));
        QCOMPARE(w.sheet().selectedSyainId(), 3);
        // Eight days from 21 to 28 February and twenty in March make 28.
        QCOMPARE(w.RxDBGrid1->model()->rowCount(), 28); // 2/21 .. 3/20
        QCOMPARE(applied.count(), 1);
        QCOMPARE(f.s.database.count(QStringLiteral("T_CLOCKLOG")), 28);
        QCOMPARE(w.RxDBGrid1->model()->index(0, 0).data().toString(), QStringLiteral("2/21"));
        QCOMPARE(w.RxDBGrid1->model()->index(27, 0).data().toString(), QStringLiteral("3/20"));
        // Rows 0 to 7 are the February days, so 1 March is row 8 and 10 March row 17.
        QCOMPARE(w.RxDBGrid1->currentIndex().row(), 17); // today, 3/10
        QCOMPARE(w.RxDBGrid1->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

        // Previous and next month follow the label and the sheet.
        w.BB_ZENGETSU->click();
        QCOMPARE(w.L_MONTH->text(), QStringLiteral("2021年2月"));
        // The sheet of February starts on 21 January, again because of the closing day.
        QCOMPARE(f.cards().value(0, QStringLiteral("CARD_DATE")).toDateTime().date(), QDate(2021, 1, 21));
        // Today, 10 March, lies outside this period, so the first line becomes the current one.
        QCOMPARE(w.RxDBGrid1->currentIndex().row(), 0);
        // Starts from December so that the next step has to carry over into January of the
        // following year.
        w.sheet().setYearMonth(2020, 12);
        w.BB_YOKUGETSU->click();
        QCOMPARE(w.L_MONTH->text(), QStringLiteral("2021年1月"));
        // Across the turn of the year only the target period was filled.
        QCOMPARE(f.s.database.count(QStringLiteral("T_CLOCKLOG"), QStringLiteral("CARD_DATE > '2021-03-20'")),
                 0);
        QVERIFY(f.s.script.messages().isEmpty());
    }

    void typedCodeChoosesTheEmployee()
    {
        Fixture f;
        // 1111 and 1112 share three digits and 1000 sorts before both, so the typed code has to be
        // searched as a whole to land on the right entry.
        for (const auto &[id, code] : {std::pair{5, "1111"}, std::pair{6, "1112"}, std::pair{7, "1000"}})
            f.s.database.addEmployee(id, QString::fromLatin1(code),
                                     QStringLiteral("社員") + QString::number(id));
        // The employee list has to be read again before the window is shown, because the first
        // activation fills the box from it.
        f.s.modules->DM_db_lookup.reloadEmployees();
        QVERIFY(f.show());
        TF_clocklog &w = f.w();
        w.CB_SYAIN_NAME->setFocus();
        // Counts openings to show that typing "0010" opens a sheet when the choice changes and not
        // at all four keys.
        QSignalSpy opened(&w.sheet(), &CardSheet::opened);
        QTest::keyClicks(w.CB_SYAIN_NAME, QStringLiteral("0010"));
        QCOMPARE(w.CB_SYAIN_NAME->currentText(), QStringLiteral("0010. 鈴木"));
        QVERIFY(w.sheet().isOpen());
        QCOMPARE(w.sheet().selectedSyainId(), 3);
        // "0" chose 0001, "001" moved to 0010: every change opened the sheet then chosen.
        QCOMPARE(opened.count(), 2);

        // A new run after a pause; repeated digits search the whole text, not the first digit.
        QTest::qWait(1100);
        QTest::keyClicks(w.CB_SYAIN_NAME, QStringLiteral("1111"));
        // "1" selects 1000, "11" moves to 1111, and the last two digits keep it. Stepping through
        // the entries that begin with "1" would have run on past 1111.
        QCOMPARE(w.CB_SYAIN_NAME->currentText(), QStringLiteral("1111. 社員5"));
        QCOMPARE(w.sheet().selectedSyainId(), 5);
        QVERIFY(f.s.script.messages().isEmpty());
    }

    void durationsByDisplayMode_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        // The mode is the value of HYOJI_MODE: 60 shows hours and minutes, 10 shows hours with two
        // decimals and an "h".
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.75 in 60") << "KYUKEI_TIME" << QVariant(0.75) << 60 << "0:45";
        QTest::newRow("0.75 in 10") << "KYUKEI_TIME" << QVariant(0.75) << 10 << "0.75 h";
        // 1.9999 hours are 119.994 minutes, rounded to 120. The full hour has to carry, giving
        // 2:00 and neither 1:59 nor 1:60.
        QTest::newRow("1.9999 in 60 carries") << "JITSUDO_TIME" << QVariant(1.9999) << 60 << "2:00";
        QTest::newRow("1.9999 in 10") << "JITSUDO_TIME" << QVariant(1.9999) << 10 << "2.00 h";
        QTest::newRow("7.5 in 60") << "JITSUDO_TIME" << QVariant(7.5) << 60 << "7:30";
        // The sign stands once before the whole duration: -1.25 hours are one hour and 15 minutes,
        // shown as -1:15.
        QTest::newRow("negative in 60") << "JITSUDO_TIME" << QVariant(-1.25) << 60 << "-1:15";
        // Null means no duration was recorded and shows as blank, not as 0:00.
        QTest::newRow("null in 60") << "KYUKEI_TIME" << QVariant() << 60 << "";
        QTest::newRow("null in 10") << "JITSUDO_TIME" << QVariant() << 10 << "";
        // The hook converts the duration columns only. For IN_TIME the text has to stay, although
        // 0.75 would be a valid duration.
        QTest::newRow("other field untouched") << "IN_TIME" << QVariant(0.75) << 60 << "9:00";
    }

    void durationsByDisplayMode()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(int, mode);
        QFETCH(QString, text);
        // The cell starts with a text of its own, so rows that expect a blank show that it was
        // cleared and the last row shows that it was left alone.
        GridCell cell{QStringLiteral("9:00"), Qt::black, Qt::AlignRight, {}, {}, {}};
        // The conversion is a static function, so these rows need neither a window nor a database.
        TF_clocklog::cardCell(field, value, mode, cell);
        QCOMPARE(cell.text, text);
        QCOMPARE(cell.textColour, QColor(Qt::black));
    }

    void gridShowsTheCardsByDisplayMode()
    {
        Fixture f;
        const QDate day(2021, 3, 3);
        const QDate other(2021, 3, 4);
        f.s.database.addCard(1, day, at(2021, 3, 3, 9, 0), at(2021, 3, 3, 17, 45), 0.75);
        f.s.database.addCard(1, other, at(2021, 3, 4, 8, 0), at(2021, 3, 4, 18, 0), 1.9999);
        f.openMarch();
        QCOMPARE(f.shown(day, QStringLiteral("IN_TIME")), QStringLiteral("9:00"));
        QCOMPARE(f.shown(day, QStringLiteral("OUT_TIME")), QStringLiteral("17:45"));
        QCOMPARE(f.shown(day, QStringLiteral("KYUKEI_TIME")), QStringLiteral("0:45"));
        // From 9:00 to 17:45 is 8:45, less the 0:45 break leaves 8:00.
        QCOMPARE(f.shown(day, QStringLiteral("JITSUDO_TIME")), QStringLiteral("8:00"));
        QCOMPARE(f.shown(other, QStringLiteral("KYUKEI_TIME")), QStringLiteral("2:00"));
        QCOMPARE(f.shown(QDate(2021, 3, 9), QStringLiteral("KYUKEI_TIME")), QString());
        // A changed display mode shows at the next painting.
        f.s.database.exec(QStringLiteral("UPDATE T_KAISYA SET HYOJI_MODE = 10"));
        // The sheet is not opened again. Once the company row has been reloaded, the same cells
        // give 0.75 h where they gave 0:45.
        f.s.modules->DM_db_lookup.reloadCompany();
        QCOMPARE(f.shown(day, QStringLiteral("KYUKEI_TIME")), QStringLiteral("0.75 h"));
        QCOMPARE(f.shown(day, QStringLiteral("JITSUDO_TIME")), QStringLiteral("8.00 h"));
        QCOMPARE(f.shown(other, QStringLiteral("KYUKEI_TIME")), QStringLiteral("2.00 h"));
    }

    void weekendColoursOnTheWeekdayCellOnly()
    {
        Fixture f;
        QVERIFY(f.show());
        // With 1 March as today the selected line is the first one, so its highlight colours stay
        // away from the days examined below.
        f.openMarch(QDate(2021, 3, 1));
        DataGrid *grid = f.w().RxDBGrid1;
        grid->clearFocus();
        // Lets pending layout and paint events finish, so the picture shows the opened sheet.
        QApplication::processEvents();
        const QImage image = grid->viewport()->grab().toImage();
        // visualRect gives logical coordinates, but the picture has device pixels. On a screen
        // with ratio 2, a cell starting at 30 starts at pixel 60 in the image.
        auto rectOf = [&](const QDate &day, const QString &field) {
            QRect r = grid->visualRect(f.cellIndex(day, field));
            const qreal ratio = image.devicePixelRatio();
            return QRect(int(r.left() * ratio), int(r.top() * ratio), int(r.width() * ratio),
                         int(r.height() * ratio));
        };
        const QDate saturday(2021, 3, 6), sunday(2021, 3, 7), monday(2021, 3, 8);
        // More than three matching pixels are asked for, so a stray pixel does not pass for
        // coloured text.
        QVERIFY(countPixels(image, rectOf(saturday, "YOBI"), isBlue) > 3);
        QCOMPARE(countPixels(image, rectOf(saturday, "YOBI"), isRed), 0);
        QVERIFY(countPixels(image, rectOf(sunday, "YOBI"), isRed) > 3);
        QCOMPARE(countPixels(image, rectOf(sunday, "YOBI"), isBlue), 0);
        for (const QDate &day : {saturday, sunday, monday}) {
            QCOMPARE(countPixels(image, rectOf(day, "CARD_DATE"), isBlue), 0);
            QCOMPARE(countPixels(image, rectOf(day, "CARD_DATE"), isRed), 0);
            // Dark pixels prove that the date text was really drawn. Without this, the two zero
            // counts before it would also hold for an empty rectangle.
            QVERIFY(countPixels(image, rectOf(day, "CARD_DATE"),
                                [](QColor c) { return c.lightness() < 100; }) > 3);
        }
        QCOMPARE(countPixels(image, rectOf(monday, "YOBI"), isBlue), 0);
        QCOMPARE(countPixels(image, rectOf(monday, "YOBI"), isRed), 0);
    }

    void punchingWithTheKeys()
    {
        // Times are cut to quarters of an hour, and the two break lengths offered are 1:00 and
        // 0:45.
        Fixture f(QStringLiteral("CUT_TIME = 15, KYUKEI_TIME1 = 1.0, KYUKEI_TIME2 = 0.75, HYOJI_MODE = 60"));
        QVERIFY(f.show());
        const QDate day(2021, 3, 5);
        f.openMarch(day);
        TF_clocklog &w = f.w();
        w.CB_SYAIN_NAME->setFocus();

        // Cancelled: nothing is written.
        f.s.clock = [] { return at(2021, 3, 5, 8, 1); };
        answerClockIn(f.s.script, QStringLiteral("直行"), false);
        f.pressKey(Qt::Key_F1);
        QCOMPARE(f.s.script.dialogTitles(), QStringList{QStringLiteral("出勤")});
        // The card of the day exists, because opening the sheet created it, but the cancelled
        // punch has left its arrival null.
        QVERIFY(RecordSet::isNullValue(f.stored(day, QStringLiteral("IN_TIME"))));

        // OK: the rounded arrival and the remark are stored and shown on today's line.
        int clockReads = 0;
        // The clock is read once per punch, so the time shown in the dialog and the time stored
        // cannot differ when the minute turns in between.
        f.s.clock = [&] {
            ++clockReads;
            return at(2021, 3, 5, 8, 1);
        };
        answerClockIn(f.s.script, QStringLiteral("直行"), true);
        f.pressKey(Qt::Key_F1);
        QCOMPARE(clockReads, 1);
        // An arrival is rounded up to the next quarter: 8:01 becomes 8:15.
        QCOMPARE(f.stored(day, QStringLiteral("IN_TIME")).toDateTime(), at(2021, 3, 5, 8, 15));
        QCOMPARE(f.stored(day, QStringLiteral("BIKOU")).toString(), QStringLiteral("直行"));
        QCOMPARE(f.shown(day, QStringLiteral("IN_TIME")), QStringLiteral("8:15"));
        QCOMPARE(w.RxDBGrid1->currentIndex().row(), f.row(day));
        // F1 was pressed in the employee box; after the punch the focus is in the grid, on today's
        // line.
        QVERIFY(w.RxDBGrid1->hasFocus());

        // Held down or pressed again: the second press sees the first punch.
        f.pressKey(Qt::Key_F1, Qt::NoModifier, true);
        f.pressKey(Qt::Key_F2, Qt::NoModifier, true);
        // The two dialogs are the cancelled and the accepted one. The auto-repeated keys have
        // opened none.
        QCOMPARE(f.s.script.dialogTitles().size(), 2);
        f.pressKey(Qt::Key_F1);
        // The refusal shows the stored time beside the one the key would have punched.
        QCOMPARE(f.s.script.lastMessage(), QStringLiteral("打刻済みです。\r\n\r\n8:15 → 8:15"));
        QCOMPARE(f.s.script.dialogTitles().size(), 2);

        // Clock-out with the first break; the remark offered is the card's.
        f.s.clock = [] { return at(2021, 3, 5, 17, 14); };
        // Checks the offered values inside the dialog. If one differs, the handler returns
        // Rejected without pressing OK, nothing is stored and the comparisons after the key press
        // fail.
        f.s.script.onDialog([](QDialog &d) {
            auto &dialog = dynamic_cast<TF_taikin_dlg &>(d);
            // In the clock-out dialog the label L_IN_TIME shows the leaving time, already rounded,
            // and not the arrival.
            if (dialog.E_BIKOU->text() != QStringLiteral("直行") ||
                dialog.L_IN_TIME->text() != QStringLiteral("2021/03/05(金) 17:00") ||
                dialog.L_SYAIN_NAME->text() != QStringLiteral("0001. 山田　さん") ||
                dialog.RB_KYUKEI_TIME1->text() != QStringLiteral("1:00") ||
                dialog.RB_KYUKEI_TIME2->text() != QStringLiteral("0:45"))
                return int(QDialog::Rejected);
            dialog.RB_KYUKEI_TIME2->setChecked(true);
            dialog.BB_OK->click();
            return dialog.result();
        });
        f.pressKey(Qt::Key_F2);
        // A leaving time is rounded down: 17:14 becomes 17:00, the opposite direction to an
        // arrival.
        QCOMPARE(f.stored(day, QStringLiteral("OUT_TIME")).toDateTime(), at(2021, 3, 5, 17, 0));
        QCOMPARE(f.stored(day, QStringLiteral("KYUKEI_TIME")).toDouble(), 0.75);
        QCOMPARE(f.shown(day, QStringLiteral("OUT_TIME")), QStringLiteral("17:00"));
        QCOMPARE(f.shown(day, QStringLiteral("KYUKEI_TIME")), QStringLiteral("0:45"));
        // From 8:15 to 17:00 is 8:45, less the 0:45 break leaves 8:00.
        QCOMPARE(f.shown(day, QStringLiteral("JITSUDO_TIME")), QStringLiteral("8:00"));
        QVERIFY2(f.s.script.unexpected().isEmpty(), qPrintable(f.s.script.unexpected().join('\n')));
    }

    void rePunchAsksYesOrNo()
    {
        // This company setting turns the refusal of a second punch into a question. The test
        // before this one, without the setting, gets the refusal.
        Fixture f(QStringLiteral("OVERWRITE_FLG = '○'"));
        const QDate day(2021, 3, 5);
        f.s.database.addCard(1, day, at(2021, 3, 5, 9, 0), at(2021, 3, 5, 18, 0), 1.0, QStringLiteral("前"));
        QVERIFY(f.show());
        f.openMarch(day);
        f.s.clock = [] { return at(2021, 3, 5, 8, 30); };
        const QString question = QStringLiteral(
            "すでに出勤時刻が打刻されています。\r\n\r\n現在の時刻で更新しますか？\r\n\r\n9:00 → 8:30");

        // The null remark leaves the dialog's own text in place. OK in the dialog is not enough
        // for a second punch: with No to the question, the stored 9:00 stays.
        answerClockIn(f.s.script, {}, true);
        f.s.script.answer(Interaction::No);
        f.w().A_IN_TIME->trigger();
        QCOMPARE(f.s.script.lastMessage(), question);
        QCOMPARE(f.stored(day, QStringLiteral("IN_TIME")).toDateTime(), at(2021, 3, 5, 9, 0));

        answerClockIn(f.s.script, QStringLiteral("後"), true);
        f.s.script.answer(Interaction::Yes);
        f.w().A_IN_TIME->trigger();
        QCOMPARE(f.stored(day, QStringLiteral("IN_TIME")).toDateTime(), at(2021, 3, 5, 8, 30));
        QCOMPARE(f.stored(day, QStringLiteral("BIKOU")).toString(), QStringLiteral("後"));

        // Punched again, the clock-out offers the card's break (1:00, the first length).
        bool offeredTheCardsBreak = false;
        // Capturing by reference is possible here because the trigger below runs the dialog to its
        // end while the local variables still exist.
        f.s.script.onDialog([&](QDialog &d) {
            auto &dialog = dynamic_cast<TF_taikin_dlg &>(d);
            offeredTheCardsBreak = dialog.RB_KYUKEI_TIME1->isChecked();
            // Chooses another break than the one offered, so the zero stored later must come from
            // this dialog and not from the old card.
            dialog.RB_KYUKEI_TIME0->setChecked(true);
            dialog.BB_OK->click();
            return dialog.result();
        });
        f.s.script.answer(Interaction::Yes);
        f.s.clock = [] { return at(2021, 3, 5, 19, 0); };
        f.w().A_OUT_TIME->trigger();
        QVERIFY(offeredTheCardsBreak);
        QCOMPARE(f.s.script.lastMessage(),
                 QStringLiteral("すでに退勤時刻が打刻されています。\r\n\r\n現在の時刻で更新しますか？\r\n\r\n"
                                "18:00 → 19:00"));
        QCOMPARE(f.stored(day, QStringLiteral("OUT_TIME")).toDateTime(), at(2021, 3, 5, 19, 0));
        QCOMPARE(f.stored(day, QStringLiteral("KYUKEI_TIME")).toDouble(), 0.0);
        // From 8:30 to 19:00 is 10:30, and no break is taken off.
        QCOMPARE(f.shown(day, QStringLiteral("JITSUDO_TIME")), QStringLiteral("10:30"));
        // Also proves that each queued dialog and answer was really asked for, so a punch that
        // skipped its question would be noticed.
        QVERIFY(f.s.script.allAnswersUsed());
        QVERIFY(f.s.script.unexpected().isEmpty());
    }

    void remarkOutsideWindows31JIsRefusedInTheDialog()
    {
        Fixture f;
        const QDate day(2021, 3, 5);
        f.openMarch(day);
        f.s.clock = [] { return at(2021, 3, 5, 8, 0); };
        bool stayedOpen = false;
        f.s.script.onDialog([&](QDialog &d) {
            auto &dialog = dynamic_cast<TF_syukkin_dlg &>(d);
            // The dialog is shown so that isVisible() can tell afterwards whether the first OK
            // closed it.
            dialog.show();
            dialog.E_BIKOU->setText(QStringLiteral("会議🙂"));
            // The emoji has no code in Windows-31J, so this OK has to warn and leave both the
            // dialog and the typed text for correction. The second OK, with the shortened text,
            // closes it.
            dialog.BB_OK->click();
            stayedOpen = dialog.isVisible() && dialog.E_BIKOU->text() == QStringLiteral("会議🙂");
            dialog.E_BIKOU->setText(QStringLiteral("会議"));
            dialog.BB_OK->click();
            return dialog.result();
        });
        f.w().A_IN_TIME->trigger();
        QVERIFY(stayedOpen);
        // One warning for the first OK and none for the second.
        QCOMPARE(f.s.script.messages().size(), 1);
        QCOMPARE(f.s.script.messages().first().icon, Interaction::Icon::Warning);
        QCOMPARE(f.stored(day, QStringLiteral("BIKOU")).toString(), QStringLiteral("会議"));
        QCOMPARE(f.stored(day, QStringLiteral("IN_TIME")).toDateTime(), at(2021, 3, 5, 8, 0));
    }

    void punchRemarkTooLongOrWithControlCharacters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("messages");
        // One hundred full-width characters take two bytes each, exactly the 200 bytes that the
        // message gives as the limit.
        const QString hundred(100, QChar(0x3042));
        // The five characters in excess are of another kind, so the stored text shows that the end
        // was cut and the first hundred kept.
        QTest::newRow("105 characters: cut and said")
            << hundred + QString(5, QChar(0x3044)) << hundred
            << QStringList{
                   QStringLiteral("備考は200バイト（全角100文字）までです。超えた部分を切り捨てました。")};
        // The typed wave dash is stored as the full-width tilde, a different character of nearly
        // the same look. This happens without a message, hence the empty list.
        QTest::newRow("wave dash as Linux types it")
            << QStringLiteral("9時〜") << QStringLiteral("9時～") << QStringList();
    }

    void punchRemarkTooLongOrWithControlCharacters()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QStringList, messages);
        Fixture f;
        const QDate day(2021, 3, 5);
        f.openMarch(day);
        f.s.clock = [] { return at(2021, 3, 5, 8, 0); };
        answerClockIn(f.s.script, typed, true);
        f.w().A_IN_TIME->trigger();
        // Compares the complete list, so an additional message fails the test as well as an absent
        // one.
        QCOMPARE(f.s.script.messageTexts(), messages);
        QCOMPARE(f.stored(day, QStringLiteral("BIKOU")).toString(), stored);
    }

    void escapeInPunchRemarkIsRefused()
    {
        Fixture f;
        const QDate day(2021, 3, 5);
        f.openMarch(day);
        f.s.clock = [] { return at(2021, 3, 5, 8, 0); };
        bool stayedOpen = false;
        f.s.script.onDialog([&](QDialog &d) {
            auto &dialog = dynamic_cast<TF_syukkin_dlg &>(d);
            dialog.show();
            // The hex escape ends at the bracket, which is no hex digit, so the text contains the
            // Escape character followed by "[2K".
            dialog.E_BIKOU->setText(QStringLiteral("会議\x1b[2K"));
            dialog.BB_OK->click();
            stayedOpen = dialog.isVisible();
            dialog.E_BIKOU->setText(QStringLiteral("会議"));
            dialog.BB_OK->click();
            return dialog.result();
        });
        f.w().A_IN_TIME->trigger();
        QVERIFY(stayedOpen);
        // The message names the character in caret form and by code point, since it has no visible
        // shape of its own.
        QCOMPARE(
            f.s.script.messageTexts(),
            QStringList{QStringLiteral("制御文字 ^[ (U+001B) は入力できません。\r\n取り除いてください。")});
        QCOMPARE(f.stored(day, QStringLiteral("BIKOU")).toString(), QStringLiteral("会議"));
    }

    void deleteKeyNeverDeletes()
    {
        Fixture f;
        QVERIFY(f.show());
        f.openMarch();
        TF_clocklog &w = f.w();
        // A Delete shortcut of the surroundings must not fire from inside the window either.
        QAction outside(&w);
        // A shortcut for the whole window fires when no widget inside claims the key. That makes
        // this action a detector for a Delete key that gets through.
        outside.setShortcut(Qt::Key_Delete);
        outside.setShortcutContext(Qt::WindowShortcut);
        w.addAction(&outside);
        QSignalSpy fired(&outside, &QAction::triggered);
        for (QWidget *target : std::initializer_list<QWidget *>{w.RxDBGrid1, w.CB_SYAIN_NAME}) {
            target->setFocus();
            // Confirms that the focus has moved, as pressKey would otherwise send both keys to the
            // previous widget.
            QCOMPARE(QApplication::focusWidget(), target);
            f.pressKey(Qt::Key_Delete);
            f.pressKey(Qt::Key_Delete, Qt::ControlModifier);
        }
        QCOMPARE(fired.count(), 0);
        QCOMPARE(f.cards().recordCount(), 31);
        QCOMPARE(f.s.database.count(QStringLiteral("T_CLOCKLOG")), 31);
        // No password check means the key did not even start the delete command, which begins with
        // one.
        QCOMPARE(f.s.passwordChecks, 0);
        QVERIFY(f.s.script.messages().isEmpty());
    }

    void deleteCommand_data()
    {
        QTest::addColumn<bool>("password");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("password and Yes") << true << int(Interaction::Yes) << true;
        QTest::newRow("No") << true << int(Interaction::No) << false;
        // NoButton stands for "queue no answer": after a wrong password the question must not
        // appear.
        QTest::newRow("wrong password") << false << int(Interaction::NoButton) << false;
    }

    void deleteCommand()
    {
        QFETCH(bool, password);
        QFETCH(int, answer);
        QFETCH(bool, deleted);
        Fixture f;
        const QDate day(2021, 3, 9);
        // The day is also today, so its line is the current one, and the command deletes the
        // current line.
        f.openMarch(day);
        // The number is remembered because the day alone cannot tell the deleted card from the
        // blank one that later takes its place.
        const int cardId = f.cards().value(QStringLiteral("CARD_ID")).toInt();
        f.s.passwordAnswers = {password};
        if (answer != Interaction::NoButton)
            f.s.script.answer(Interaction::Button(answer));
        f.w().A_DELETE->trigger();
        // The password is asked once in all three cases, before the question.
        QCOMPARE(f.s.passwordChecks, 1);
        if (password) {
            QCOMPARE(f.s.script.messages().first().text,
                     QStringLiteral("選択している行を削除してよろしいですか？"));
            QCOMPARE(f.s.script.messages().first().icon, Interaction::Icon::Confirmation);
        } else {
            QVERIFY(f.s.script.messages().isEmpty());
        }
        QCOMPARE(f.cards().recordCount(), deleted ? 30 : 31);
        QCOMPARE(f.s.database.count(QStringLiteral("T_CLOCKLOG"), QStringLiteral("CARD_ID = %1").arg(cardId)),
                 deleted ? 0 : 1);
        QCOMPARE(f.s.script.messages().size(), password ? 1 : 0);
        if (deleted) {
            // The day comes back blank with a new card at the next opening.
            f.w().A_DATA_OPEN->trigger();
            QCOMPARE(f.cards().recordCount(), 31);
            // Opening the sheet fills days without a card, so the line returns, but as a new
            // record with another number.
            QVERIFY(f.cards().value(f.row(day), QStringLiteral("CARD_ID")).toInt() != cardId);
        }
    }

    void enterAndDoubleClickOpenTheEditor()
    {
        Fixture f;
        QVERIFY(f.show());
        const QDate day(2021, 3, 5);
        f.openMarch(day);
        TF_clocklog &w = f.w();
        w.RxDBGrid1->setFocus();
        // A failed password check stops before the editor.
        f.s.passwordAnswers = {false};
        f.pressKey(Qt::Key_Return);
        QCOMPARE(f.s.passwordChecks, 1);
        QVERIFY(f.s.script.dialogTitles().isEmpty());

        QString editedDate;
        // Two accepted checks and two editors: one for the Enter key and one for the double click.
        f.s.passwordAnswers = {true, true};
        for (int i = 0; i < 2; ++i)
            f.s.script.onDialog([&](QDialog &d) {
                auto &editor = dynamic_cast<TF_clocklog_sub &>(d);
                editor.show();
                editedDate = editor.L_DATE->text();
                // Leaves without registering, so the cards stay as they are for the second
                // opening.
                editor.done(QDialog::Rejected);
                return editor.result();
            });
        // Key_Enter is the key on the number pad; Key_Return, used before, is the one on the main
        // keyboard. Both have to work.
        f.pressKey(Qt::Key_Enter);
        QCOMPARE(editedDate, QStringLiteral("2021/03/05(金)"));
        // Held down, Enter opens nothing more.
        f.pressKey(Qt::Key_Return, Qt::NoModifier, true);
        // One refused and one accepted check so far. The held key has added none.
        QCOMPARE(f.s.passwordChecks, 2);
        // Another day than the current one, so the date in the editor shows that the double click
        // opened the line under the mouse.
        const QRect cell = w.RxDBGrid1->visualRect(f.cellIndex(QDate(2021, 3, 2), QStringLiteral("IN_TIME")));
        QTest::mouseClick(w.RxDBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(w.RxDBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(editedDate, QStringLiteral("2021/03/02(火)"));
        QCOMPARE(f.s.passwordChecks, 3);
        QCOMPARE(f.s.script.dialogTitles(),
                 (QStringList{QStringLiteral("クロックログの修正"), QStringLiteral("クロックログの修正")}));
        QVERIFY(f.s.script.unexpected().isEmpty());
    }

    void forgottenClockOutsAreMarked()
    {
        Fixture f;
        // The punch clock says 10 March; the PC's date plays no part.
        f.s.clock = [] { return at(2021, 3, 10, 12, 0); };
        f.s.database.addCard(1, QDate(2021, 3, 2), at(2021, 3, 2, 8, 0), at(2021, 3, 2, 17, 0));
        f.s.database.addCard(1, QDate(2021, 3, 3), at(2021, 3, 3, 8, 0));
        f.s.database.addCard(1, QDate(2021, 3, 9), at(2021, 3, 9, 22, 0));
        // Another employee's arrival says nothing about this one's cards.
        f.s.database.addCard(3, QDate(2021, 3, 12), at(2021, 3, 12, 8, 0));
        QVERIFY(f.show());
        // The sheet's own today is set to 1 March on purpose. The marks below can then come only
        // from the punch clock's 10 March.
        f.openMarch(QDate(2021, 3, 1));
        TF_clocklog &w = f.w();
        QCOMPARE(w.clockDate(), QDate(2021, 3, 10));

        using Reason = MissingClockOut::Reason;
        // Looks the row up at each call, so the helper stays right after the sheet has been read
        // again.
        const auto reason = [&](int day) { return w.missingClockOut(f.row(QDate(2021, 3, day))); };
        QCOMPARE(reason(2), Reason::None);
        // The 3rd has an arrival and no leaving time, and the arrival of the 9th comes after it.
        QCOMPARE(reason(3), Reason::LaterArrival);
        // Yesterday's night shift may still be running.
        QCOMPARE(reason(9), Reason::None);
        // The 10th has no arrival yet, so there is no clock-out to wait for.
        QCOMPARE(reason(10), Reason::None);

        const GridCell marked = leavingCell(f, QDate(2021, 3, 3));
        QCOMPARE(marked.background, Colours::warningBackground());
        QCOMPARE(marked.hint, MissingClockOut::hint(Reason::LaterArrival));
        QVERIFY(marked.text.isEmpty());
        for (int day : {2, 9, 10}) {
            const GridCell plain = leavingCell(f, QDate(2021, 3, day));
            QVERIFY(!plain.background.isValid());
            QVERIFY(plain.hint.isEmpty());
        }
        // Only the leaving cell is marked.
        const GridCell arrival =
            w.RxDBGrid1->cell(f.cellIndex(QDate(2021, 3, 3), QStringLiteral("IN_TIME")), Qt::black);
        QVERIFY(!arrival.background.isValid());

        // On the screen: the warning colour fills the cell, also on the selected line.
        w.RxDBGrid1->setCurrentIndex(f.cellIndex(QDate(2021, 3, 3), QStringLiteral("CARD_DATE")));
        const QImage shot = w.RxDBGrid1->viewport()->grab().toImage();
        for (int day : {3}) {
            const QRect rect =
                w.RxDBGrid1->visualRect(f.cellIndex(QDate(2021, 3, day), QStringLiteral("OUT_TIME")))
                    .adjusted(2, 2, -3, -3);
            const int warm =
                countPixels(shot, rect, [](QColor c) { return c == Colours::warningBackground(); });
            // The cell is empty because there is no leaving time, so nearly its whole area must
            // have exactly the warning colour. A tenth is allowed for other pixels, and the
            // rectangle has already been drawn in from the cell's borders.
            QVERIFY2(warm > rect.width() * rect.height() * 9 / 10, qPrintable(QString::number(day)));
        }

        // The hint: tool tip and status tip of the cell, the grid's own elsewhere.
        const QPoint markedPoint =
            w.RxDBGrid1->visualRect(f.cellIndex(QDate(2021, 3, 3), QStringLiteral("OUT_TIME"))).center();
        const QPoint plainPoint =
            w.RxDBGrid1->visualRect(f.cellIndex(QDate(2021, 3, 2), QStringLiteral("OUT_TIME"))).center();
        // Sends the event Qt produces when the mouse rests on a widget, so the test need not wait
        // for the tool tip delay.
        QHelpEvent help(QEvent::ToolTip, markedPoint, w.RxDBGrid1->viewport()->mapToGlobal(markedPoint));
        QApplication::sendEvent(w.RxDBGrid1->viewport(), &help);
        QCOMPARE(QToolTip::text(), MissingClockOut::hint(Reason::LaterArrival));
        // Status tip events travel from a widget up to its window, so a filter on the window
        // receives the grid's tips too.
        StatusTips tips(w);
        moveMouse(w.RxDBGrid1->viewport(), markedPoint);
        moveMouse(w.RxDBGrid1->viewport(), plainPoint);
        // Moving on to a plain cell sends the grid's own tip, which takes the warning out of the
        // status bar.
        QCOMPARE(tips.tips,
                 (QStringList{MissingClockOut::hint(Reason::LaterArrival), w.RxDBGrid1->statusTip()}));
        // With hints off, neither shows.
        w.setShowHint(false);
        const QString other = QStringLiteral("別のヒント");
        // An unrelated tool tip is put up first. If its text is still there after the help event,
        // the grid has shown nothing of its own.
        QToolTip::showText(help.globalPos(), other, w.RxDBGrid1->viewport());
        QApplication::sendEvent(w.RxDBGrid1->viewport(), &help);
        QCOMPARE(QToolTip::text(), other);
        QToolTip::hideText();
        tips.tips.clear();
        moveMouse(w.RxDBGrid1->viewport(), plainPoint);
        moveMouse(w.RxDBGrid1->viewport(), markedPoint);
        QVERIFY(tips.tips.isEmpty());
        w.setShowHint(true);

        // A punch on the 10th is a later arrival for the 9th.
        answerClockIn(f.s.script, {}, true);
        f.s.clock = [] { return at(2021, 3, 10, 8, 0); };
        w.A_IN_TIME->trigger();
        // An arrival on the morning of the 10th ends the assumption that the shift of the 9th may
        // still be running.
        QCOMPARE(reason(9), Reason::LaterArrival);
        QCOMPARE(leavingCell(f, QDate(2021, 3, 9)).hint, MissingClockOut::hint(Reason::LaterArrival));
        QCOMPARE(leavingCell(f, QDate(2021, 3, 9)).background, Colours::warningBackground());

        // A leaving time entered in the card editor clears the mark.
        f.s.passwordAnswers = {true};
        f.s.script.onDialog([](QDialog &d) {
            auto &editor = dynamic_cast<TF_clocklog_sub &>(d);
            editor.show();
            // The editor takes input only as the active window, as the user meets it.
            editor.activateWindow();
            // If the editor does not become active it is rejected, nothing is stored and the check
            // for a leaving time below fails.
            if (!QTest::qWaitForWindowActive(&editor))
                return int(QDialog::Rejected);
            editor.E_OUT_DATE->setFocus();
            editor.E_OUT_DATE->selectAll();
            // Selecting all and pressing Backspace empties the field, so the date typed next does
            // not mix with the old content.
            QTest::keyClick(editor.E_OUT_DATE, Qt::Key_Backspace);
            QTest::keyClicks(editor.E_OUT_DATE, QStringLiteral("2021/03/10"));
            editor.A_COMMIT->trigger();
            return editor.result();
        });
        // The command edits the current line, so the 9th has to be made current first.
        w.RxDBGrid1->setCurrentIndex(f.cellIndex(QDate(2021, 3, 9), QStringLiteral("CARD_DATE")));
        w.A_LOAD->trigger();
        QVERIFY(!RecordSet::isNullValue(f.stored(QDate(2021, 3, 9), QStringLiteral("OUT_TIME"))));
        QCOMPARE(reason(9), Reason::None);
        QVERIFY(!leavingCell(f, QDate(2021, 3, 9)).background.isValid());
        QVERIFY(f.s.script.unexpected().isEmpty());
    }

    void arrivalAfterThePeriodAndTheClockMark()
    {
        Fixture f;
        // Noon on 30 March: the shift that began on the 29th at 22:00 is yesterday's and may still
        // be running.
        f.s.clock = [] { return at(2021, 3, 30, 12, 0); };
        f.s.database.addCard(1, QDate(2021, 3, 29), at(2021, 3, 29, 22, 0));
        // The card of a later month (a PC clock that ran ahead, or cards typed in later).
        f.s.database.addCard(1, QDate(2021, 4, 2), at(2021, 4, 2, 8, 0));
        f.openMarch(QDate(2021, 3, 30));
        const auto reason = [&f] { return f.w().missingClockOut(f.row(QDate(2021, 3, 29))); };
        // The arrival of 2 April lies outside the sheet of March and still counts, so the search
        // for a later arrival is not limited to the days shown.
        QCOMPARE(reason(), MissingClockOut::Reason::LaterArrival);
        // Without that card, the night shift of yesterday may still be running.
        f.s.database.exec(QStringLiteral("DELETE FROM T_CLOCKLOG WHERE CARD_DATE = '2021-04-02'"));
        // The card was removed by SQL behind the sheet's back, so the sheet has to be opened again
        // to notice.
        f.w().sheet().A_DATA_OPEN();
        QCOMPARE(reason(), MissingClockOut::Reason::None);
        QVERIFY(!leavingCell(f, QDate(2021, 3, 29)).background.isValid());
        // A day later by the punch clock it is overdue.
        f.s.clock = [] { return at(2021, 3, 31, 0, 5); };
        // The clock date is taken when the sheet is opened, so the new time shows its effect after
        // this call.
        f.w().sheet().A_DATA_OPEN();
        QCOMPARE(f.w().clockDate(), QDate(2021, 3, 31));
        QCOMPARE(reason(), MissingClockOut::Reason::Overdue);
        QCOMPARE(leavingCell(f, QDate(2021, 3, 29)).hint,
                 MissingClockOut::hint(MissingClockOut::Reason::Overdue));
    }

    void clockInNoticeOfForgottenClockOuts_data()
    {
        // The days of March on which the employee arrived and has not clocked out, followed by the
        // notice expected when clocking in on the 5th.
        QTest::addColumn<QList<int>>("openDays");
        QTest::addColumn<QString>("notice");
        QTest::newRow("none") << QList<int>{} << QString();
        QTest::newRow("long ago") << QList<int>{2}
                                  << QStringLiteral("退勤時刻の打刻漏れがあります（2021/03/02）。");
        // Arriving today, yesterday's open card is no night shift any more.
        QTest::newRow("yesterday and before")
            << QList<int>{2, 4} << QStringLiteral("退勤時刻の打刻漏れがあります（2021/03/04 ほか1件）。");
    }

    void clockInNoticeOfForgottenClockOuts()
    {
        QFETCH(QList<int>, openDays);
        QFETCH(QString, notice);
        Fixture f;
        for (int day : openDays)
            f.s.database.addCard(1, QDate(2021, 3, day), at(2021, 3, day, 8, 0));
        // Another employee's open card is not this one's notice.
        f.s.database.addCard(3, QDate(2021, 3, 1), at(2021, 3, 1, 8, 0));
        f.s.clock = [] { return at(2021, 3, 5, 8, 0); };
        f.openMarch(QDate(2021, 3, 5));
        QString shown;
        bool visible = false;
        int height = 0;
        int remarkTop = 0;
        // The measures are taken inside the handler, while the dialog is open and shown. They are
        // compared after the punch has ended.
        f.s.script.onDialog([&](QDialog &d) {
            auto &dialog = dynamic_cast<TF_syukkin_dlg &>(d);
            dialog.show();
            shown = dialog.L_NOTICE->text();
            visible = dialog.L_NOTICE->isVisible();
            height = dialog.height();
            remarkTop = dialog.E_BIKOU->y();
            dialog.BB_OK->click();
            return dialog.result();
        });
        f.w().A_IN_TIME->trigger();
        QCOMPARE(shown, notice);
        QCOMPARE(visible, !notice.isEmpty());
        // The notice takes up room of its own: the dialog grows by this height and the remark
        // field moves down by the same amount. Without a notice both stay at their designed
        // places.
        const int room = notice.isEmpty() ? 0 : TF_syukkin_dlg::NoticeHeight;
        QCOMPARE(height, TF_syukkin_dlg::ClientHeight + room);
        QCOMPARE(remarkTop, 116 + room);
        // The notice never stops the punch.
        QCOMPARE(f.stored(QDate(2021, 3, 5), QStringLiteral("IN_TIME")).toDateTime(), at(2021, 3, 5, 8, 0));
        QVERIFY(f.s.script.unexpected().isEmpty());
    }

    void columnsShareTheWidthAndTotalsStandUnderThem_data()
    {
        QTest::addColumn<int>("width");
        // The window as laid out, a 1366 screen and a maximised 1920 one.
        QTest::newRow("391") << 391;
        QTest::newRow("1366") << 1366;
        QTest::newRow("1920") << 1920;
    }

    void columnsShareTheWidthAndTotalsStandUnderThem()
    {
        QFETCH(int, width);
        Fixture f;
        TF_clocklog &w = f.w();
        // Sized before it is shown, so the first fitting of the columns already works with the
        // width under test.
        w.resize(width, 660);
        QVERIFY(f.show());
        f.openMarch(QDate(2021, 3, 23));
        DataGrid &grid = *w.RxDBGrid1;
        // Finds a column as it stands on the screen. An unknown field gives a default-constructed
        // column, not an error.
        const auto placedOf = [&grid](const QString &field) {
            for (const DataGrid::PlacedColumn &c : grid.placedColumns()) {
                if (c.fieldName == field)
                    return c;
            }
            return DataGrid::PlacedColumn{};
        };
        // The columns fill the grid's room exactly, in the proportions of the layout.
        QTRY_COMPARE(grid.placedColumns().last().left + grid.placedColumns().last().width,
                     grid.viewport()->width());
        const QList<GridColumn> layout = grid.columns();
        for (const GridColumn &c : layout) {
            const int onScreen = placedOf(c.fieldName).width;
            QVERIFY2(onScreen >= c.width, qPrintable(c.fieldName));
            // Each column gets its designed share of the width. With 53, 30 and four times 58,
            // together 315, a viewport of 630 would show a 58 column at 116. Two pixels are
            // allowed for rounding to whole pixels.
            QVERIFY2(qAbs(onScreen - c.width * double(grid.viewport()->width()) /
                                         std::accumulate(layout.begin(), layout.end(), 0.0,
                                                         [](double sum, const GridColumn &g) {
                                                             return sum + g.width;
                                                         })) <= 2,
                     qPrintable(c.fieldName));
        }
        // The layout keeps its own widths: a window's size is not saved as a layout.
        for (int i = 0; i < layout.size(); ++i)
            QCOMPARE(layout.at(i).width, grid.designedColumns().at(i).width);

        // Each total stands under the columns it adds up, flush with their right edge.
        const auto underColumns = [&](QLabel *total, const QStringList &fields) {
            // The label sits in a cell widget of its own, and it is that cell which is lined up
            // with the columns.
            const QWidget *cell = total->parentWidget();
            // Cell and grid have different parents, so the position is taken through screen
            // coordinates into those of the viewport, in which the columns are measured.
            const QPoint cellLeft = grid.viewport()->mapFromGlobal(cell->mapToGlobal(QPoint(0, 0)));
            const int left = placedOf(fields.first()).left;
            const int right = placedOf(fields.last()).left + placedOf(fields.last()).width;
            QVERIFY2(cell->isVisible(), qPrintable(total->objectName()));
            QCOMPARE(cellLeft.x() + cell->width(), right);
            // The right edge has to match exactly. On the left the cell may reach beyond its
            // columns, but only when it is as narrow as its content allows.
            QVERIFY(cellLeft.x() >= left - 1 || cell->width() == cell->sizeHint().width());
        };
        underColumns(w.L_SUM_DAYS, {QStringLiteral("CARD_DATE"), QStringLiteral("YOBI")});
        underColumns(w.L_SUM_KINMU_TIME, {QStringLiteral("IN_TIME"), QStringLiteral("OUT_TIME")});
        underColumns(w.L_SUM_KYUKEI_TIME, {QStringLiteral("KYUKEI_TIME")});
        underColumns(w.L_SUM_JITSUDO_TIME, {QStringLiteral("JITSUDO_TIME")});
        // Below the grid.
        QVERIFY(w.L_SUM_JITSUDO_TIME->mapTo(&w, QPoint(0, 0)).y() >=
                grid.mapTo(&w, QPoint(0, grid.height())).y());

        // A column the user drags keeps its new width; the others share the rest, the
        // screen's widths become the layout, and the totals follow.
        QHeaderView *header = grid.horizontalHeader();
        const int dragged = placedOf(QStringLiteral("KYUKEI_TIME")).width + 10;
        // Section 4 is KYUKEI_TIME, the fifth of the designed fields.
        header->resizeSection(4, dragged);
        // Taken over once the drag is done (here at once: no mouse button is down).
        QTRY_COMPARE(grid.placedColumns().last().left + grid.placedColumns().last().width,
                     grid.viewport()->width());
        QCOMPARE(grid.columns().at(4).width, dragged);
        QCOMPARE(header->sectionSize(4), dragged);
        int sum = 0;
        for (const GridColumn &c : grid.columns()) {
            // Header sections are numbered in the designed order, so the section is found by field
            // name and not by its position in columns().
            QCOMPARE(header->sectionSize(grid.designedFieldNames().indexOf(c.fieldName)), c.width);
            sum += c.width;
        }
        // Before the drag the layout kept its designed widths. Now it holds the screen's, so their
        // sum is the viewport's width.
        QCOMPARE(sum, grid.viewport()->width());
        underColumns(w.L_SUM_KYUKEI_TIME, {QStringLiteral("KYUKEI_TIME")});
        underColumns(w.L_SUM_JITSUDO_TIME, {QStringLiteral("JITSUDO_TIME")});
    }

    void monthTotalsFollowPunchesAndEdits_data()
    {
        QTest::addColumn<int>("mode");
        // Each list holds days, time at work, breaks and net time. Opened: 19 days of 9.5 hours
        // and one of 9.75 make 190.25; less 20 hours of breaks leaves 170.25. The punched day adds
        // 9 hours and a break of one.
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QStringList>("punched");
        // The edit moves the first day's end from 17:45 to 17:15, half an hour less: 190.25
        // becomes 189.75 and 170.25 becomes 169.75. The number of days is 21 again because the
        // punched card has been deleted by then.
        QTest::addColumn<QStringList>("edited");
        // Hours past a day keep counting as hours.
        QTest::newRow("hours and minutes") << 60 << QStringList{"21日", "190:15", "20:00", "170:15"}
                                           << QStringList{"22日", "199:15", "21:00", "178:15"}
                                           << QStringList{"21日", "189:45", "20:00", "169:45"};
        QTest::newRow("decimal hours") << 10 << QStringList{"21日", "190.25 h", "20.00 h", "170.25 h"}
                                       << QStringList{"22日", "199.25 h", "21.00 h", "178.25 h"}
                                       << QStringList{"21日", "189.75 h", "20.00 h", "169.75 h"};
    }

    void monthTotalsFollowPunchesAndEdits()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, opened);
        QFETCH(QStringList, punched);
        QFETCH(QStringList, edited);
        Fixture f(QStringLiteral("HYOJI_MODE = %1").arg(mode));
        // Twenty days of 9.5 hours (one of 9.75) with an hour's break, and one open arrival.
        for (int day = 1; day <= 20; ++day)
            f.s.database.addCard(1, QDate(2021, 3, day), at(2021, 3, day, 8, 0),
                                 at(2021, 3, day, 17, day == 1 ? 45 : 30), 1.0);
        // Counts as a day but adds no hours, so the sheet opens with 21 days and the hours of
        // twenty.
        f.s.database.addCard(1, QDate(2021, 3, 22), at(2021, 3, 22, 8, 0));
        TF_clocklog &w = f.w();
        // Reads the four labels afresh at each call, in the order of the lists in the data.
        const auto totals = [&w] {
            return QStringList{w.L_SUM_DAYS->text(), w.L_SUM_KINMU_TIME->text(), w.L_SUM_KYUKEI_TIME->text(),
                               w.L_SUM_JITSUDO_TIME->text()};
        };
        QVERIFY(f.show());
        // No sheet, no totals.
        QCOMPARE(totals(), (QStringList{{}, {}, {}, {}}));
        f.s.clock = [] { return at(2021, 3, 23, 8, 0); };
        f.openMarch(QDate(2021, 3, 23));
        QCOMPARE(totals(), opened);
        // The totals stand below the grid.
        QVERIFY(w.L_SUM_KINMU_TIME->mapTo(&w, QPoint(0, 0)).y() >
                w.RxDBGrid1->mapTo(&w, QPoint(0, w.RxDBGrid1->height())).y() - 1);
        QVERIFY(w.L_SUM_KINMU_TIME->isVisible());

        // Clock-in counts the day; clock-out adds the work and the company's first break.
        answerClockIn(f.s.script, {}, true);
        w.A_IN_TIME->trigger();
        QCOMPARE(totals().first(), punched.first());
        f.s.clock = [] { return at(2021, 3, 23, 17, 0); };
        // Choice 1 is the company's first break, here one hour, which takes the breaks from 20 to
        // 21.
        answerClockOut(f.s.script, 1, true);
        w.A_OUT_TIME->trigger();
        QCOMPARE(totals(), punched);

        // Deleting a card takes it out of the totals.
        f.s.passwordAnswers = {true};
        f.s.script.answer(Interaction::Yes);
        // The delete command works on the current line, so the punched day is made current first.
        w.RxDBGrid1->setCurrentIndex(f.cellIndex(QDate(2021, 3, 23), QStringLiteral("CARD_DATE")));
        w.A_DELETE->trigger();
        QCOMPARE(totals(), opened);

        // An edit shows while it is typed, before it is registered, and stays once it is.
        f.s.passwordAnswers = {true};
        QStringList whileTyping;
        f.s.script.onDialog([&](QDialog &d) {
            auto &editor = dynamic_cast<TF_clocklog_sub &>(d);
            editor.show();
            editor.activateWindow();
            if (!QTest::qWaitForWindowActive(&editor))
                return int(QDialog::Rejected);
            const int index = editor.CB_OUT_M->findText(QStringLiteral("15"));
            editor.CB_OUT_M->setCurrentIndex(index);
            // As with the employee box, setting the index is silent about a user's choice, so the
            // signal is sent by hand to make the editor take over the minutes.
            emit editor.CB_OUT_M->activated(index);
            // Read while the editor is still open and before it registers anything, to show that
            // the totals follow the unsaved value.
            whileTyping = totals();
            editor.A_COMMIT->trigger();
            return editor.result();
        });
        w.RxDBGrid1->setCurrentIndex(f.cellIndex(QDate(2021, 3, 1), QStringLiteral("CARD_DATE")));
        w.A_LOAD->trigger();
        QCOMPARE(f.stored(QDate(2021, 3, 1), QStringLiteral("OUT_TIME")).toDateTime(),
                 at(2021, 3, 1, 17, 15));
        QCOMPARE(whileTyping, edited);
        QCOMPARE(totals(), edited);
        QVERIFY(f.s.script.unexpected().isEmpty());
    }

    void clockTicks()
    {
        Fixture f;
        QVERIFY(f.show());
        TF_clocklog &w = f.w();
        // The label stays empty until the timer has fired for the first time, which is one second
        // after the start.
        QVERIFY(w.L_TIME->text().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!w.L_TIME->text().isEmpty(), 3000);
        static const QRegularExpression format(
            QStringLiteral(R"(^\d{4}/\d{2}/\d{2}\((日|月|火|水|木|金|土)\) \d{1,2}:\d{2}$)"));
        QVERIFY2(format.match(w.L_TIME->text()).hasMatch(), qPrintable(w.L_TIME->text()));
        const QDateTime server = f.s.modules->DM_db_m.GET_SERVER_TIME();
        // The minute may turn between the tick that wrote the label and this reading, so the
        // minute before is accepted too.
        QVERIFY(w.L_TIME->text() == DateTimes::dateTimeWithWeekday(server) ||
                w.L_TIME->text() == DateTimes::dateTimeWithWeekday(server.addSecs(-60)));
        // Emptied once more to see that the timer keeps firing and did not run just once.
        w.L_TIME->clear();
        QTRY_VERIFY_WITH_TIMEOUT(!w.L_TIME->text().isEmpty(), 2500);
    }

    void databaseGoneKeepsTheProgramRunning()
    {
        Fixture f;
        QVERIFY(f.show());
        TF_clocklog &w = f.w();
        // Today's sheet, punched with the clock of the moment.
        f.choose(QStringLiteral("0001. 山田"));
        QVERIFY(w.sheet().isOpen());
        answerClockIn(f.s.script, QStringLiteral("朝"), true);
        w.A_IN_TIME->trigger();
        // Neither the clock nor the day is replaced in this test, so the real date is taken from
        // the sheet and used for the lookups.
        const QDate today = w.sheet().today();
        QVERIFY(!RecordSet::isNullValue(f.stored(today, QStringLiteral("IN_TIME"))));

        // The server goes away.
        FbConnection &db = f.s.modules->DM_db_m.SQLC_DB;
        // The program's connection is closed before the file is renamed. After that a new attempt
        // to connect finds no database under the path.
        db.disconnect();
        const QString path = f.s.database.attendancePath();
        QVERIFY(QFile::rename(path, path + QStringLiteral(".away")));

        // Called directly instead of waiting for the timer. Without the server's time the label
        // has to fall back to the PC's.
        w.Timer1Timer();
        const QDateTime pc = DateTimes::nowLocal();
        QVERIFY(w.L_TIME->text() == DateTimes::dateTimeWithWeekday(pc) ||
                w.L_TIME->text() == DateTimes::dateTimeWithWeekday(pc.addSecs(-60)));

        // Forgets the answers and messages of the first part, so the checks below see just what
        // the failure produced.
        f.s.script.clear();
        answerClockOut(f.s.script, 1, true);
        w.A_OUT_TIME->trigger();
        QVERIFY(!f.s.script.messages().isEmpty());
        QCOMPARE(f.s.script.messages().last().icon, Interaction::Icon::Error);
        // Choosing an employee again reports the failure as well.
        f.s.script.clear();
        f.choose(QStringLiteral("0010. 鈴木"));
        QCOMPARE(f.s.script.messages().size(), 1);
        QCOMPARE(f.s.script.messages().first().icon, Interaction::Icon::Error);
        // Activation too, and the window carries on.
        f.s.script.clear();
        w.FormActivate();
        QCOMPARE(f.s.script.messages().size(), 1);
        QVERIFY(w.isVisible());

        // What was applied before is still there.
        QVERIFY(QFile::rename(path + QStringLiteral(".away"), path));
        QCOMPARE(f.stored(today, QStringLiteral("BIKOU")).toString(), QStringLiteral("朝"));
    }

    // A deletion the database refuses is reported with its reason and leaves nothing pending:
    // the card stays on the sheet as stored, and the next clock-out writes only itself.
    void failedDeletionLeavesNothingPending()
    {
        Fixture f;
        QVERIFY(f.show());
        TF_clocklog &w = f.w();
        f.openMarch();
        const QDate day(2021, 3, 5);
        // Opening the sheet has already created the card, so the arrival is set by an UPDATE. The
        // sheet, read before, does not know it yet.
        f.s.database.exec(
            QStringLiteral("UPDATE T_CLOCKLOG SET IN_TIME = :IN WHERE SYAIN_ID = 1 AND CARD_DATE = :D"),
            {{QStringLiteral("IN"), at(2021, 3, 5, 9, 0)}, {QStringLiteral("D"), day}});
        f.s.database.exec(QStringLiteral("CREATE EXCEPTION E_KEEP 'cards are kept'"));
        // Makes the database refuse each deletion of a card with a text of its own, which the
        // message shown must contain.
        f.s.database.exec(QStringLiteral(
            "CREATE TRIGGER T_KEEP FOR T_CLOCKLOG BEFORE DELETE AS BEGIN EXCEPTION E_KEEP; END"));
        f.s.passwordAnswers = {true};
        f.s.script.answer(Interaction::Yes);
        w.RxDBGrid1->setCurrentIndex(f.cellIndex(day, QStringLiteral("CARD_DATE")));
        w.A_DELETE->trigger();
        const QString shown = f.s.script.lastMessage();
        QVERIFY2(shown.startsWith(QStringLiteral("削除に失敗しました。")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("cards are kept")), qPrintable(shown));
        // A deletion left waiting would be sent together with the next punch.
        QVERIFY(!f.cards().hasPendingChanges());
        QVERIFY(f.row(day) >= 0);
        // The 9:00 was written behind the sheet's back, so seeing it here proves that the line has
        // been read again from the database.
        QCOMPARE(f.shown(day, QStringLiteral("IN_TIME")), QStringLiteral("9:00"));

        // With the trigger gone, a deletion still waiting would now succeed. The card count after
        // the clock-out would show it.
        f.s.database.exec(QStringLiteral("DROP TRIGGER T_KEEP"));
        f.s.script.clear();
        f.s.clock = [] { return at(2021, 3, 5, 17, 0); };
        answerClockOut(f.s.script, 0, true);
        w.A_OUT_TIME->trigger();
        QCOMPARE(f.s.database.count(QStringLiteral("T_CLOCKLOG"),
                                    QStringLiteral("SYAIN_ID = 1 AND CARD_DATE = :D"),
                                    {{QStringLiteral("D"), day}}),
                 1);
        QCOMPARE(f.stored(day, QStringLiteral("OUT_TIME")).toDateTime(), at(2021, 3, 5, 17, 0));
        // From 9:00 to 17:00 is 8 hours.
        QCOMPARE(f.stored(day, QStringLiteral("KINMU_TIME")).toDouble(), 8.0);
    }

    void refusalWhenTheNewCardsCannotBeWritten()
    {
        Fixture f;
        f.s.database.exec(QStringLiteral("CREATE EXCEPTION E_NO_CARD 'no card'"));
        // The trigger is set before the sheet is opened, so already the first attempt to write the
        // blank cards for March fails.
        f.s.database.exec(QStringLiteral("CREATE TRIGGER T_NO_CARD FOR T_CLOCKLOG BEFORE INSERT AS "
                                         "BEGIN EXCEPTION E_NO_CARD; END"));
        f.openMarch();
        // The database's own reason, not another user's change: nobody else is there.
        QCOMPARE(f.s.script.messageTexts().size(), 1);
        const QString message = f.s.script.messageTexts().first();
        QVERIFY2(message.startsWith(QStringLiteral("データベースに書き込めませんでした。\r\n\r\n")),
                 qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("no card")), qPrintable(message));
        // This is the wording for a conflict with another user, which must not hide the real
        // reason.
        QVERIFY(!message.contains(QStringLiteral("登録が競合しました")));
        QCOMPARE(f.s.script.messages().first().icon, Interaction::Icon::Error);
        QCOMPARE(f.s.database.count(QStringLiteral("T_CLOCKLOG")), 0);
        // Nothing waits to be written later: the sheet shows what is stored, none.
        QVERIFY(!f.cards().hasPendingChanges());
        // The sheet does not show cards that exist in memory alone, so it is empty like the table.
        QCOMPARE(f.cards().recordCount(), 0);
    }

    void layoutSavedOnCloseAndLoadedAtCreation()
    {
        Fixture f;
        // GridSave off: nothing is written.
        f.s.copies.GridSave = QStringLiteral("False");
        // close() delivers its event also to a window that was never shown, so the code that saves
        // the layout runs here too.
        f.w().close();
        const QString file = f.s.copies.GRIDPass + QStringLiteral("/F_clocklog.grd");
        QVERIFY(!QFileInfo::exists(file));
        f.s.copies.GridSave = QStringLiteral("True");
        QVERIFY(f.show());
        // 41 is narrower than the designed 53, so finding it later proves that the file was read
        // and not that the default was used.
        f.w().RxDBGrid1->resizeColumnAt(0, 41);
        // Dropped before closing, because closing also closes the record set behind the model.
        f.tester.reset();
        f.w().close();
        QVERIFY(!f.cards().isOpen());
        QVERIFY(QFileInfo::exists(file));
        // The first window is destroyed before a second one is built, so the global pointer can be
        // seen to be cleared.
        f.window.reset();
        QCOMPARE(F_clocklog, nullptr);

        TF_clocklog again(f.s);
        QCOMPARE(again.RxDBGrid1->columns().at(0).width, 41);
        // A layout file: no fitting when shown.
        again.resize(900, 600);
        again.show();
        QApplication::processEvents();
        QCOMPARE(again.RxDBGrid1->columns().at(0).width, 41);
    }
    void outputsOfTheSheet()
    {
        Fixture f;
        QVERIFY(f.show());
        TF_clocklog &w = f.w();
        QStringList opened;
        // Takes the place of starting a spreadsheet program: the path is noted and success
        // reported, so the test can check what would have been opened.
        w.setSpreadsheetOpener([&](const QString &path) {
            opened << path;
            return true;
        });
        // No employee shown: both warn and ask nothing more.
        w.CB_SYAIN_NAME->setFocus();
        f.pressKey(Qt::Key_F9);
        w.A_CSV_OUT->trigger();
        QCOMPARE(f.s.script.messageTexts(),
                 (QStringList{QStringLiteral("作成する社員を選択してください。"),
                              QStringLiteral("作成する社員を選択してください。")}));
        // The choice of an employee is checked before the password, so nobody types a password for
        // an output that cannot be made.
        QCOMPARE(f.s.passwordChecks, 0);

        f.s.database.addCard(1, QDate(2021, 3, 5), at(2021, 3, 5, 9, 0), at(2021, 3, 5, 18, 0), 1.0);
        f.openMarch();
        QTemporaryDir out;
        f.s.script.clear();
        // One answer for each of the two outputs, the spreadsheet and the text file.
        f.s.passwordAnswers = {true, true};
        const QString book = out.filePath(QStringLiteral("march.xls"));
        // Answers the question for a file name. Both outputs go into the temporary directory,
        // which is removed at the end of the test.
        f.s.script.answerFile(book);
        f.pressKey(Qt::Key_F9);
        QCOMPARE(opened, QStringList{book});
        QVERIFY(QFileInfo(book).size() > 0);

        const QString text = out.filePath(QStringLiteral("march.txt"));
        f.s.script.onDialog([](QDialog &d) {
            auto &options = dynamic_cast<TF_csv_option &>(d);
            options.RB_ONE->setChecked(true);
            options.Button1->click();
            return options.result();
        });
        f.s.script.answerFile(text);
        w.A_CSV_OUT->trigger();
        QCOMPARE(f.s.script.lastMessage(), QStringLiteral("書込みが完了しました。"));
        QFile file(text);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // One line more than the 31 days of March.
        QCOMPARE(file.readAll().count('\n'), 1 + 31);
        QCOMPARE(f.s.passwordChecks, 2);
        QVERIFY2(f.s.script.unexpected().isEmpty(), qPrintable(f.s.script.unexpected().join('\n')));
    }
};

// Supplies main() with a QApplication, which the widgets need. The class is declared in this
// source file, so the moc output has to be included here too; otherwise its meta-object would not
// be linked.
QTEST_MAIN(tst_Clocklog)
#include "tst_clocklog.moc"
