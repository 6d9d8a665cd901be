/*
 * Drives the payroll export dialog TF_kyuyo against a database with one month of cards. The
 * Fixture stores three employees whose hours fall into the different pay figures. The tests then
 * set month and layout, work the grid and the buttons as a user would, and compare the preview,
 * the saved layouts and the written file. Answers to questions and save dialogs are queued in the
 * script before the click that needs them. Layouts live in the settings store, so a second dialog
 * on the same services finds what the first one saved.
 */
#include "cp932.h"
#include "datetimes.h"
#include "payperiodclosing.h"
#include "payrolllayouts.h"
#include "settingskeys.h"
#include "testservices.h"
#include "tf_kyuyo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

QDateTime at(const QDate &date, int hour, int minute = 0)
{
    return DateTimes::make(date, QTime(hour, minute));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// April 2026: 0001 with 44:10 of work, 4:10 overtime, 7:00 late at night, 8:00 on the
// statutory rest day and 4:00 on Saturday; 0002 retired after a day in April; 0003 retired
// before it.
struct Fixture
{
    // The cards from Monday 30 March to Friday 3 April make 40 hours, so the 4 hours on Saturday
    // are overtime. The night card of the 6th lasts 9:10 less one hour of rest, 8:10, which adds
    // 0:10 and gives 4:10. The worked time of April is 24:00 + 4:00 + 8:00 + 8:10 = 44:10.
    Fixture()
    {
        TestDatabase &db = s.database;
        db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田 太郎"));
        db.addEmployee(2, QStringLiteral("0002"), QStringLiteral("佐藤 花子"), {}, true);
        db.addEmployee(3, QStringLiteral("0003"), QStringLiteral("鈴木 一郎"), {}, true);
        for (QDate day(2026, 3, 30); day <= QDate(2026, 4, 3); day = day.addDays(1))
            db.addCard(1, day, at(day, 9), at(day, 18), 1.0);
        db.addCard(1, QDate(2026, 4, 4), at(QDate(2026, 4, 4), 9), at(QDate(2026, 4, 4), 13), 0.0);
        db.addCard(1, QDate(2026, 4, 5), at(QDate(2026, 4, 5), 9), at(QDate(2026, 4, 5), 18), 1.0);
        // The card runs past midnight but belongs to the 6th. From 22:00 to 5:00 it has 7:00 at
        // night, and the hour of rest is not taken off that figure.
        db.addCard(1, QDate(2026, 4, 6), at(QDate(2026, 4, 6), 22), at(QDate(2026, 4, 7), 7, 10), 1.0);
        // A card with a start and no end adds no hours, yet it counts as a day: 1 to 7 April give
        // the 7 days in the file.
        db.addCard(1, QDate(2026, 4, 7), at(QDate(2026, 4, 7), 9));
        // Both are marked as retired. The one with a card in April still gets a line in the file;
        // the one whose last card is from February does not.
        db.addCard(2, QDate(2026, 4, 10), at(QDate(2026, 4, 10), 9), at(QDate(2026, 4, 10), 18), 1.0);
        db.addCard(3, QDate(2026, 2, 10), at(QDate(2026, 2, 10), 9), at(QDate(2026, 2, 10), 18), 1.0);
        s.modules->DM_db_lookup.Master_Open();
        QVERIFY(dir.isValid());
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    TestServices s;
    QTemporaryDir dir;
};

// The rows of the grid: check, figure, heading.
QStringList gridRows(const TF_kyuyo &d)
{
    QStringList rows;
    for (int r = 0; r < d.GRID->rowCount(); ++r)
        rows << QStringLiteral("%1 %2 %3")
                    .arg(d.GRID->item(r, 0)->checkState() == Qt::Checked ? QStringLiteral("x")
                                                                         : QStringLiteral("-"),
                         d.GRID->item(r, 0)->text(), d.GRID->item(r, 1)->text());
    return rows;
}

} // namespace

class tst_Kyuyo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }

    void standardLayoutOfAnOpenPeriod()
    {
        Fixture f;
        // The dialog has a parent but lives on the stack, so it must be declared after the
        // fixture. It is then destroyed before the main window, which would otherwise try to
        // delete it as its child.
        TF_kyuyo d(f.s, &f.s.mainWindow);
        d.setMonth({2026, 4});
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(d.windowTitle(), QStringLiteral("給与ソフト用データ"));
        QCOMPARE(d.L_MONTH->text(), QStringLiteral("2026年4月"));
        QCOMPARE(d.L_STATE->text(),
                 QStringLiteral("2026/04/01～2026/04/30\nまだ締められていません（書き出しはできます）。"));
        QCOMPARE(d.CB_LAYOUT->currentText(), QStringLiteral("標準"));
        QCOMPARE(gridRows(d).first(), QStringLiteral("x 社員No 社員No"));
        QCOMPARE(gridRows(d).last(), QStringLiteral("x 所定休日労働 所定休日労働"));
        // The preview shows the headings and the first employee only, with a plain LF between the
        // lines. Hours are decimal here: 44:10 is 44.17 and 4:10 is 4.17. The apostrophe before
        // 0001 belongs to the option that keeps the code as text.
        QCOMPARE(
            d.E_PREVIEW->toPlainText(),
            QStringLiteral(
                "\"社員No\",\"氏名\",\"出勤日数\",\"実働時間\",\"法定内時間\",\"時間外労働\",\"月60時間超\","
                "\"深夜労働\",\"法定休日労働\",\"所定休日労働\"\n"
                "\"'0001\",\"山田 "
                "太郎\",\"7\",\"44.17\",\"32.00\",\"4.17\",\"0.00\",\"7.00\",\"8.00\",\"4.00\""));

        const QString file = f.path(QStringLiteral("standard.csv"));
        f.s.script.answerFile(file);
        QTest::mouseClick(d.BB_OUT, Qt::LeftButton);
        QCOMPARE(f.s.script.fileRequests().size(), 1);
        QCOMPARE(f.s.script.fileRequests().first().fileName,
                 QStringLiteral("給与ソフト用データ【2026年4月】.csv"));
        // The period has not been closed, so the completion message carries a reminder with the
        // period's dates. After closing, the next test gets the first sentence alone.
        QCOMPARE(
            f.s.script.lastMessage(),
            QStringLiteral("書込みが完了しました。\r\n\r\n2026年4月の給与期間はまだ締められていません。\r\n"
                           "期間: 2026/04/01～2026/04/30\r\n締めるまではカードが変わることがあります。"));
        // Unlike the preview, the file has a line for each of the two employees with cards in
        // April and ends its lines with CR LF.
        QCOMPARE(
            readAll(file),
            Cp932::encode(QStringLiteral(
                "\"社員No\",\"氏名\",\"出勤日数\",\"実働時間\",\"法定内時間\",\"時間外労働\",\"月60時間超\","
                "\"深夜労働\",\"法定休日労働\",\"所定休日労働\"\r\n"
                "\"'0001\",\"山田 "
                "太郎\",\"7\",\"44.17\",\"32.00\",\"4.17\",\"0.00\",\"7.00\",\"8.00\",\"4.00\"\r\n"
                "\"'0002\",\"佐藤 "
                "花子\",\"1\",\"8.00\",\"8.00\",\"0.00\",\"0.00\",\"0.00\",\"0.00\",\"0.00\"\r\n")));
        // The folder is stored with a slash at its end, and only the folder, not the file name.
        QCOMPARE(f.s.store().readString(SettingsKeys::FKyuyo, SettingsKeys::KyuyoPath),
                 f.dir.path() + QLatin1Char('/'));
        QVERIFY(f.s.script.unexpected().isEmpty());
    }

    // As a payroll import wizard maps them: the code, the overtime and the night hours only,
    // night before overtime, renamed, in minutes, UTF-8, no header; kept as a named layout.
    void chosenColumnsAsANamedLayout()
    {
        Fixture f;
        {
            // The separate connection lives in this inner block, so it is closed before the dialog
            // starts to work with the database.
            std::unique_ptr<FbConnection> db = f.s.database.connection();
            QVERIFY(PayPeriodClosing::close(*db, QStringLiteral("2026-04"), QDate(2026, 4, 1),
                                            QDate(2026, 4, 30)));
        }
        TF_kyuyo d(f.s, &f.s.mainWindow);
        d.setMonth({2026, 4});
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(d.L_STATE->text(), QStringLiteral("2026/04/01～2026/04/30\n締め済みです。"));
        // Rows are found by the name of the figure and not by number, so the loop does not depend
        // on the order in the grid.
        for (int r = 0; r < d.GRID->rowCount(); ++r) {
            const QString figure = d.GRID->item(r, 0)->text();
            const bool keep = figure == QStringLiteral("社員No") || figure == QStringLiteral("時間外労働") ||
                              figure == QStringLiteral("深夜労働");
            d.GRID->item(r, 0)->setCheckState(keep ? Qt::Checked : Qt::Unchecked);
        }
        // 深夜労働 (row 7) up above 時間外労働 (row 5).
        d.GRID->setCurrentCell(7, 0);
        // The selection moves along with the row, so the second click lifts the same figure again,
        // from 6 to 5. 時間外労働 slips down to row 6, which is why its heading is set there below.
        QTest::mouseClick(d.BB_UP, Qt::LeftButton);
        QTest::mouseClick(d.BB_UP, Qt::LeftButton);
        QCOMPARE(d.GRID->currentRow(), 5);
        d.GRID->item(0, 1)->setText(QStringLiteral("従業員コード"));
        d.GRID->item(5, 1)->setText(QStringLiteral("深夜残業"));
        d.GRID->item(6, 1)->setText(QStringLiteral("普通残業"));
        // Index 2 writes minutes: 7:00 becomes 420 and 4:10 becomes 250. Index 1 of the encoding
        // gives UTF-8, which the file begins with a byte order mark.
        d.CB_NOTATION->setCurrentIndex(2);
        d.CB_ENCODING->setCurrentIndex(1);
        d.CB_HEADER->setChecked(false);
        QCOMPARE(d.E_PREVIEW->toPlainText(), QStringLiteral("\"'0001\",\"420\",\"250\""));

        d.CB_LAYOUT->setEditText(QStringLiteral("給与ソフトA"));
        QTest::mouseClick(d.BB_SAVE, Qt::LeftButton);
        QVERIFY(f.s.script.messages().isEmpty());
        // Saving again under the same name asks first.
        d.CB_HEADER->setChecked(true);
        f.s.script.answer(Interaction::Yes);
        QTest::mouseClick(d.BB_SAVE, Qt::LeftButton);
        QCOMPARE(f.s.script.lastMessage(), QStringLiteral("レイアウト「給与ソフトA」を上書きしますか？"));
        // The focus is on No, so pressing Enter without reading keeps the stored layout.
        QCOMPARE(f.s.script.messages().last().focused, Interaction::No);

        const QString file = f.path(QStringLiteral("mapped.csv"));
        f.s.script.answerFile(file);
        // F9 does the same as a click on the output button.
        QTest::keyClick(&d, Qt::Key_F9);
        QCOMPARE(f.s.script.lastMessage(), QStringLiteral("書込みが完了しました。"));
        QCOMPARE(
            readAll(file),
            QByteArray("\xef\xbb\xbf") +
                QStringLiteral("\"従業員コード\",\"深夜残業\",\"普通残業\"\r\n\"'0001\",\"420\",\"250\"\r\n"
                               "\"'0002\",\"0\",\"0\"\r\n")
                    .toUtf8());

        // The next opening shows the layout used last; the standard one is still offered.
        TF_kyuyo again(f.s, &f.s.mainWindow);
        QCOMPARE(again.CB_LAYOUT->count(), 1);
        QCOMPARE(again.CB_LAYOUT->currentText(), QStringLiteral("給与ソフトA"));
        // The whole layout is compared, so the order, headings, notation, encoding and header all
        // have to survive the way through the settings.
        QCOMPARE(again.currentLayout(), d.currentLayout());
        QCOMPARE(gridRows(again).mid(0, 3),
                 (QStringList{QStringLiteral("x 社員No 従業員コード"), QStringLiteral("x 深夜労働 深夜残業"),
                              QStringLiteral("x 時間外労働 普通残業")}));
        // Figures that were not chosen are still listed, unchecked and after the chosen ones, so
        // the user can add them later.
        QCOMPARE(gridRows(again).at(3), QStringLiteral("- 氏名 氏名"));
        QVERIFY(f.s.script.unexpected().isEmpty());
    }

    void severalLayoutsByName()
    {
        Fixture f;
        PayrollLines::Layout a = PayrollLines::standardLayout();
        a.name = QStringLiteral("A社");
        a.notation = PayrollLines::Notation::HoursMinutes;
        PayrollLines::Layout b = PayrollLines::standardLayout();
        b.name = QStringLiteral("B社");
        b.columns = {{PayrollLines::Column::Code, QStringLiteral("コード")},
                     {PayrollLines::Column::Days, QStringLiteral("日数")}};
        // Without the text option the code is written as 0001, with no apostrophe before it.
        b.codeAsText = false;
        // Both layouts are saved before the dialog is made, because it fills its list from the
        // store.
        PayrollLayouts::save(f.s.store(), a);
        PayrollLayouts::save(f.s.store(), b);
        TF_kyuyo d(f.s, &f.s.mainWindow);
        d.setMonth({2026, 4});
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(d.CB_LAYOUT->count(), 2);
        QCOMPARE(d.CB_LAYOUT->currentText(), QStringLiteral("A社"));
        QCOMPARE(d.CB_NOTATION->currentIndex(), 1);
        d.CB_LAYOUT->setCurrentIndex(1);
        // setCurrentIndex changes the entry but does not emit activated, which QComboBox sends for
        // a choice made by the user. The test sends it itself, so that the dialog loads the
        // layout.
        emit d.CB_LAYOUT->activated(1);
        QCOMPARE(d.currentLayout(), b);
        QVERIFY(!d.CB_CODE_TEXT->isChecked());
        QCOMPARE(d.E_PREVIEW->toPlainText(), QStringLiteral("\"コード\",\"日数\"\n\"0001\",\"7\""));

        f.s.script.answer(Interaction::Yes);
        QTest::mouseClick(d.BB_DELETE, Qt::LeftButton);
        QCOMPARE(f.s.script.lastMessage(), QStringLiteral("レイアウト「B社」を削除してよろしいですか？"));
        // With the shown layout deleted, the dialog falls back to the one that remains.
        QCOMPARE(d.CB_LAYOUT->count(), 1);
        QCOMPARE(d.CB_LAYOUT->currentText(), QStringLiteral("A社"));
        QCOMPARE(PayrollLayouts::read(f.s.store()).size(), 1);

        // Nothing to save without a name or without a column; nothing to write without a column.
        d.CB_LAYOUT->setEditText(QString());
        QTest::mouseClick(d.BB_SAVE, Qt::LeftButton);
        QCOMPARE(f.s.script.lastMessage(), QStringLiteral("レイアウトの名前を入力してください。"));
        d.CB_LAYOUT->setEditText(QStringLiteral("空"));
        // With a name given and no figure checked, the missing columns are the one thing left to
        // complain about, for saving as well as for writing.
        for (int r = 0; r < d.GRID->rowCount(); ++r)
            d.GRID->item(r, 0)->setCheckState(Qt::Unchecked);
        QTest::mouseClick(d.BB_SAVE, Qt::LeftButton);
        QCOMPARE(f.s.script.lastMessage(), QStringLiteral("書き出す項目を選んでください。"));
        QTest::mouseClick(d.BB_OUT, Qt::LeftButton);
        QCOMPARE(f.s.script.lastMessage(), QStringLiteral("書き出す項目を選んでください。"));
        // The check for columns comes before the save dialog, so the user is not asked for a file
        // that could not be written.
        QVERIFY(f.s.script.fileRequests().isEmpty());
        QCOMPARE(PayrollLayouts::read(f.s.store()).size(), 1);
        QVERIFY(f.s.script.unexpected().isEmpty());
    }

    void unencodableHeadingWritesNothing()
    {
        Fixture f;
        TF_kyuyo d(f.s, &f.s.mainWindow);
        d.setMonth({2026, 4});
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // The heading contains a character that CP932 does not have. The message names it, so the
        // user can find what to change.
        d.GRID->item(1, 1)->setText(QStringLiteral("氏名😀"));
        const QString file = f.path(QStringLiteral("emoji.csv"));
        f.s.script.answerFile(file);
        QTest::mouseClick(d.BB_OUT, Qt::LeftButton);
        QCOMPARE(f.s.script.messages().size(), 1);
        QCOMPARE(f.s.script.messages().first().icon, Interaction::Icon::Error);
        QCOMPARE(f.s.script.lastMessage(), QStringLiteral("書込みに失敗しました。\r\n\r\n") +
                                               Cp932::unencodableMessage(QStringLiteral("😀")));
        // A failed encoding leaves neither a file nor a remembered folder behind.
        QVERIFY(!QFile::exists(file));
        QVERIFY(f.s.store().readString(SettingsKeys::FKyuyo, SettingsKeys::KyuyoPath).isEmpty());
        // Cancelling the file dialog writes nothing and says nothing.
        f.s.script.answerFile(QString());
        QTest::mouseClick(d.BB_OUT, Qt::LeftButton);
        // The count is still the one error from before, so cancelling added no message.
        QCOMPARE(f.s.script.messages().size(), 1);
        QVERIFY(f.s.script.unexpected().isEmpty());
    }
};

// QTEST_MAIN creates a QApplication, which the widgets in these tests need.
QTEST_MAIN(tst_Kyuyo)
#include "tst_kyuyo.moc"
