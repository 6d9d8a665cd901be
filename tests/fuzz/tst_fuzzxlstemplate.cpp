#include "fuzzrun.h"
#include "olecontainer.h"
#include "testenvironment.h"
#include "xlserror.h"
#include "xlstemplateworkbook.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

struct Record
{
    quint16 type;
    QByteArray data;
};

QList<Record> records(const QByteArray &stream)
{
    QList<Record> list;
    for (qsizetype at = 0; at + 4 <= stream.size();) {
        const quint16 type = quint16(quint8(stream.at(at)) | quint8(stream.at(at + 1)) << 8);
        const int length = quint8(stream.at(at + 2)) | quint8(stream.at(at + 3)) << 8;
        list << Record{type, stream.mid(at + 4, length)};
        at += 4 + length;
    }
    return list;
}

QByteArray joined(const QList<Record> &list, FuzzRun &run, int lengthSkew)
{
    QByteArray stream;
    for (const Record &r : list) {
        const int length = int(r.data.size()) + (run.chance(2) ? lengthSkew : 0);
        stream += char(r.type & 0xFF);
        stream += char(r.type >> 8);
        stream += char(length & 0xFF);
        stream += char((length >> 8) & 0xFF);
        stream += r.data;
    }
    return stream;
}

// The workbook stream with whole records damaged: contents, types and lengths changed,
// records dropped, repeated or moved.
QByteArray damagedRecords(FuzzRun &run, const QList<Record> &original)
{
    QList<Record> list = original;
    for (int edits = 1 + run.below(4); edits > 0 && !list.isEmpty(); --edits) {
        const int at = run.below(int(list.size()));
        switch (run.below(6)) {
        case 0:
            list.removeAt(at);
            break;
        case 1:
            list.insert(run.below(int(list.size())), list.at(at));
            break;
        case 2:
            list[at].type = quint16(run.below(0x10000));
            break;
        case 3:
            list[at].data.truncate(run.below(int(list.at(at).data.size()) + 1));
            break;
        default:
            list[at].data = run.mutate(list.at(at).data, 1 + run.below(4));
            break;
        }
    }
    return joined(list, run, run.below(9) - 4);
}

} // namespace

// The spreadsheet template is a file the user may replace: a damaged or foreign file must be
// refused with a message, never crash the program, and a template that opens must save.
class tst_FuzzXlsTemplate : public QObject
{
    Q_OBJECT

private slots:
    void damagedTemplatesAreRefusedOrUsable()
    {
        const QString templatePath = TestEnvironment::sourceDir() + QStringLiteral("/print/clocklog.xls");
        QFile source(templatePath);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray file = source.readAll();
        const OleContainer container = OleContainer::read(templatePath);
        const OleContainer::Entry *workbook = container.child(QByteArrayLiteral("Workbook"));
        QVERIFY(workbook);
        const QByteArray stream = workbook->data;
        const QList<Record> original = records(stream);
        QVERIFY(original.size() > 10);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString input = dir.filePath(QStringLiteral("template.xls"));
        const QString output = dir.filePath(QStringLiteral("out.xls"));

        FuzzRun run(0xB1FF, 4000, 4.0);
        int opened = 0;
        int refused = 0;
        int saved = 0;
        while (run.next()) {
            QByteArray bytes;
            const int kind = run.below(10);
            if (kind < 2)
                bytes = run.mutate(file, 1 + run.below(16));
            else if (kind < 5)
                bytes = container.write(QByteArrayLiteral("Workbook"), run.mutate(stream, 1 + run.below(8)));
            else
                bytes = container.write(QByteArrayLiteral("Workbook"), damagedRecords(run, original));
            QVERIFY(writeFile(input, bytes));
            try {
                XlsTemplateWorkbook book = XlsTemplateWorkbook::open(input);
                ++opened;
                book.setText(run.below(40), run.below(10), QStringLiteral("山田 太郎"));
                book.setNumber(run.below(40), run.below(10), run.below(1000) / 8.0);
                if (run.chance(20)) {
                    book.save(output);
                    ++saved;
                    // What the program wrote opens again.
                    XlsTemplateWorkbook again = XlsTemplateWorkbook::open(output);
                    Q_UNUSED(again)
                }
            } catch (const XlsError &error) {
                QVERIFY(!error.message().isEmpty());
                ++refused;
            }
        }
        QVERIFY(opened > 0 && refused > 0);
        qInfo("%d templates (seed %u): %d opened, %d of them saved, %d refused", run.iterations(), run.seed(), opened,
              saved, refused);
    }
};

QTEST_GUILESS_MAIN(tst_FuzzXlsTemplate)
#include "tst_fuzzxlstemplate.moc"
