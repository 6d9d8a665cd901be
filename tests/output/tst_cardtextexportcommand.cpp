/*
 * Runs the card text export from the password check to the written file, with scripted answers in
 * place of a user. A Fixture builds a database and an open card sheet. A test queues the password,
 * dialog and file answers in its services, calls CardTextExportCommand::run, then checks messages,
 * stored folder, cursor and file bytes. The answers must be queued before run, because run asks
 * for them while it works. Two tests look at the options dialog alone, and choose() works that
 * dialog through its own buttons, so its real accept and reject paths are used.
 */
#include "cardsheet.h"
#include "cardtextexport.h"
#include "cardtextexportcommand.h"
#include "datetimes.h"
#include "settingskeys.h"
#include "testservices.h"
#include "tf_csv_option.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <memory>

namespace {

// Number and name joined by a dot and a space, the form setEmployeeText is given here. The same
// text reappears in the proposed file name when the shown employee alone is exported.
const QString Yamada = QStringLiteral("0001. 山田 太郎");
// Follows the path in the message, so a row's expected text is "%1" + CannotWrite, with the chosen
// path put in for %1.
const QString CannotWrite = QStringLiteral("は他のアプリケーションで使用されているので書き込めません。");

// Ways to leave the options dialog. The test tables carry them as int, so a value is cast to int
// in the data functions and back to Choice before it reaches choose().
enum class Choice { Ok, OkShownEmployee, Cancel, CloseBox };

// Answers the options dialog as a user would, with its buttons.
std::function<int(QDialog &)> choose(Choice choice)
{
    // The choice is captured by copy, because the handler runs later, inside run, when the
    // parameter of choose() is already gone.
    return [choice](QDialog &dialog) {
        auto *options = qobject_cast<TF_csv_option *>(&dialog);
        // A dialog of another type is answered as cancelled without being touched, since the
        // buttons used below belong to TF_csv_option.
        if (!options)
            return int(QDialog::Rejected);
        // qFail records the failure but does not leave the lambda, so the dialog is still answered
        // and run can come to its end.
        if (QGuiApplication::overrideCursor())
            QTest::qFail("the options dialog shows the hourglass", __FILE__, __LINE__);
        // show() in place of exec() starts no nested event loop that would wait for a user. The
        // clicks below take effect at once, and the dialog's own result is handed back after the
        // switch, as exec() would have returned it.
        options->show();
        switch (choice) {
        case Choice::Ok:
            options->Button1->click();
            break;
        case Choice::OkShownEmployee:
            options->RB_ONE->click();
            options->Button1->click();
            break;
        case Choice::Cancel:
            options->Button2->click();
            break;
        case Choice::CloseBox:
            options->close();
            break;
        }
        return options->result();
    };
}

// A file that cannot be opened gives the text (missing), so a comparison can tell it from an
// existing file without bytes.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// A card sheet of July 2020 for employee 0001, with a few cards of two employees.
struct Fixture
{
    // The order matters: employees and cards go in first, then the lookup is opened, then the
    // sheet is built on both modules and given its month and employee. The card of employee 0002
    // is there so that an export of all employees differs from one of the shown employee.
    Fixture()
    {
        TestDatabase &db = services.database;
        db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田 太郎"));
        db.addEmployee(2, QStringLiteral("0002"), QStringLiteral("佐藤 花子"));
        db.addCard(1, QDate(2020, 7, 1), DateTimes::make(QDate(2020, 7, 1), QTime(9, 0)),
                   DateTimes::make(QDate(2020, 7, 1), QTime(18, 0)), 1.0, QStringLiteral("通常"));
        db.addCard(2, QDate(2020, 7, 2), DateTimes::make(QDate(2020, 7, 2), QTime(8, 0)),
                   DateTimes::make(QDate(2020, 7, 2), QTime(17, 0)), 1.0);
        services.modules->DM_db_lookup.Master_Open();
        sheet = std::make_unique<CardSheet>(services.modules->DM_db_m, services.modules->DM_db_lookup);
        sheet->setYearMonth(2020, 7);
        sheet->setEmployeeText(Yamada);
    }

    QString csvPath() const
    {
        return services.settingsStore->readString(SettingsKeys::FClocklog, SettingsKeys::CSVPath);
    }
    void setCsvPath(const QString &folder)
    {
        services.settingsStore->writeString(SettingsKeys::FClocklog, SettingsKeys::CSVPath, folder);
    }

    // Members are destroyed in reverse order, so the sheet goes before the services whose modules
    // it was built on. Keep services first.
    TestServices services;
    std::unique_ptr<CardSheet> sheet;
    QWidget window;
};

} // namespace

class tst_CardTextExportCommand : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests of this class and removed with it. Tests that write use different file
    // names, and where rows reuse a name, such as reference.txt or guard.txt, the later row
    // replaces the earlier content.
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        TestDatabase::initEnvironment();
        QVERIFY(m_dir.isValid());
    }

    void optionsDialog()
    {
        TF_csv_option dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("F_csv_option"));
        // The constructor puts the dialog into the global F_csv_option; optionsDialogIsFreed
        // checks that the destructor takes it out again.
        QCOMPARE(F_csv_option, &dialog);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("作成条件"));
        QCOMPARE(dialog.GroupBox1->title(), QStringLiteral(" データ "));
        QCOMPARE(dialog.RB_ALL->text(), QStringLiteral("全員(&A)"));
        QCOMPARE(dialog.RB_ONE->text(), QStringLiteral("表示している社員(&V)"));
        QCOMPARE(dialog.Button1->text(), QStringLiteral("OK"));
        QCOMPARE(dialog.Button2->text(), QStringLiteral("キャンセル"));
        QVERIFY(dialog.Button1->isDefault());
        // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
        QVERIFY(dialog.minimumSize() == dialog.maximumSize());
        QVERIFY(dialog.RB_ALL->isChecked());
        QVERIFY(dialog.allEmployees());
        QVERIFY(!dialog.wasAccepted());

        // OK sets the flag; the next showing clears it again; キャンセル and the close box leave
        // it clear.
        dialog.show();
        dialog.RB_ONE->click();
        dialog.Button1->click();
        QVERIFY(dialog.wasAccepted());
        QVERIFY(!dialog.allEmployees());
        dialog.show();
        QVERIFY(!dialog.wasAccepted());
        dialog.Button2->click();
        QVERIFY(!dialog.wasAccepted());
        dialog.show();
        dialog.close();
        QVERIFY(!dialog.wasAccepted());
        dialog.show();
        // Escape is a separate way out that QDialog turns into a reject, so it has to leave the
        // flag clear just as the button does.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.wasAccepted());
    }

    void optionsDialogIsFreed()
    {
        {
            // The inner block ends the dialog's life before the pointer is compared; without it
            // the destructor would run only at the end of the test.
            TF_csv_option dialog;
            QVERIFY(F_csv_option);
        }
        QCOMPARE(F_csv_option, nullptr);
    }

    // A row scripts one run and states what it must leave behind. Empty passwords or choices mean
    // that the step is not reached. An empty answer means that the save dialog is cancelled, or
    // not reached when the choices do not end in OK.
    void flow_data()
    {
        QTest::addColumn<bool>("sheetOpen");
        QTest::addColumn<QList<bool>>("passwords");
        QTest::addColumn<QList<int>>("choices");   // Choice values, at most one
        QTest::addColumn<QString>("answer");       // what the save dialog gives; %1 = temporary folder
        QTest::addColumn<QStringList>("messages"); // %1 = the full path chosen
        QTest::addColumn<QList<int>>("icons");
        QTest::addColumn<QString>("storedFolder"); // CSVPath afterwards; %1 = temporary folder
        QTest::addColumn<bool>("written");         // the file holds what the writer gives

        // Written into the settings before the run. Rows that expect it afterwards prove that a
        // cancelled or failed export does not replace the remembered folder.
        const QString before = QStringLiteral("/old/folder/");
        const int warning = int(Interaction::Icon::Warning);
        const int error = int(Interaction::Icon::Error);
        const int information = int(Interaction::Icon::Information);
        const QList<int> ok{int(Choice::Ok)};

        QTest::newRow("no employee shown")
            << false << QList<bool>{} << QList<int>{} << QString()
            << QStringList{"作成する社員を選択してください。"} << QList<int>{warning} << before << false;
        // The refusal ends the run without a message, and no dialog answer is queued, so a dialog
        // opened after it would show up as unexpected.
        QTest::newRow("password refused") << true << QList<bool>{false} << QList<int>{} << QString()
                                          << QStringList{} << QList<int>{} << before << false;
        QTest::newRow("options cancelled") << true << QList<bool>{true} << QList<int>{int(Choice::Cancel)}
                                           << QString() << QStringList{} << QList<int>{} << before << false;
        QTest::newRow("options closed") << true << QList<bool>{true} << QList<int>{int(Choice::CloseBox)}
                                        << QString() << QStringList{} << QList<int>{} << before << false;
        QTest::newRow("save cancelled") << true << QList<bool>{true} << ok << QString() << QStringList{}
                                        << QList<int>{} << before << false;
        QTest::newRow("all employees") << true << QList<bool>{true} << ok << QStringLiteral("%1/all.txt")
                                       << QStringList{"書込みが完了しました。"} << QList<int>{information}
                                       << QStringLiteral("%1/") << true;
        QTest::newRow("shown employee")
            << true << QList<bool>{true} << QList<int>{int(Choice::OkShownEmployee)}
            << QStringLiteral("%1/one.txt") << QStringList{"書込みが完了しました。"}
            << QList<int>{information} << QStringLiteral("%1/") << true;
        QTest::newRow("folder that does not exist")
            << true << QList<bool>{true} << ok << QStringLiteral("%1/missing/cards.txt")
            << QStringList{"%1" + CannotWrite} << QList<int>{error} << before << false;
        // The answer is the temporary folder itself, so the path exists but cannot be opened as a
        // file to write. The message names that folder.
        QTest::newRow("a folder chosen as file")
            << true << QList<bool>{true} << ok << QStringLiteral("%1") << QStringList{"%1" + CannotWrite}
            << QList<int>{error} << before << false;
        // A device is never written to or replaced (as root a rename would replace it).
        QTest::newRow("a device") << true << QList<bool>{true} << ok << QStringLiteral("/dev/full")
                                  << QStringList{"%1" + CannotWrite} << QList<int>{error} << before << false;
    }

    void flow()
    {
        QFETCH(bool, sheetOpen);
        QFETCH(QList<bool>, passwords);
        QFETCH(QList<int>, choices);
        QFETCH(QString, answer);
        QFETCH(QStringList, messages);
        QFETCH(QList<int>, icons);
        QFETCH(QString, storedFolder);
        QFETCH(bool, written);

        Fixture f;
        if (!sheetOpen)
            f.sheet->close();
        f.setCsvPath(QStringLiteral("/old/folder/"));
        f.services.passwordAnswers = passwords;
        for (const int choice : choices)
            f.services.script.onDialog(choose(Choice(choice)));
        // A file answer is queued just for the choices that lead to the save dialog. A queued
        // answer that nobody asks for would fail the allAnswersUsed check below.
        const bool asksFile = !choices.isEmpty() && (choices.first() == int(Choice::Ok) ||
                                                     choices.first() == int(Choice::OkShownEmployee));
        // arg() warns when the text has no place marker, so /dev/full and the empty answer are
        // passed through unchanged. For all.txt, "%1/all.txt" becomes the temporary folder plus
        // "/all.txt".
        const QString chosen = answer.contains(QStringLiteral("%1")) ? answer.arg(m_dir.path()) : answer;
        if (asksFile)
            f.services.script.answerFile(chosen);

        CardTextExportCommand::run(f.services, *f.sheet, &f.window);

        const ScriptedInteraction &script = f.services.script;
        QVERIFY2(script.unexpected().isEmpty(), qPrintable(script.unexpected().join(QLatin1Char('\n'))));
        QVERIFY(script.allAnswersUsed());
        // With the sheet closed the run ends before the password is asked for, hence 0 checks;
        // with it open there is exactly one, whether it is accepted or refused.
        QCOMPARE(f.services.passwordChecks, sheetOpen ? 1 : 0);
        QCOMPARE(script.dialogTitles(), choices.isEmpty() ? QStringList() : QStringList{"作成条件"});
        QStringList expected;
        // The marker stands for the full chosen path here, unlike in answer and storedFolder,
        // where it stands for the temporary folder.
        for (const QString &m : messages)
            expected << (m.contains(QStringLiteral("%1")) ? m.arg(chosen) : m);
        QCOMPARE(script.messageTexts(), expected);
        for (qsizetype i = 0; i < icons.size(); ++i)
            QCOMPARE(int(script.messages().at(i).icon), icons.at(i));
        QCOMPARE(f.csvPath(),
                 storedFolder.contains(QStringLiteral("%1")) ? storedFolder.arg(m_dir.path()) : storedFolder);
        // The shared save dialog remembers the folder it was confirmed in; other exports open there.
        const QString stored =
            storedFolder.contains(QStringLiteral("%1")) ? storedFolder.arg(m_dir.path()) : storedFolder;
        // CSVPath ends in a slash and lastSaveFolder does not, so one is added before comparing.
        // Where the old folder was kept, lastSaveFolder must still be empty, because nothing was
        // confirmed successfully in this run.
        if (stored != QStringLiteral("/old/folder/"))
            QCOMPARE(f.services.lastSaveFolder() + QLatin1Char('/'), stored);
        else
            QCOMPARE(f.services.lastSaveFolder(), QString());
        // No override cursor may be left after success, cancelling or failure; one left behind
        // would cover the whole application.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

        if (written) {
            // The same bytes as the writer without windows gives.
            const bool all = choices.first() == int(Choice::Ok);
            const QString reference = m_dir.filePath(QStringLiteral("reference.txt"));
            // The writer is called directly with the scope, employee, year and month that the
            // command should have taken from the dialog and the sheet. A wrong scope or month in
            // the command would make the two files differ.
            QCOMPARE(CardTextExport::write(
                         f.services.data(),
                         {all ? CardTextExport::Scope::AllEmployees : CardTextExport::Scope::ShownEmployee,
                          Yamada, 2020, 7},
                         reference),
                     CardTextExport::Outcome::Written);
            const QByteArray bytes = readAll(chosen);
            QCOMPARE(bytes, readAll(reference));
            // The sheet gave employee 0001 a card for every day; employee 0002 has one.
            QCOMPARE(bytes.count('\n'), all ? 1 + 31 + 1 : 1 + 31);
        }
    }

    void saveDialogRequest_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("all employees, no folder yet")
            << int(Choice::Ok) << QString() << "クロックログ【2020年7月】.txt";
        QTest::newRow("shown employee, remembered folder") << int(Choice::OkShownEmployee) << "/srv/exports/"
                                                           << "クロックログ【0001. 山田 太郎 2020年7月】.txt";
    }

    void saveDialogRequest()
    {
        QFETCH(int, choice);
        QFETCH(QString, folder);
        QFETCH(QString, fileName);
        Fixture f;
        if (!folder.isEmpty())
            f.setCsvPath(folder);
        f.services.passwordAnswers = {true};
        f.services.script.onDialog(choose(Choice(choice)));
        // An empty answer cancels the save dialog. The request has been recorded by then, which is
        // all this test needs, and nothing is written.
        f.services.script.answerFile(QString());
        CardTextExportCommand::run(f.services, *f.sheet, &f.window);

        QCOMPARE(f.services.script.fileRequests().size(), 1);
        const Interaction::FileRequest request = f.services.script.fileRequests().first();
        QCOMPARE(request.title, QStringLiteral("ファイルの保存"));
        QCOMPARE(request.filter, QStringLiteral("テキストファイル (*.txt)|*.txt"));
        QCOMPARE(request.defaultSuffix, QStringLiteral("txt"));
        // Before the first export the dialog starts in Documents, as the spreadsheet's does.
        QCOMPARE(request.folder, folder.isEmpty() ? f.services.GetMyDocFolderPath() : folder);
        // Without this the comparison above could pass with two empty folders.
        QVERIFY(!request.folder.isEmpty());
        QCOMPARE(request.fileName, fileName);
        QVERIFY(request.confirmOverwrite);
        // Cancelling must not store the folder that was proposed: after the first row the setting
        // is still empty.
        QCOMPARE(f.csvPath(), folder);
    }

    // A row gives the stored setting, the state the check box should open with, the state the user
    // leaves it in, and the remark as it should stand in the file. No stored value counts as on.
    void formulaGuardIsRememberedByTheDialog_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("remark");
        QTest::newRow("first export: on") << QString() << true << true << "\"'=1+1\"";
        QTest::newRow("turned off") << QString() << true << false << "\"=1+1\"";
        QTest::newRow("off from the last time, left off") << "False" << false << false << "\"=1+1\"";
        QTest::newRow("off from the last time, turned on") << "False" << false << true << "\"'=1+1\"";
    }

    void formulaGuardIsRememberedByTheDialog()
    {
        QFETCH(QString, stored);
        QFETCH(bool, shown);
        QFETCH(bool, chosen);
        QFETCH(QString, remark);
        Fixture f;
        // A remark beginning with an equals sign is the kind of text the guard acts on: =1+1 is
        // written as '=1+1 when it is on and unchanged when it is off.
        f.services.database.exec(QStringLiteral("UPDATE T_CLOCKLOG SET BIKOU = '=1+1' WHERE SYAIN_ID = 1"));
        if (!stored.isEmpty())
            f.services.settingsStore->writeString(SettingsKeys::FClocklog, SettingsKeys::CSVFormulaGuard,
                                                  stored);
        f.services.passwordAnswers = {true};
        // Starts as the opposite of the expected state, so the comparison after the run fails if
        // the handler was not called at all.
        bool seen = !shown;
        f.services.script.onDialog([&](QDialog &dialog) {
            auto *options = qobject_cast<TF_csv_option *>(&dialog);
            if (!options)
                return int(QDialog::Rejected);
            options->show();
            seen = options->CHK_FORMULA->isChecked();
            options->CHK_FORMULA->setChecked(chosen);
            options->RB_ONE->click();
            options->Button1->click();
            return options->result();
        });
        const QString path = m_dir.filePath(QStringLiteral("guard.txt"));
        f.services.script.answerFile(path);
        CardTextExportCommand::run(f.services, *f.sheet, &f.window);
        QCOMPARE(seen, shown);
        // The remark is looked for together with the line end, since it is the last value of its
        // line.
        QVERIFY2(readAll(path).contains(remark.toLatin1() + "\r\n"), readAll(path).constData());
        // The choice made in the dialog is stored, so the next export opens with it.
        QCOMPARE(f.services.settingsStore->formulaGuard(), chosen);
    }

    void nameWithSlashStaysInTheFolder()
    {
        Fixture f;
        f.services.database.addEmployee(3, QStringLiteral("0003"), QStringLiteral("営業/総務"));
        // Opened again because employee 0003 was added after the fixture had opened the lookup.
        f.services.modules->DM_db_lookup.Master_Open();
        f.sheet->setEmployeeText(QStringLiteral("0003. 営業/総務"));
        f.services.passwordAnswers = {true};
        f.services.script.onDialog(choose(Choice::OkShownEmployee));
        f.services.script.answerFile(QString());
        CardTextExportCommand::run(f.services, *f.sheet, &f.window);
        // A slash in the name would be read as a folder separator, so it is replaced by an
        // underscore in the proposed name; the rest of the name is kept.
        QCOMPARE(f.services.script.fileRequests().first().fileName,
                 QStringLiteral("クロックログ【0003. 営業_総務 2020年7月】.txt"));
    }

    void databaseFailureReachesTheErrorReport()
    {
        Fixture f;
        f.setCsvPath(QStringLiteral("/old/folder/"));
        f.services.passwordAnswers = {true};
        f.services.script.onDialog(choose(Choice::Ok));
        const QString chosen = m_dir.filePath(QStringLiteral("offline.txt"));
        f.services.script.answerFile(chosen);
        // The sheet stays in memory; the database is gone, so the statement cannot be run.
        FbConnection &connection = f.services.modules->DM_db_m.SQLC_DB;
        connection.disconnect();
        // The folder named gone is not created here, so a new connection attempt fails too, and
        // the export cannot quietly reconnect to the old database.
        connection.setDatabase(m_dir.filePath(QStringLiteral("gone/DATA.FDB")));

        CardTextExportCommand::run(f.services, *f.sheet, &f.window);

        const ScriptedInteraction &script = f.services.script;
        QCOMPARE(script.messages().size(), 1);
        QCOMPARE(script.messages().first().icon, Interaction::Icon::Error);
        QVERIFY(!script.lastMessage().isEmpty());
        // The completion message contains 書込み, so its absence shows that the error is not reported
        // as a finished export.
        QVERIFY(!script.lastMessage().contains(QStringLiteral("書込み")));
        QCOMPARE(f.csvPath(), QStringLiteral("/old/folder/"));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }
};

// The moc output is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(tst_CardTextExportCommand)
#include "tst_cardtextexportcommand.moc"
