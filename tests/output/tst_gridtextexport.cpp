/*
 * Checks how a grid of employees becomes a quoted, comma separated text file in windows-31j. The
 * Fixture fills the database, opens a record set, and connects it through a model to a DataGrid.
 * CSV_EXPORT then takes the folder and file name from a scripted save dialog and writes the titles
 * and rows in the grid's display order. The tests compare whole files byte by byte, and also check
 * that the record set, the cursor and the messages are left in order after success and failure.
 * GridTextExport is tested last without a dialog, line by line.
 */
#include "clocklogerror.h"
#include "csvexport.h"
#include "datagrid.h"
#include "gridtextexport.h"
#include "recordset.h"
#include "recordsetmodel.h"
#include "settingskeys.h"
#include "settingsstore.h"
#include "testservices.h"
#include "textfilewriter.h"

#include <QHeaderView>
#include <QStringEncoder>
#include <QtTest>

#include <memory>

namespace {

const QString CannotWrite = QStringLiteral("は他のアプリケーションで使用されているので書き込めません。");

GridColumn column(const QString &field, const QString &title, bool visible = true)
{
    GridColumn c;
    c.fieldName = field;
    c.title = title;
    c.visible = visible;
    return c;
}

// The employee list's columns and two more: a two-row title, a column without a title of its
// own (its field's name stands in), the retirement column hidden.
QList<GridColumn> columns()
{
    // The semicolon parts a title into rows on screen, and the file joins the parts: Code;No
    // becomes CodeNo. SYAIN_ID has an empty title, so its heading in the file is the field name.
    return {column(QStringLiteral("SYAIN_CD"), QStringLiteral("Code;No")),
            column(QStringLiteral("SYAIN_NAME"), QStringLiteral("氏名")),
            column(QStringLiteral("TAISYOKU_FLG"), QStringLiteral("退職"), false),
            column(QStringLiteral("SYAIN_BIKOU"), QStringLiteral("備考;(社内)")),
            column(QStringLiteral("SYAIN_ID"), QString())};
}

// Expected texts are turned into bytes with Qt's encoder, so that the comparison also covers the
// encoding of the file and not just its characters.
QByteArray windows31j(const QString &text)
{
    QStringEncoder encoder("windows-31j");
    return encoder.encode(text);
}

// The text (missing) stands for a file that cannot be opened; failures() relies on its being
// different from an empty result.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

struct Fixture
{
    // The rows are written before the set is opened, so that the set contains them. The grid gets
    // its designed columns first and the model after that. Without a set from the caller the
    // employee list of the data module is used.
    explicit Fixture(RecordSet *own = nullptr)
    {
        TestDatabase &db = services.database;
        db.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田 太郎"));
        db.addEmployee(2, QStringLiteral("0002"), QStringLiteral("佐藤 \"ハナ\""), {}, true);
        db.addEmployee(3, QStringLiteral("0003"), QStringLiteral("鈴木"));
        const QString remark = QStringLiteral("UPDATE T_SYAIN SET SYAIN_BIKOU = :B WHERE SYAIN_ID = :ID");
        // The two remarks cover both line break cases. 東京 and 本社 are parted by a CR LF pair and
        // come out as 東京本社; the second remark has a lone LF and a lone CR, which stay in the file.
        db.exec(remark, {{QStringLiteral("B"), QStringLiteral("東京\r\n本社")}, {QStringLiteral("ID"), 1}});
        db.exec(remark, {{QStringLiteral("B"), QStringLiteral("行1\n行2\r")}, {QStringLiteral("ID"), 2}});
        RecordSet &set = own ? *own : services.modules->DM_db_m.CDS_Q_SYAIN;
        set.open();
        model = std::make_unique<RecordSetModel>(set);
        grid = std::make_unique<DataGrid>(services.copies);
        grid->setDesignedColumns(columns());
        grid->setRecordSetModel(model.get());
    }

    RecordSet &set() const { return model->recordSet(); }

    // Declared in the order of use: on destruction the grid goes first, then the model it shows,
    // then the services that own the default record set.
    TestServices services;
    std::unique_ptr<RecordSetModel> model;
    std::unique_ptr<DataGrid> grid;
};

} // namespace

class tst_GridTextExport : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        TestDatabase::initEnvironment();
        QVERIFY(m_dir.isValid());
    }

    void fileBytes()
    {
        Fixture f;
        // The user dragged the remark column to the front.
        f.grid->horizontalHeader()->moveSection(3, 0);
        // The cursor is put on the first row, so that finding it on the last one afterwards is the
        // work of the export.
        f.set().first();
        const QString path = m_dir.filePath(QStringLiteral("社員.txt"));
        f.services.script.answerFile(path);

        CSV_EXPORT(f.services, QStringLiteral("社員"), *f.grid);

        QCOMPARE(f.services.script.messageTexts(), QStringList{QStringLiteral("書込みが完了しました。")});
        QCOMPARE(f.services.script.messages().first().icon, Interaction::Icon::Information);
        // Display order, the hidden column too; ";" out of the titles; CR LF pairs out of the
        // values while a lone CR or LF stays; quotes doubled.
        QCOMPARE(readAll(path),
                 windows31j(QStringLiteral("\"備考(社内)\",\"CodeNo\",\"氏名\",\"退職\",\"SYAIN_ID\"\r\n"
                                           "\"東京本社\",\"0001\",\"山田 太郎\",\"\",\"1\"\r\n"
                                           "\"行1\n行2\r\",\"0002\",\"佐藤 \"\"ハナ\"\"\",\"退職\",\"2\"\r\n"
                                           "\"\",\"0003\",\"鈴木\",\"\",\"3\"\r\n")));
        // Left on the last row, and the grid shows it.
        QCOMPARE(f.set().currentRow(), 2);
        // The export must enable the controls again, or the grid would no longer follow the record
        // set.
        QVERIFY(!f.set().controlsDisabled());
        QCOMPARE(f.grid->currentIndex().row(), 2);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

        const Interaction::FileRequest request = f.services.script.fileRequests().first();
        QCOMPARE(request.title, QStringLiteral("ファイルの保存"));
        QCOMPARE(request.filter, QStringLiteral("テキストファイル (*.txt)|*.txt"));
        QCOMPARE(request.defaultSuffix, QStringLiteral("txt"));
        // Nothing saved yet in this run: the documents folder.
        QCOMPARE(request.folder, f.services.GetMyDocFolderPath());
        QCOMPARE(request.fileName, QStringLiteral("社員.txt"));
        QVERIFY(request.confirmOverwrite);
    }

    // The save dialog opens where it was last confirmed, whichever export confirmed it.
    void dialogOpensInTheFolderLastUsed()
    {
        Fixture f;
        const QString other = m_dir.filePath(QStringLiteral("cards"));
        QVERIFY(QDir().mkpath(other));
        // As the card text export leaves it.
        f.services.lastSaveFolder() = other;
        f.services.script.answerFile(m_dir.filePath(QStringLiteral("first.txt")));
        CSV_EXPORT(f.services, QStringLiteral("社員"), *f.grid);
        f.services.script.answerFile(QString());
        CSV_EXPORT(f.services, QStringLiteral("社員"), *f.grid);
        QCOMPARE(f.services.script.fileRequests().size(), 2);
        QCOMPARE(f.services.script.fileRequests().at(0).folder, other);
        // The first export was confirmed in the temporary folder itself, so the second dialog
        // opens there and no longer in cards. The second one is cancelled, since its request is
        // enough.
        QCOMPARE(f.services.script.fileRequests().at(1).folder, QFileInfo(m_dir.path()).absoluteFilePath());
    }

    void emptyListGivesTheHeaderOnly()
    {
        TestServices services;
        RecordSet none(QStringLiteral("NONE"), services.modules->DM_db_m.SQLC_DB);
        // No employee ID is negative here, so the set is open but has no rows. That differs from a
        // closed set, for which closedRecordSetAsksNothing expects no dialog at all.
        none.setCommandText(QStringLiteral("SELECT * FROM T_SYAIN WHERE SYAIN_ID < 0"));
        none.open();
        RecordSetModel model(none);
        DataGrid grid(services.copies);
        grid.setDesignedColumns(columns());
        grid.setRecordSetModel(&model);
        const QString path = m_dir.filePath(QStringLiteral("empty.txt"));
        services.script.answerFile(path);

        CSV_EXPORT(services, QStringLiteral("社員"), grid);

        QCOMPARE(services.script.messageTexts(), QStringList{QStringLiteral("書込みが完了しました。")});
        QCOMPARE(readAll(path),
                 windows31j(QStringLiteral("\"CodeNo\",\"氏名\",\"退職\",\"備考(社内)\",\"SYAIN_ID\"\r\n")));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("answer"); // %1 = temporary folder
        QTest::addColumn<bool>("unknownColumn");
        QTest::addColumn<QString>("message"); // %1 = the path chosen
        QTest::addColumn<QByteArray>("content");

        // With an empty answer the content is not compared, because there is no path to read.
        QTest::newRow("save cancelled") << QString() << false << QString() << QByteArray("(missing)");
        QTest::newRow("folder that does not exist")
            << "%1/missing/grid.txt" << false << QString("%1" + CannotWrite) << QByteArray("(missing)");
        // A device is never written to or replaced (as root a rename would replace it).
        QTest::newRow("a device") << "/dev/full" << false << QString("%1" + CannotWrite) << QByteArray();
        // The expected content is empty and not (missing): the file has been created by the time
        // the failure is noticed, but no line of it is left.
        QTest::newRow("a column without a field")
            << "%1/nofield.txt" << true << "書込みに失敗しました。" << QByteArray();
    }

    void failures()
    {
        QFETCH(QString, answer);
        QFETCH(bool, unknownColumn);
        QFETCH(QString, message);
        QFETCH(QByteArray, content);
        Fixture f;
        // The additional column stands after the designed ones, so the failure comes after titles
        // that can be resolved.
        if (unknownColumn)
            f.grid->setColumns(columns() << column(QStringLiteral("NO_SUCH_FIELD"), QStringLiteral("なし")));
        const QString chosen = answer.contains(QStringLiteral("%1")) ? answer.arg(m_dir.path()) : answer;
        f.services.script.answerFile(chosen);

        CSV_EXPORT(f.services, QStringLiteral("社員"), *f.grid);

        const QStringList expected =
            message.isEmpty()
                ? QStringList()
                : QStringList{message.contains(QStringLiteral("%1")) ? message.arg(chosen) : message};
        QCOMPARE(f.services.script.messageTexts(), expected);
        if (!expected.isEmpty())
            QCOMPARE(f.services.script.messages().first().icon, Interaction::Icon::Error);
        // The device is left out because it is no ordinary file whose content could be compared.
        if (!chosen.isEmpty() && chosen != QStringLiteral("/dev/full"))
            QCOMPARE(readAll(chosen), content);
        // These must hold on the failing paths too, where it is easiest to leave the controls
        // disabled or the hourglass on.
        QVERIFY(!f.set().controlsDisabled());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QVERIFY(f.services.script.unexpected().isEmpty());
    }

    void closedRecordSetAsksNothing()
    {
        Fixture f;
        f.set().close();
        CSV_EXPORT(f.services, QStringLiteral("社員"), *f.grid);
        QVERIFY(f.services.script.fileRequests().isEmpty());
        QVERIFY(f.services.script.messages().isEmpty());
        QVERIFY(f.services.script.unexpected().isEmpty());
    }

    void formulaGuardFollowsTheSetting_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("line");
        // The line has the remark first because the test moves that column. The guard puts an
        // apostrophe before =1+1 and +山田, while the code 0001 begins with a digit and stays as it
        // is.
        const QString guarded = QStringLiteral("\"'=1+1\",\"0001\",\"'+山田\",\"\",\"1\"\r\n");
        QTest::newRow("missing: guarded") << QString() << guarded;
        QTest::newRow("True: guarded") << QStringLiteral("True") << guarded;
        // A value that is neither True nor False counts as on, so a damaged setting does not
        // switch the guard off.
        QTest::newRow("unreadable: guarded") << QStringLiteral("ja") << guarded;
        QTest::newRow("False: as stored")
            << QStringLiteral("False") << QStringLiteral("\"=1+1\",\"0001\",\"+山田\",\"\",\"1\"\r\n");
    }

    void formulaGuardFollowsTheSetting()
    {
        QFETCH(QString, stored);
        QFETCH(QString, line);
        Fixture f;
        f.services.database.exec(
            QStringLiteral("UPDATE T_SYAIN SET SYAIN_BIKOU = '=1+1', SYAIN_NAME = '+山田' "
                           "WHERE SYAIN_ID = 1"));
        // The fixture opened the set before the UPDATE, so it is closed and opened again to fetch
        // the changed texts.
        f.set().close();
        f.set().open();
        if (!stored.isEmpty())
            f.services.store().writeString(SettingsKeys::FClocklog, SettingsKeys::CSVFormulaGuard, stored);
        f.grid->horizontalHeader()->moveSection(3, 0);
        const QString path = m_dir.filePath(QStringLiteral("guard.txt"));
        f.services.script.answerFile(path);
        CSV_EXPORT(f.services, QStringLiteral("社員"), *f.grid);
        // Splitting at LF also cuts the second employee's remark, which has a lone LF in it. The
        // line compared, at index 1, is the first employee's and comes before that cut. The LF
        // lost in splitting is put back for the comparison.
        const QList<QByteArray> lines = readAll(path).split('\n');
        QVERIFY(lines.size() > 2);
        // The numeric SYAIN_ID stays a number; only the texts are guarded.
        QCOMPARE(lines.at(1) + '\n', windows31j(line));
    }

    void linesWithoutWindows()
    {
        Fixture f;
        const QList<GridColumn> list = columns();
        // The lines come without a line end. The columns are in list order here, because no grid
        // header takes part.
        QCOMPARE(GridTextExport::headerLine(list, f.set()),
                 QStringLiteral("\"CodeNo\",\"氏名\",\"退職\",\"備考(社内)\",\"SYAIN_ID\""));
        QCOMPARE(GridTextExport::rowLine(list, f.set(), 0),
                 QStringLiteral("\"0001\",\"山田 太郎\",\"\",\"東京本社\",\"1\""));
        // A field that the set does not have raises ClockLogError; the export shown in failures()
        // reports such a column as a failed write.
        QVERIFY_THROWS_EXCEPTION(
            ClockLogError,
            GridTextExport::rowLine({column(QStringLiteral("NOPE"), QStringLiteral("x"))}, f.set(), 0));
    }
};

QTEST_MAIN(tst_GridTextExport)
#include "tst_gridtextexport.moc"
