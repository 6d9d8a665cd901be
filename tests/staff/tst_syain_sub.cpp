/*
 * Drives the employee editor dialog through its widgets and actions, against a test database and
 * scripted message boxes. Each test puts rows into T_SYAIN, opens the editor through open(),
 * types, and queues the answer to a question before the step that raises it. It then compares the
 * messages shown, the focus, the state of the dialog and the stored row. init() builds the
 * services before each test or data row; cleanup() destroys the editor, checks that it left
 * nothing open, and then checks that the script was used up exactly.
 */
#include "staffhelpers.h"

#include "captioncell.h"
#include "colours.h"
#include "testservices.h"
#include "tf_syain_sub.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace StaffHelpers;

namespace {

// The texts are compared whole with what the script recorded, line breaks included, so a change of
// wording in the editor has to be made here too.
const QString kNoCode = QStringLiteral("CodeNoを入力して下さい。");
const QString kNoName = QStringLiteral("氏名を入力してください。");
// Shown instead of the numbering question when the code of another employee is not a number, as
// with A01; the edited employee's own code does not count.
const QString kNotNumeric = QStringLiteral("CodeNoが数字のみでないため、自動採番することができません。");
const QString kNumber = QStringLiteral("CodeNoを採番します。よろしいですか？");
const QString kDiscard = QStringLiteral("中止してよろしいですか？\r\n\r\n※現在編集中の内容は破棄されます。");
const QString kSave = QStringLiteral("内容を保存しますか？");
const QString kConflict =
    QStringLiteral("登録が競合しました。\r\n\r\n編集中に他のユーザによりこのデータが変更または削除"
                   "された可能性があります。\r\n編集を中止して再度開き直してください。");
// Lists the employees whose TAISYOKU_FLG is null. An empty string in place of null would drop an
// active employee from it, which is how retiredFlag sees the effect of the box.
const QString kCardSheetEmployees =
    QStringLiteral("SELECT SYAIN_CD, SYAIN_NAME FROM T_SYAIN WHERE TAISYOKU_FLG IS NULL ORDER BY SYAIN_CD");

} // namespace

// A test that leaves the editor open ends it through A_CANCEL, with Yes queued if the discard
// question is due, so that cleanup() finds nothing left over. Slots ending in _data supply rows to
// the slot of the same name, and Qt Test runs init() and cleanup() around each row.
class tst_SyainSub : public QObject
{
    Q_OBJECT

private:
    // Declared before m_editor so that it is destroyed after it: the editor is given references
    // into these services.
    std::unique_ptr<TestServices> m_services;
    std::unique_ptr<TF_syain_sub> m_editor;

    ScriptedInteraction &script() { return m_services->script; }
    const TestDatabase &db() { return m_services->database; }

    // The editor as the list opens it: for a new employee, or for the one with this key.
    TF_syain_sub &open(int syainId = 0)
    {
        // The assignment destroys a previous editor only after the new one has been built, so a
        // test that opens twice has to reset m_editor first.
        m_editor = std::make_unique<TF_syain_sub>(*m_services, &m_services->mainWindow);
        if (syainId > 0) {
            const FbResult row =
                db().query(QStringLiteral("SELECT SYAIN_CD FROM T_SYAIN WHERE SYAIN_ID = :ID"),
                           {{QStringLiteral("ID"), syainId}});
            // Key, opening code and caption are set before showEditor(), so the editor has them
            // when it appears. With a key of 0 only the caption is set, and the editor stands for
            // a new employee.
            m_editor->setSyainId(QString::number(syainId));
            m_editor->setOpeningCode(row.firstValue(QStringLiteral("SYAIN_CD")).toString());
            m_editor->setKubun(TF_syain_sub::editCaption(), QColor(255, 0, 0));
        } else {
            m_editor->setKubun(TF_syain_sub::newCaption(), QColor(0, 128, 0));
        }
        // QVERIFY cannot be used here: it leaves with a bare return, and this method returns a
        // reference. A missed activation is therefore only warned of, and focus checks may fail
        // later because of it.
        if (!showEditor(*m_editor))
            qWarning("the editor did not become active");
        return *m_editor;
    }

    // Reads one field of the first matching employee from the database, not from the editor's
    // record set. The alias V gives the result one name whatever the field is. Both arguments go
    // into the SQL as written, so callers quote strings themselves, as in SYAIN_CD = 'X1'.
    QVariant stored(const QString &field, const QString &where)
    {
        return db()
            .query(QStringLiteral("SELECT ") + field + QStringLiteral(" AS V FROM T_SYAIN WHERE ") + where)
            .firstValue(QStringLiteral("V"));
    }

    // All three have to hold: the saved flag alone would not show that the dialog closed, and a
    // hidden dialog could equally have been cancelled.
    bool closedSaved() const
    {
        return m_editor->saved() && !m_editor->isVisible() && m_editor->result() == QDialog::Accepted;
    }

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }

    void init()
    {
        m_services = std::make_unique<TestServices>();
        // Set before any editor is built; design() compares the tool tips with this setting on.
        m_services->copies.ShowHint = QStringLiteral("True");
    }

    void cleanup()
    {
        // The editor goes first, as it refers to m_services. Only then can the next two checks
        // tell that the global pointer was cleared and the shared record set closed.
        m_editor.reset();
        QCOMPARE(F_syain_sub, nullptr);
        QVERIFY(!m_services->modules->DM_db_m.CDS_SYAIN.isOpen());
        // Both results are copied while the script still exists and compared after the services
        // are gone: a failing QCOMPARE returns at once and would otherwise skip the reset.
        const QStringList unexpected = script().unexpected();
        const bool allUsed = script().allAnswersUsed();
        m_services.reset();
        QCOMPARE(unexpected, QStringList());
        // An answer left in the queue means that an expected question did not come, so it fails
        // the test just as an unexpected question does.
        QVERIFY(allUsed);
    }

    void design()
    {
        // Three different colours, so that a mix-up of start, end and text colour in the caption
        // cells fails. They are set before open(), which builds and shows the editor.
        m_services->copies.TitleFromColor = 0x0000FF;
        m_services->copies.TitleColor = 0x00FF00;
        m_services->copies.TitleFontColor = 0xFF0000;
        TF_syain_sub &editor = open();
        QCOMPARE(editor.windowTitle(), QStringLiteral("社員登録"));
        QCOMPARE(editor.size(), QSize(358, 234));
        QCOMPARE(editor.CB_TAISYOKU->text(), QStringLiteral("退職(&T)"));
        QCOMPARE(editor.BB_COMMIT->text(), QStringLiteral("登録 ［F11］"));
        QCOMPARE(editor.BB_CANCEL->text(), QStringLiteral("中止 ［F12］"));
        QCOMPARE(editor.BB_COMMIT->toolTip(), QStringLiteral("内容を登録して画面を閉じます。"));
        QCOMPARE(editor.BB_CANCEL->toolTip(), QStringLiteral("編集を中止して画面を閉じます。"));
        QCOMPARE(editor.DBE_CD->toolTip(),
                 QStringLiteral("この社員のコード番号を入力します。\u3000[F4]キーで自動採番します。"));
        QCOMPARE(editor.DBE_KANA->toolTip(), QStringLiteral("氏名のふりがなを入力します。"));
        QCOMPARE(editor.DBE_NAME->toolTip(), QStringLiteral("氏名を入力します。"));
        QCOMPARE(editor.DBMemo1->toolTip(), QStringLiteral("備考欄です。"));
        QCOMPARE(editor.CB_TAISYOKU->toolTip(), QStringLiteral("退職者はチェックします。"));
        QCOMPARE(editor.A_COMMIT->shortcut(), QKeySequence(Qt::Key_F11));
        QCOMPARE(editor.A_CANCEL->shortcut(), QKeySequence(Qt::Key_F12));
        QCOMPARE(editor.A_LIST->shortcut(), QKeySequence(Qt::Key_F4));
        QCOMPARE(editor.A_COMMIT->statusTip(), QStringLiteral("登録して画面を閉じます。"));
        QCOMPARE(editor.A_CANCEL->statusTip(), QStringLiteral("編集を中止して画面を閉じます。"));
        QCOMPARE(editor.A_LIST->statusTip(), QStringLiteral("選択リストを表示します。"));
        QCOMPARE(editor.kubun(), QStringLiteral("新規"));
        QCOMPARE(editor.P_KUBUN->palette().color(QPalette::WindowText), QColor(0, 128, 0));
        QVERIFY(editor.P_KUBUN->font().bold());

        // Caption cells in the title colours; the header band keeps its own.
        for (CaptionCell *cell : {editor.L_CD, editor.L_KANA, editor.L_NAME, editor.L_BIKOU}) {
            QCOMPARE(cell->fromColour(), Colours::fromBgr(0x0000FF));
            QCOMPARE(cell->toColour(), Colours::fromBgr(0x00FF00));
            QCOMPARE(cell->textColour(), Colours::fromBgr(0xFF0000));
        }
        QVERIFY(editor.L_HEADER->fromColour() != Colours::fromBgr(0x0000FF));
        QCOMPARE(editor.L_CD->text(), QStringLiteral("CodeNo"));
        QCOMPARE(editor.L_KANA->text(), QStringLiteral("ふりがな"));
        QCOMPARE(editor.L_NAME->text(), QStringLiteral("氏名"));
        QCOMPARE(editor.L_BIKOU->text(), QStringLiteral("備考"));

        // The code input has the focus, coloured, with the input method off.
        QCOMPARE(QApplication::focusWidget(), editor.DBE_CD);
        QCOMPARE(editor.DBE_CD->palette().color(QPalette::Base),
                 Colours::fromBgr(m_services->copies.EnterColor));
        QVERIFY(!editor.DBE_CD->testAttribute(Qt::WA_InputMethodEnabled));
        QVERIFY(editor.DBE_NAME->testAttribute(Qt::WA_InputMethodEnabled));
        QVERIFY(editor.askOnClose());
        QVERIFY(!editor.saved());
        QCOMPARE(F_syain_sub, &editor);

        // Byte limits come from the fields: 10 bytes of code, 200 of name.
        type(editor.DBE_CD, QStringLiteral("abcdefghijkl"));
        // Twelve letters are typed; the first ten are kept, in capitals.
        QCOMPARE(editor.DBE_CD->text(), QStringLiteral("ABCDEFGHIJ"));
        // U+5C71 takes two bytes in Shift-JIS: 101 of them make 202 bytes, and the input is
        // refused whole rather than cut, so the field stays empty. 100 of them make exactly 200
        // and fit.
        type(editor.DBE_NAME, QString(101, QChar(0x5c71)));
        QCOMPARE(editor.DBE_NAME->text(), QString());
        type(editor.DBE_NAME, QString(100, QChar(0x5c71)));
        QCOMPARE(editor.DBE_NAME->text().size(), 100);

        // The text typed above makes 中止 ask. The answer is queued first because the question is
        // answered while trigger() runs.
        script().answer(Interaction::Yes);
        editor.A_CANCEL->trigger();
    }

    // The rows pin the order of the checks: code missing, name missing, code taken, name taken.
    // The first one that fails gives the only message and takes the focus. An empty message means
    // that registration succeeds.
    void validationOrder_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("editId"); // 0: new employee
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");

        // In the table: 1 "01" 山田, 2 "02" 鈴木.
        QTest::newRow("nothing typed") << ""
                                       << "" << 0 << kNoCode << "DBE_CD";
        QTest::newRow("code of blanks") << "   "
                                        << "佐藤" << 0 << kNoCode << "DBE_CD";
        QTest::newRow("name missing before duplicate code") << "01"
                                                            << "" << 0 << kNoName << "DBE_NAME";
        QTest::newRow("name of blanks") << "03"
                                        << "  " << 0 << kNoName << "DBE_NAME";
        // Both 01 and 鈴木 are taken, by different employees, but only the code is reported.
        QTest::newRow("duplicate code before duplicate name")
            << "01"
            << "鈴木" << 0 << QStringLiteral("No： 01 はすでに登録されています。") << "DBE_CD";
        QTest::newRow("duplicate code, trimmed")
            << " 02 "
            << "佐藤" << 0 << QStringLiteral("No： 02 はすでに登録されています。") << "DBE_CD";
        QTest::newRow("duplicate name, trimmed")
            << "03"
            << " 山田 " << 0 << QStringLiteral("山田 はすでに登録されています。") << "DBE_NAME";
        QTest::newRow("existing: another's code")
            << "02"
            << "山田" << 1 << QStringLiteral("No： 02 はすでに登録されています。") << "DBE_CD";
        QTest::newRow("existing: another's name")
            << "01"
            << "鈴木" << 1 << QStringLiteral("鈴木 はすでに登録されています。") << "DBE_NAME";
        // The employee's own row must not count as a duplicate, or nobody could be saved without
        // changing both code and name.
        QTest::newRow("existing: own code and name") << "01"
                                                     << "山田" << 1 << ""
                                                     << "";
        QTest::newRow("existing: free code") << "09"
                                             << "山田" << 1 << ""
                                             << "";
        QTest::newRow("new: free code and name") << "03"
                                                 << "佐藤" << 0 << ""
                                                 << "";
        // Only ordinary blanks are trimmed for the comparison, so with U+3000 in front this is not
        // the stored 山田 and a third employee is registered. QString::trimmed() would strip U+3000
        // as well and turn the row into a duplicate.
        QTest::newRow("ideographic spaces make another name") << "03"
                                                              << "\u3000山田" << 0 << ""
                                                              << "";
    }

    void validationOrder()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(int, editId);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        db().addEmployee(1, QStringLiteral("01"), QStringLiteral("山田"), QStringLiteral("やまだ"));
        db().addEmployee(2, QStringLiteral("02"), QStringLiteral("鈴木"), QStringLiteral("すずき"));
        TF_syain_sub &editor = open(editId);
        retype(editor.DBE_CD, code);
        retype(editor.DBE_NAME, name);
        editor.A_COMMIT->trigger();

        if (message.isEmpty()) {
            QCOMPARE(script().messages().size(), 0);
            QVERIFY(closedSaved());
            // A new employee adds a row to the two present; an edited one must not.
            QCOMPARE(db().count(QStringLiteral("T_SYAIN")), editId == 0 ? 3 : 2);
            return;
        }
        QCOMPARE(script().messageTexts(), QStringList{message});
        QCOMPARE(script().messages().first().icon, Interaction::Icon::Warning);
        // The focus is compared by object name, because the data rows are made before the editor
        // exists.
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        QVERIFY(editor.isVisible());
        QVERIFY(!editor.saved());
        QCOMPARE(db().count(QStringLiteral("T_SYAIN")), 2);
        QCOMPARE(stored(QStringLiteral("SYAIN_NAME"), QStringLiteral("SYAIN_ID = 1")).toString(),
                 QStringLiteral("山田"));
        // 中止 asks in each refused row, even the one with empty inputs; cleanup() would fail if
        // this Yes were left unused.
        script().answer(Interaction::Yes);
        editor.A_CANCEL->trigger();
        QVERIFY(!editor.isVisible());
    }

    void newEmployeeKeys_data()
    {
        QTest::addColumn<QList<int>>("existing");
        QTest::addColumn<int>("key");
        QTest::newRow("empty table") << QList<int>{} << 1;
        // The key is the largest one plus 1, hence 8: not 6 from the row added last, nor 4 from
        // the number of rows.
        QTest::newRow("largest 7") << QList<int>{3, 7, 5} << 8;
    }

    void newEmployeeKeys()
    {
        QFETCH(QList<int>, existing);
        QFETCH(int, key);
        for (int id : existing)
            db().addEmployee(id, QStringLiteral("C%1").arg(id), QStringLiteral("N%1").arg(id));
        TF_syain_sub &editor = open();
        type(editor.DBE_CD, QStringLiteral("x1"));
        editor.DBE_NAME->setFocus();
        type(editor.DBE_NAME, QStringLiteral("新人"));
        editor.A_COMMIT->trigger();
        QVERIFY(closedSaved());
        const QString where = QStringLiteral("SYAIN_CD = 'X1'");
        QCOMPARE(stored(QStringLiteral("SYAIN_ID"), where).toInt(), key);
        QCOMPARE(stored(QStringLiteral("SYAIN_NAME"), where).toString(), QStringLiteral("新人"));
        // Inputs left empty are stored as null, not as empty strings. For TAISYOKU_FLG this
        // matters, because active employees are found by IS NULL.
        QVERIFY(stored(QStringLiteral("SYAIN_NAME_KANA"), where).isNull());
        QVERIFY(stored(QStringLiteral("SYAIN_BIKOU"), where).isNull());
        QVERIFY(stored(QStringLiteral("TAISYOKU_FLG"), where).isNull());
        QVERIFY(stored(QStringLiteral("SHITEN_ID"), where).isNull());
        // The editor's record set still holds the saved row for the list; the cache has it.
        QCOMPARE(m_services->modules->DM_db_m.CDS_SYAIN.value(QStringLiteral("SYAIN_ID")).toInt(), key);
        // The test does not reload the lookup data itself, so finding the new code shows that
        // registering has refreshed it.
        QCOMPARE(m_services->modules->DM_db_lookup.syainIdByCode(QStringLiteral("X1")),
                 std::optional<int>(key));
    }

    // The code is checked trimmed and stored as typed; name and reading are stored trimmed
    // (the ideographic space kept), the remark as typed.
    void blanksAroundTexts()
    {
        // This employee makes code 12 taken, and its key 1 makes the new employee's key 2 below.
        db().addEmployee(1, QStringLiteral("12"), QStringLiteral("先輩"));
        TF_syain_sub &editor = open();
        type(editor.DBE_CD, QStringLiteral(" 12 "));
        editor.DBE_KANA->setFocus();
        type(editor.DBE_KANA, QStringLiteral(" やまだ\u3000"));
        editor.DBE_NAME->setFocus();
        type(editor.DBE_NAME, QStringLiteral("  山田 太郎 "));
        editor.DBMemo1->setFocus();
        type(editor.DBMemo1, QStringLiteral(" memo "));
        editor.A_COMMIT->trigger();
        QCOMPARE(script().messageTexts(), QStringList{QStringLiteral("No： 12 はすでに登録されています。")});
        QVERIFY(editor.isVisible());

        // Only the code is replaced; the other inputs have kept their text through the refusal and
        // are stored from it.
        retype(editor.DBE_CD, QStringLiteral(" 13 "));
        editor.A_COMMIT->trigger();
        QVERIFY(closedSaved());
        const QString where = QStringLiteral("SYAIN_ID = 2");
        QCOMPARE(stored(QStringLiteral("SYAIN_CD"), where).toString(), QStringLiteral(" 13 "));
        QCOMPARE(stored(QStringLiteral("SYAIN_NAME"), where).toString(), QStringLiteral("山田 太郎"));
        QCOMPARE(stored(QStringLiteral("SYAIN_NAME_KANA"), where).toString(), QStringLiteral("やまだ\u3000"));
        QCOMPARE(stored(QStringLiteral("SYAIN_BIKOU"), where).toString(), QStringLiteral(" memo "));
    }

    // Numbering proposes the largest code of the other employees, read as a number, plus 1. editId
    // is a position in codes counted from 1, as numbering() gives out the keys in that order.
    void numbering_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<int>("editId");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("proposed"); // empty: the warning

        const QStringList padded{"0001", "0002", "0010"};
        // 0010 is read as 10, so 11 is proposed, without leading zeros.
        QTest::newRow("0001 0002 0010 by button") << padded << 0 << "button"
                                                  << "11";
        QTest::newRow("by F4 in the code input") << padded << 0 << "F4"
                                                 << "11";
        // Employee 3 holds 0010 itself; of the others 0002 is the largest, which gives 3.
        QTest::newRow("own code left out") << padded << 3 << "button"
                                           << "3";
        QTest::newRow("0001 and 0007") << QStringList{"0001", "0007"} << 0 << "button"
                                       << "8";
        QTest::newRow("blanks around a code") << QStringList{" 12 "} << 0 << "button"
                                              << "13";
        QTest::newRow("empty table") << QStringList{} << 0 << "button"
                                     << "1";
        QTest::newRow("A01: warning") << QStringList{"0001", "A01"} << 0 << "button"
                                      << "";
        QTest::newRow("A01 by F4") << QStringList{"A01"} << 0 << "F4"
                                   << "";
        // Employee 2 holds A01 itself, so only 0004 is looked at and 5 is proposed.
        QTest::newRow("own A01 left out") << QStringList{"0004", "A01"} << 2 << "button"
                                          << "5";
    }

    void numbering()
    {
        QFETCH(QStringList, codes);
        QFETCH(int, editId);
        QFETCH(QString, how);
        QFETCH(QString, proposed);
        for (int i = 0; i < codes.size(); ++i)
            db().addEmployee(i + 1, codes.at(i), QStringLiteral("N%1").arg(i + 1));
        TF_syain_sub &editor = open(editId);
        const QString before = editor.DBE_CD->text();
        // The question comes only when a number can be proposed; an answer queued for the warning
        // rows would be left over and fail cleanup().
        if (!proposed.isEmpty())
            script().answer(Interaction::Yes);
        if (how == QStringLiteral("F4"))
            QTest::keyClick(editor.DBE_CD, Qt::Key_F4);
        else
            editor.DBE_CD_BUTTON->trigger();

        if (proposed.isEmpty()) {
            QCOMPARE(script().messageTexts(), QStringList{kNotNumeric});
            QCOMPARE(script().messages().first().icon, Interaction::Icon::Warning);
            QCOMPARE(editor.DBE_CD->text(), before);
            // The warning leaves the record out of editing, so 中止 closes without a question and
            // needs no answer.
            QVERIFY(!m_services->modules->DM_db_m.CDS_SYAIN.isEditing());
            editor.A_CANCEL->trigger();
            return;
        }
        QCOMPARE(script().messageTexts(), QStringList{kNumber});
        QCOMPARE(script().messages().first().icon, Interaction::Icon::Confirmation);
        QCOMPARE(editor.DBE_CD->text(), proposed);
        QCOMPARE(editor.DBE_CD->cursorPosition(), int(proposed.size()));
        // The number reaches the record as well as the input, and 中止 below therefore asks before
        // closing.
        QCOMPARE(m_services->modules->DM_db_m.CDS_SYAIN.value(QStringLiteral("SYAIN_CD")).toString(),
                 proposed);
        script().answer(Interaction::Yes);
        editor.A_CANCEL->trigger();
    }

    void numberingAnsweredNo()
    {
        db().addEmployee(1, QStringLiteral("5"), QStringLiteral("N"));
        TF_syain_sub &editor = open();
        type(editor.DBE_CD, QStringLiteral("7"));
        script().answer(Interaction::No);
        editor.DBE_CD_BUTTON->trigger();
        // After No the typed 7 stays; Yes would have put 6 there, one above the stored 5.
        QCOMPARE(editor.DBE_CD->text(), QStringLiteral("7"));
        // F4 outside the code input does nothing.
        editor.DBE_NAME->setFocus();
        QTest::keyClick(editor.DBE_NAME, Qt::Key_F4);
        QCOMPARE(script().messageTexts(), QStringList{kNumber});
        script().answer(Interaction::Yes);
        editor.A_CANCEL->trigger();
    }

    void retiredFlag()
    {
        db().addEmployee(1, QStringLiteral("01"), QStringLiteral("山田"));
        db().addEmployee(2, QStringLiteral("02"), QStringLiteral("鈴木"));
        QCOMPARE(db().query(kCardSheetEmployees).rows.size(), 2);

        TF_syain_sub &editor = open(1);
        QVERIFY(!editor.CB_TAISYOKU->isChecked());
        // Ticking alone is no change to ask about...
        QTest::mouseClick(editor.CB_TAISYOKU, Qt::LeftButton);
        QVERIFY(editor.CB_TAISYOKU->isChecked());
        // The tick does not put the record into editing, so the discard question cannot see it;
        // the flag is written on registration although nothing else was changed.
        QVERIFY(!m_services->modules->DM_db_m.CDS_SYAIN.isEditing());
        // ...but it is registered.
        editor.A_COMMIT->trigger();
        QVERIFY(closedSaved());
        QCOMPARE(stored(QStringLiteral("TAISYOKU_FLG"), QStringLiteral("SYAIN_ID = 1")).toString(),
                 QStringLiteral("退職"));
        const FbResult active = db().query(kCardSheetEmployees);
        QCOMPARE(active.rows.size(), 1);
        QCOMPARE(active.rows.first().first().toString(), QStringLiteral("02"));

        // Opening a retired employee ticks the box; clearing it stores null again.
        m_editor.reset();
        // The first editor had to be destroyed before this call: open() would otherwise build the
        // second while the first still existed, with one F_syain_sub pointer and one record set
        // between them.
        TF_syain_sub &again = open(1);
        QVERIFY(again.CB_TAISYOKU->isChecked());
        again.CB_TAISYOKU->setChecked(false);
        again.A_COMMIT->trigger();
        QVERIFY(closedSaved());
        QVERIFY(stored(QStringLiteral("TAISYOKU_FLG"), QStringLiteral("SYAIN_ID = 1")).isNull());
        QCOMPARE(db().query(kCardSheetEmployees).rows.size(), 2);
    }

    // Whether 中止 asks depends on typed input, not on the box: a tick alone is dropped without a
    // question.
    void discardCheck_data()
    {
        QTest::addColumn<bool>("typeSomething");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<int>("answer"); // 0: no question expected
        QTest::addColumn<bool>("closed");

        QTest::newRow("untouched") << false << false << 0 << true;
        QTest::newRow("only ticked") << false << true << 0 << true;
        QTest::newRow("typed, Yes") << true << false << int(Interaction::Yes) << true;
        QTest::newRow("typed, No") << true << false << int(Interaction::No) << false;
    }

    void discardCheck()
    {
        QFETCH(bool, typeSomething);
        QFETCH(bool, tick);
        QFETCH(int, answer);
        QFETCH(bool, closed);
        db().addEmployee(1, QStringLiteral("01"), QStringLiteral("山田"));
        TF_syain_sub &editor = open(1);
        if (tick)
            editor.CB_TAISYOKU->setChecked(true);
        if (typeSomething)
            type(editor.DBE_CD, QStringLiteral("9"));
        if (answer != 0)
            script().answer(Interaction::Button(answer));
        // F12 is sent as a key to the window, so the shortcut is tested along with the action.
        QTest::keyClick(&editor, Qt::Key_F12);
        if (answer == 0) {
            QCOMPARE(script().messages().size(), 0);
        } else {
            QCOMPARE(script().messageTexts(), QStringList{kDiscard});
            QCOMPARE(script().messages().first().icon, Interaction::Icon::Warning);
            QCOMPARE(script().messages().first().focused, Interaction::No);
        }
        QCOMPARE(!editor.isVisible(), closed);
        QVERIFY(!editor.saved());
        if (!closed) {
            // The 9 went behind the loaded 01, and answering No keeps the text as it was typed.
            QCOMPARE(editor.DBE_CD->text(), QStringLiteral("019"));
            script().answer(Interaction::Yes);
            editor.A_CANCEL->trigger();
        }
        QCOMPARE(stored(QStringLiteral("SYAIN_CD"), QStringLiteral("SYAIN_ID = 1")).toString(),
                 QStringLiteral("01"));
        // No change may stay pending in the shared record set, or a later apply could write what
        // was discarded.
        QVERIFY(!m_services->modules->DM_db_m.CDS_SYAIN.hasPendingChanges());
    }

    // QDialog rejects on Escape by default; here the key must neither close the editor, nor ask,
    // nor clear the input.
    void escapeDoesNothing()
    {
        TF_syain_sub &editor = open();
        type(editor.DBE_CD, QStringLiteral("5"));
        QTest::keyClick(editor.DBE_CD, Qt::Key_Escape);
        QVERIFY(editor.isVisible());
        QCOMPARE(editor.DBE_CD->text(), QStringLiteral("5"));
        QCOMPARE(script().messages().size(), 0);
        script().answer(Interaction::Yes);
        editor.A_CANCEL->trigger();
    }

    // Closing asks in up to two steps. Yes to the save question goes the way of 登録, and Cancel
    // stays. No goes the way of 中止, which asks again only if something was typed. The asked column
    // lists the questions in the order they must come.
    void closeBox_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("saved");

        const int yes = Interaction::Yes;
        const int no = Interaction::No;
        const int cancel = Interaction::Cancel;
        QTest::newRow("untouched, Yes registers")
            << false << QList<int>{yes} << QStringList{kSave} << true << true;
        QTest::newRow("untouched, No closes unasked")
            << false << QList<int>{no} << QStringList{kSave} << true << false;
        QTest::newRow("untouched, Cancel stays")
            << false << QList<int>{cancel} << QStringList{kSave} << false << false;
        QTest::newRow("typed, Yes registers")
            << true << QList<int>{yes} << QStringList{kSave} << true << true;
        QTest::newRow("typed, No, discard Yes")
            << true << QList<int>{no, yes} << QStringList{kSave, kDiscard} << true << false;
        QTest::newRow("typed, No, discard No")
            << true << QList<int>{no, no} << QStringList{kSave, kDiscard} << false << false;
        QTest::newRow("typed, Cancel") << true << QList<int>{cancel} << QStringList{kSave} << false << false;
    }

    void closeBox()
    {
        QFETCH(bool, typed);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, asked);
        QFETCH(bool, closed);
        QFETCH(bool, saved);
        db().addEmployee(1, QStringLiteral("01"), QStringLiteral("山田"));
        TF_syain_sub &editor = open(1);
        if (typed)
            retype(editor.DBE_NAME, QStringLiteral("山田花子"));
        for (int a : answers)
            script().answer(Interaction::Button(a));
        editor.close();
        QCOMPARE(script().messageTexts(), asked);
        QCOMPARE(script().messages().first().buttons,
                 Interaction::Buttons(Interaction::Yes) | Interaction::No | Interaction::Cancel);
        QCOMPARE(!editor.isVisible(), closed);
        QCOMPARE(editor.saved(), saved);
        const QString name = stored(QStringLiteral("SYAIN_NAME"), QStringLiteral("SYAIN_ID = 1")).toString();
        // The new name is in the table only if it was both typed and saved; an edit that was
        // discarded or is still open leaves 山田.
        QCOMPARE(name, saved && typed ? QStringLiteral("山田花子") : QStringLiteral("山田"));
        if (!closed) {
            // Without typed text 中止 asks nothing, so a queued Yes would be left over.
            if (typed)
                script().answer(Interaction::Yes);
            editor.A_CANCEL->trigger();
            QVERIFY(!editor.isVisible());
        }
        // Once registered or discarded, the close box asks nothing.
        QVERIFY(!editor.askOnClose());
    }

    // Yes to saving still runs the input checks. The code is there but the name is missing, so the
    // editor stays open with the focus on the name. The warning needs no answer, hence one queued
    // answer for two messages.
    void closeBoxYesWithInvalidInput()
    {
        TF_syain_sub &editor = open();
        type(editor.DBE_CD, QStringLiteral("1"));
        script().answer(Interaction::Yes);
        editor.close();
        QCOMPARE(script().messageTexts(), (QStringList{kSave, kNoName}));
        QVERIFY(editor.isVisible());
        QCOMPARE(QApplication::focusWidget(), editor.DBE_NAME);
        QCOMPARE(db().count(QStringLiteral("T_SYAIN")), 0);
        script().answer(Interaction::Yes);
        editor.A_CANCEL->trigger();
    }

    // PC A registers its new employee between PC B's reading of the largest key and PC B's
    // apply: the procedure stands in for PC A, once.
    void aFailedReReadIsReported()
    {
        db().addEmployee(1, QStringLiteral("01"), QStringLiteral("山田"));
        // The fault: once saved with the name "boom" the employee cannot be read again.
        db().exec(QStringLiteral(
            "ALTER TABLE T_SYAIN ADD UNREADABLE COMPUTED BY (1 / IIF(SYAIN_NAME = 'boom', 0, 1))"));
        // The computed column is 1 / 1 for other names and 1 / 0 for boom. It is worked out on
        // reading, so the save goes through and the read after it fails.
        FbConnection &connection = m_services->modules->DM_db_m.SQLC_DB;
        connection.disconnect();
        connection.connect();
        TDM_db_lookup &lookup = m_services->modules->DM_db_lookup;
        // The lookup data has to be loaded with code 01 before the save, because the last check
        // expects exactly this cache to survive the failed read.
        QVERIFY(lookup.Master_Open());

        TF_syain_sub &editor = open(1);
        retype(editor.DBE_NAME, QStringLiteral("boom"));
        editor.A_COMMIT->trigger();
        // The row was stored before the reading failed, so the editor closes as saved and the
        // failure is only reported.
        QVERIFY(closedSaved());
        QCOMPARE(stored(QStringLiteral("SYAIN_NAME"), QStringLiteral("SYAIN_ID = 1")).toString(),
                 QStringLiteral("boom"));
        QCOMPARE(script().messages().size(), 1);
        QCOMPARE(script().messages().first().icon, Interaction::Icon::Error);
        QVERIFY2(script().lastMessage().startsWith(QStringLiteral("社員の変更は保存されましたが")),
                 qPrintable(script().lastMessage()));
        // The employee cache of before stays in force.
        QCOMPARE(lookup.syainIdByCode(QStringLiteral("01")), std::optional<int>(1));
    }

    // The replaced procedure reads the largest key, 1, into MAXID and only then inserts PCA with
    // key 2. The editor goes on from 1 and takes key 2 as well, so its insert clashes. On the
    // second call PCA exists, MAXID is 2, nothing is inserted, and the editor gets key 3.
    void twoPcsAddAtOnce()
    {
        db().addEmployee(1, QStringLiteral("01"), QStringLiteral("山田"));
        db().exec(QStringLiteral("ALTER PROCEDURE STR_GET_SYAIN_ID RETURNS (MAXID INTEGER) AS BEGIN "
                                 "SELECT MAX(SYAIN_ID) FROM T_SYAIN INTO :MAXID; "
                                 "IF (NOT EXISTS(SELECT 1 FROM T_SYAIN WHERE SYAIN_CD = 'PCA')) THEN "
                                 "INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME) VALUES "
                                 "(COALESCE(:MAXID, 0) + 1, 'PCA', 'PC A'); "
                                 "END"));
        TF_syain_sub &editor = open();
        type(editor.DBE_CD, QStringLiteral("pcb"));
        editor.DBE_NAME->setFocus();
        type(editor.DBE_NAME, QStringLiteral("PC B"));
        editor.A_COMMIT->trigger();

        QCOMPARE(script().messageTexts(), QStringList{kConflict});
        QCOMPARE(script().messages().first().icon, Interaction::Icon::Error);
        QVERIFY(editor.isVisible());
        QVERIFY(!editor.saved());
        // A failed apply must not turn off the question on closing, as the typed text is not
        // stored yet.
        QVERIFY(editor.askOnClose());
        QCOMPARE(editor.DBE_NAME->text(), QStringLiteral("PC B"));
        QCOMPARE(db().count(QStringLiteral("T_SYAIN")), 2);
        QCOMPARE(stored(QStringLiteral("SYAIN_CD"), QStringLiteral("SYAIN_ID = 2")).toString(),
                 QStringLiteral("PCA"));

        // Registering again takes the next key.
        script().clear();
        // The script was cleared so that the count of messages covers this second attempt alone.
        editor.A_COMMIT->trigger();
        QCOMPARE(script().messages().size(), 0);
        QVERIFY(closedSaved());
        QCOMPARE(stored(QStringLiteral("SYAIN_ID"), QStringLiteral("SYAIN_CD = 'PCB'")).toInt(), 3);
    }

    // The first three texts hold characters that Shift-JIS lacks. The last two hold the control
    // characters ESC and TAB, which could be encoded but are refused as well.
    void unencodableTextRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("name with an emoji") << "DBE_NAME" << QStringLiteral("山田\U0001F600");
        QTest::newRow("reading with a Hangul syllable") << "DBE_KANA" << QStringLiteral("やまだ\uD55C");
        QTest::newRow("remark") << "DBMemo1" << QStringLiteral("メモ\u00E9\u0301");
        QTest::newRow("name with ESC") << "DBE_NAME" << QStringLiteral("山田\x1b[2K");
        QTest::newRow("remark with TAB") << "DBMemo1" << QStringLiteral("メモ\tあ");
    }

    void unencodableTextRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        TF_syain_sub &editor = open();
        // Code and name are valid to begin with, so that the character under test is the only
        // reason for a refusal.
        type(editor.DBE_CD, QStringLiteral("1"));
        editor.DBE_NAME->setFocus();
        type(editor.DBE_NAME, QStringLiteral("山田"));
        auto *input = editor.findChild<QWidget *>(field);
        input->setFocus();
        // Only line edits are emptied; for the memo the cast gives null, and in a new editor it is
        // still empty.
        if (auto *edit = qobject_cast<QLineEdit *>(input))
            edit->clear();
        type(input, text);
        editor.A_COMMIT->trigger();
        QCOMPARE(script().messages().size(), 1);
        QVERIFY2(script().lastMessage().contains(QStringLiteral("Shift-JISで保存できない文字です。")) ||
                     script().lastMessage().contains(QStringLiteral("は入力できません。")),
                 qPrintable(script().lastMessage()));
        QVERIFY(editor.isVisible());
        QCOMPARE(QApplication::focusWidget(), input);
        QCOMPARE(db().count(QStringLiteral("T_SYAIN")), 0);

        // Taking the character out lets the employee be registered.
        if (auto *edit = qobject_cast<QLineEdit *>(input))
            retype(edit, QStringLiteral("山田"));
        else
            static_cast<QPlainTextEdit *>(input)->setPlainText(QStringLiteral("メモ"));
        editor.A_COMMIT->trigger();
        QVERIFY(closedSaved());
        QCOMPARE(db().count(QStringLiteral("T_SYAIN")), 1);
    }

    // Return in the memo has to make a new line and not move the focus on, and the byte limit has
    // to count that line break as it is stored.
    void memoKeepsEnterAndLimit()
    {
        TF_syain_sub &editor = open();
        editor.DBMemo1->setFocus();
        type(editor.DBMemo1, QStringLiteral("one"));
        QTest::keyClick(editor.DBMemo1, Qt::Key_Return);
        type(editor.DBMemo1, QStringLiteral("two"));
        QCOMPARE(QApplication::focusWidget(), editor.DBMemo1);
        QCOMPARE(editor.DBMemo1->toPlainText(), QStringLiteral("one\ntwo"));
        // The input holds the break as one character, the record as two, which is why the eight
        // bytes below are 3 + 2 + 3.
        QCOMPARE(m_services->modules->DM_db_m.CDS_SYAIN.value(QStringLiteral("SYAIN_BIKOU")).toString(),
                 QStringLiteral("one\r\ntwo"));
        // 400 bytes: with "one\r\ntwo" (8 bytes) there is room for 392 more.
        type(editor.DBMemo1, QString(392, QLatin1Char('x')));
        // The text now stands at 400 bytes; the y would be byte 401, so the input must be
        // unchanged after it.
        const QString full = editor.DBMemo1->toPlainText();
        type(editor.DBMemo1, QStringLiteral("y"));
        QCOMPARE(editor.DBMemo1->toPlainText(), full);
        script().answer(Interaction::Yes);
        editor.A_CANCEL->trigger();
    }
};

// QTEST_MAIN creates the QApplication that widgets need and runs the private slots. The .moc file
// is included after the class because Q_OBJECT is used here in a .cpp and not in a header.
QTEST_MAIN(tst_SyainSub)
#include "tst_syain_sub.moc"
