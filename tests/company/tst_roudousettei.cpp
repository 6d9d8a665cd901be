/*
 * Drives the working-time settings dialog through its real widgets against a test database, and
 * checks what it shows, stores and refuses. A fixture holds the test services and the dialog;
 * answers to message boxes and file dialogs are queued on the services' script before the click or
 * key that raises them, because the input is handled synchronously. Results are then read from the
 * widgets, the script's record of messages, and the database. The last test reaches the same
 * dialog through the company settings window.
 */
#include "cp932.h"
#include "testservices.h"
#include "tf_kaisya.h"
#include "tf_roudou_settei.h"
#include "workingtimestore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

struct Fixture
{
    // The reference stays valid until the next open() or the end of the fixture. Accepting or
    // cancelling only hides the dialog, so tests can still read result() afterwards.
    TF_roudou_settei &open()
    {
        dialog = std::make_unique<TF_roudou_settei>(services, &services.mainWindow);
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog.get()))
            qWarning("the dialog was not shown");
        return *dialog;
    }
    // Reads the rules back from the database rather than from the dialog, so a value that was
    // shown but not saved is noticed.
    WorkingTimeRules stored() const { return WorkingTimeStore::readRules(*services.database.connection()); }

    TestServices services;
    // Declared after services so that it is destroyed first. The dialog is a child of
    // services.mainWindow; in the opposite order the window would delete it and the unique_ptr
    // would delete it again.
    std::unique_ptr<TF_roudou_settei> dialog;
};

// Types the number as a user would. Selecting the old text first makes the digits replace it: 40
// typed over 44 gives 40, not a mixture. A failed QCOMPARE returns only from this helper, so the
// calling test runs on, though marked as failed.
void setSpin(QSpinBox *box, int value)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString::number(value));
    QCOMPARE(box->value(), value);
}

// Each call overwrites the same file in dir. The file is closed when the function returns, so its
// contents are on disk before the dialog reads them.
QString writeFile(const QTemporaryDir &dir, const QString &text)
{
    const QString path = dir.filePath(QStringLiteral("syukujitsu.csv"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(Cp932::encode(text));
    return path;
}

} // namespace

class tst_RoudouSettei : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }

    void freshDatabaseShowsTheLawsDefaults()
    {
        Fixture f;
        TF_roudou_settei &d = f.open();
        QCOMPARE(d.windowTitle(), QStringLiteral("労働時間の設定"));
        QCOMPARE(d.CB_HOUTEI->currentText(), QStringLiteral("日曜日"));
        // Days run from 1 for Monday to 7 for Sunday, while the check boxes are indexed from 0.
        // Only day 6, Saturday at index 5, may be checked.
        for (int day = 1; day <= 7; ++day)
            QCOMPARE(d.CB_SYOTEI.at(day - 1)->isChecked(), day == 6);
        QVERIFY(d.CB_SYUKUJITSU->isChecked());
        QCOMPARE(d.CB_KISANBI->currentText(), QStringLiteral("日曜日"));
        QCOMPARE(d.VNE_NICHI->value(), 8);
        QCOMPARE(d.VNE_SYU->value(), 40);
        QCOMPARE(d.CB_KISANGETSU->currentText(), QStringLiteral("4月"));
        QCOMPARE(d.VNE_TSUKI->value(), 45);
        QCOMPARE(d.VNE_NEN->value(), 360);
        QVERIFY(!d.CB_TOKUBETSU->isChecked());
        QCOMPARE(d.VNE_TOKU_NEN->value(), 720);
        QCOMPARE(d.VNE_KAISU->value(), 6);
        // The special clause's limits mean nothing without the clause.
        QVERIFY(!d.VNE_TOKU_NEN->isEnabled());
        QVERIFY(!d.VNE_KAISU->isEnabled());
        QCOMPARE(d.L_SYUKUJITSU->text(), QStringLiteral("祝日法の規定から計算しています。"));
        QCOMPARE(d.rules(), WorkingTimeRules());
        QCOMPARE(d.BB_COMMIT->text(), QStringLiteral("登録 ［F11］"));
    }

    void storedRulesAreShownAndSaved()
    {
        Fixture f;
        WorkingTimeRules rules;
        rules.legalRestDay = 6;
        // Bit day - 1 stands for a day, so 1 << 6 is Sunday, day 7. Limits are stored in minutes
        // but shown in hours: 44 * 60 appears as 44.
        rules.companyRestDays = 1 << 6;
        rules.weeklyLimit = 44 * 60;
        rules.specialClause = true;
        WorkingTimeStore::writeRules(*f.services.database.connection(), rules);
        TF_roudou_settei &d = f.open();
        QCOMPARE(d.CB_HOUTEI->currentText(), QStringLiteral("土曜日"));
        QVERIFY(d.CB_SYOTEI.at(6)->isChecked());
        QCOMPARE(d.VNE_SYU->value(), 44);
        QVERIFY(d.VNE_TOKU_NEN->isEnabled());

        d.CB_HOUTEI->setCurrentIndex(d.CB_HOUTEI->findText(QStringLiteral("日曜日")));
        QTest::mouseClick(d.CB_SYOTEI.at(5), Qt::LeftButton); // Saturday
        setSpin(d.VNE_SYU, 40);
        setSpin(d.VNE_TSUKI, 42);
        // The list index is zero-based and the stored month is not, so index 0 is saved as month
        // 1.
        d.CB_KISANGETSU->setCurrentIndex(0);
        setSpin(d.VNE_KAISU, 4);
        QTest::keyClick(&d, Qt::Key_F11);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(f.services.script.messageTexts(), QStringList());

        // Starting from the stored rules also checks that fields left alone, such as the special
        // clause and the yearly limits, survive the save.
        WorkingTimeRules expected = rules;
        expected.legalRestDay = 7;
        // Sunday, now the statutory rest day, is no company rest day besides.
        expected.companyRestDays = 1 << 5;
        expected.weeklyLimit = 40 * 60;
        expected.monthlyLimit = 42 * 60;
        expected.agreementStartMonth = 1;
        expected.monthsOverAllowed = 4;
        QCOMPARE(f.stored(), expected);
    }

    void aSpecialLimitBelowTheOrdinaryIsRefused()
    {
        Fixture f;
        TF_roudou_settei &d = f.open();
        // The clause must be switched on first, since its limit fields are disabled without it.
        // The 300 typed next is below the default yearly limit of 360.
        QTest::mouseClick(d.CB_TOKUBETSU, Qt::LeftButton);
        setSpin(d.VNE_TOKU_NEN, 300);
        QTest::mouseClick(d.BB_COMMIT, Qt::LeftButton);
        QCOMPARE(f.services.script.messageTexts(),
                 QStringList(QStringLiteral("特別条項の年の上限は年の限度時間以上で入力してください。")));
        QVERIFY(d.isVisible());
        QCOMPARE(f.services.database.count(QStringLiteral("T_ROUDOU_SETTEI")), 0);
    }

    void cancellingAsksOnlyAfterAChange()
    {
        Fixture f;
        TF_roudou_settei &d = f.open();
        setSpin(d.VNE_NICHI, 7);
        f.services.script.answer(Interaction::No);
        QTest::keyClick(&d, Qt::Key_F12);
        QVERIFY(d.isVisible());
        QCOMPARE(f.services.script.lastMessage(),
                 QStringLiteral("中止してよろしいですか？\r\n\r\n※現在編集中の内容は破棄されます。"));
        f.services.script.answer(Interaction::Yes);
        QTest::mouseClick(d.BB_CANCEL, Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(!d.isVisible());
        QCOMPARE(f.services.database.count(QStringLiteral("T_ROUDOU_SETTEI")), 0);

        // A second fixture has its own script, so the messages from the first dialog cannot hide
        // an unwanted question here.
        Fixture g;
        TF_roudou_settei &unchanged = g.open();
        QTest::mouseClick(unchanged.BB_CANCEL, Qt::LeftButton);
        QVERIFY(!unchanged.isVisible());
        QCOMPARE(g.services.script.messageTexts(), QStringList());
    }

    void importingTheCabinetOfficesList()
    {
        Fixture f;
        QTemporaryDir dir;
        const int year = QDate::currentDate().year();
        const QString path =
            writeFile(dir, QStringLiteral("国民の祝日・休日月日,国民の祝日・休日名称\r\n%1/1/1,元日\r\n"
                                          "%1/5/3,憲法記念日\r\n")
                               .arg(year));
        TF_roudou_settei &d = f.open();
        f.services.script.answerFile(path);
        QTest::mouseClick(d.BB_IMPORT, Qt::LeftButton);
        QCOMPARE(f.services.script.messageTexts(),
                 QStringList(QStringLiteral("%1年から%1年までの祝日2件を登録しました。").arg(year)));
        QCOMPARE(f.services.database.count(QStringLiteral("T_SYUKUJITSU")), 2);
        QCOMPARE(d.L_SYUKUJITSU->text(), QStringLiteral("取込んだ一覧を使用中: %1年").arg(year));
        QCOMPARE(f.services.script.fileRequests().at(0).fileName, QStringLiteral("syukujitsu.csv"));

        // A broken list stores nothing and says which line.
        const QString broken = writeFile(dir, QStringLiteral("%1/1/1,元日\r\n%1/1/1\r\n").arg(year + 1));
        f.services.script.answerFile(broken);
        QTest::mouseClick(d.BB_IMPORT, Qt::LeftButton);
        QVERIFY(
            f.services.script.lastMessage().startsWith(QStringLiteral("祝日ファイルの2行目を読めません。")));
        QCOMPARE(f.services.database.count(QStringLiteral("T_SYUKUJITSU")), 2);
        // Cancelling the file dialog does nothing.
        f.services.script.answerFile(QString());
        QTest::mouseClick(d.BB_IMPORT, Qt::LeftButton);
        // The two messages are those of the successful and the broken import; the cancelled one
        // adds none.
        QCOMPARE(f.services.script.messageTexts().size(), 2);
    }

    void theCompanySettingsOpenIt()
    {
        TestServices services;
        TF_kaisya kaisya(services, &services.mainWindow);
        kaisya.show();
        QVERIFY(QTest::qWaitForWindowExposed(&kaisya));
        auto *button = kaisya.findChild<QPushButton *>(QStringLiteral("BB_ROUDOU"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("労働時間(&W)"));
        QString shown;
        // The handler stands in for the user and must be set before the click. It notes the title
        // of the dialog and closes it as rejected.
        services.script.onDialog([&shown](QDialog &dialog) {
            shown = dialog.windowTitle();
            return int(QDialog::Rejected);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(shown, QStringLiteral("労働時間の設定"));
        services.script.answer(Interaction::No);
        kaisya.close();
    }
};

// The class is defined in this source file, so its moc code has to be included below it for the
// slots to be found and linked.
QTEST_MAIN(tst_RoudouSettei)
#include "tst_roudousettei.moc"
