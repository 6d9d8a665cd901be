#include "fuzzrun.h"
#include "olecontainer.h"
#include "testenvironment.h"
#include "xlserror.h"
#include "xlstemplateworkbook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as failure. The file is closed on return, so the caller can open the
    // path at once.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// One record without its length, which joined works out from data, so an edit may change the size
// of data freely.
struct Record
{
    quint16 type;
    QByteArray data;
};

QList<Record> records(const QByteArray &stream)
{
    QList<Record> list;
    // A header is two little-endian 16-bit numbers, type and length: FC 00 08 00 means type 0x00FC
    // with 8 bytes, and the next header starts 12 bytes on. One to three leftover bytes are
    // dropped, and mid cuts short a record whose length runs past the end.
    for (qsizetype at = 0; at + 4 <= stream.size();) {
        const quint16 type = quint16(quint8(stream.at(at)) | quint8(stream.at(at + 1)) << 8);
        const int length = quint8(stream.at(at + 2)) | quint8(stream.at(at + 3)) << 8;
        list << Record{type, stream.mid(at + 4, length)};
        at += 4 + length;
    }
    return list;
}

// The records written back; one record's length field may be off by `skew`.
QByteArray joined(const QList<Record> &list, int skewAt, int skew)
{
    QByteArray stream;
    for (int i = 0; i < list.size(); ++i) {
        const Record &r = list.at(i);
        // Only the announced length is skewed, the data stays whole: 10 bytes with skew -2
        // announce 8, so a reader takes the last two as the start of the next header. A skewAt of
        // -1 matches no record.
        const int length = int(r.data.size()) + (i == skewAt ? skew : 0);
        stream += char(r.type & 0xFF);
        stream += char(r.type >> 8);
        // A length below zero wraps: -4 is written as FC FF, which reads as 65532.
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
    // Removals can empty the list, and then there is no record left to pick.
    for (int edits = 1 + run.below(4); edits > 0 && !list.isEmpty(); --edits) {
        const int at = run.below(int(list.size()));
        switch (run.below(6)) {
        case 0:
            list.removeAt(at);
            break;
        case 1:
            // The copy goes in front of an existing record, never after the last one.
            list.insert(run.below(int(list.size())), list.at(at));
            break;
        case 2:
            list[at].type = quint16(run.below(0x10000));
            break;
        case 3:
            list[at].data.truncate(run.below(int(list.at(at).data.size()) + 1));
            break;
        // Takes cases 4 and 5, so changed contents are twice as likely as each other kind of
        // damage.
        default:
            list[at].data = run.mutate(list.at(at).data, 1 + run.below(4));
            break;
        }
    }
    // The skew runs from -4 to 4, and 0 leaves the length right. For an empty list below gives 0,
    // which joined never reaches.
    return joined(list, run.chance(30) ? run.below(int(list.size())) : -1, run.below(9) - 4);
}

} // namespace

// The spreadsheet template is a file the user may replace: a damaged or foreign file must be
// refused with a message, never crash the program, and a template that opens must save.
class tst_FuzzXlsTemplate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // 512 MiB more than the test needs: far more than any template, far less than what a
        // 32-bit length from a crafted file asks for.
        if (!FuzzRun::limitAddressSpace(qint64(512) << 20))
            qWarning("the address space could not be limited: huge reservations go unnoticed");
    }

    void damagedTemplatesAreRefusedOrUsable()
    {
        const QString templatePath = TestEnvironment::sourceDir() + QStringLiteral("/print/clocklog.xls");
        QFile source(templatePath);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray file = source.readAll();
        const OleContainer container = OleContainer::read(templatePath);
        const OleContainer::Entry *workbook = container.child(QByteArrayLiteral("Workbook"));
        // Ends the test if the stream is absent, since the next line follows the pointer.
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
            // Two inputs in ten are damaged as a file, three as a stream and five as records.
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
                // Handlers are tried in order, so this one stands before the general one to have a
                // refusal counted as such.
                QVERIFY(!error.message().isEmpty());
                ++refused;
            } catch (const std::exception &error) {
                // Kept beside the test so that the failure can be looked at and replayed.
                const QString kept =
                    QStringLiteral("fuzz-xls-%1-%2.xls").arg(run.seed()).arg(run.iterations());
                // The relative name puts the file in the working directory, because the temporary
                // one is deleted when the test ends. Seed 45567 at iteration 12 gives
                // fuzz-xls-45567-12.xls.
                writeFile(kept, bytes);
                QFAIL(qPrintable(QStringLiteral("%1 instead of a refusal, input kept in %2")
                                     .arg(QString::fromLocal8Bit(error.what()), kept)));
            }
        }
        // A run with only one outcome would leave the other path untested.
        QVERIFY(opened > 0 && refused > 0);
        qInfo("%d templates (seed %u): %d opened, %d of them saved, %d refused", run.iterations(), run.seed(),
              opened, saved, refused);
    }

    // Lengths in the file are not trusted for memory either: a string whose phonetic block
    // claims nearly 4 GiB is refused as damaged. The crafted template is kept in
    // tests/fuzz/inputs, which regressionInputs() replays.
    void hugePhoneticBlockIsRefused_data()
    {
        QTest::addColumn<quint32>("length");
        QTest::newRow("4 GiB") << 0xFFFFFFF0u;
        QTest::newRow("2 GiB") << 0x80000000u;
        QTest::newRow("one byte more than there is") << 0x00000000u;
    }

    void hugePhoneticBlockIsRefused()
    {
        QFETCH(quint32, length);
        const QString templatePath = TestEnvironment::sourceDir() + QStringLiteral("/print/clocklog.xls");
        const OleContainer container = OleContainer::read(templatePath);
        QList<Record> list = records(container.child(QByteArrayLiteral("Workbook"))->data);
        constexpr quint16 sst = 0x00FC;
        const auto found =
            std::find_if(list.begin(), list.end(), [](const Record &r) { return r.type == sst; });
        QVERIFY(found != list.end());
        // The first string: its flags (after the two counts and its length) get the phonetic
        // bit, and the 32-bit phonetic length follows the flags and any run count.
        QByteArray &data = found->data;
        quint8 flags = quint8(data.at(10));
        QVERIFY((flags & 0x04) == 0);
        data[10] = char(flags | 0x04);
        const int at = 11 + ((flags & 0x08) ? 2 : 0);
        // "One byte more": what the records still hold after the string's header.
        if (length == 0) {
            qsizetype rest = 0;
            for (auto r = found; r != list.end() && (r == found || r->type == 0x003C); ++r)
                rest += r->data.size();
            length = quint32(rest - at + 1);
        }
        QByteArray size;
        for (int i = 0; i < 4; ++i)
            size += char((length >> (8 * i)) & 0xFF);
        data.insert(at, size);
        QTemporaryDir dir;
        const QString input = dir.filePath(QStringLiteral("template.xls"));
        const QByteArray bytes = container.write(QByteArrayLiteral("Workbook"), joined(list, -1, 0));
        QVERIFY(writeFile(input, bytes));
        const QString keep = qEnvironmentVariable("CLOCKLOG_FUZZ_KEEP_DIR");
        if (!keep.isEmpty())
            writeFile(keep + QStringLiteral("/sst-phonetic-%1.xls").arg(length, 8, 16, QLatin1Char('0')),
                      bytes);
        try {
            XlsTemplateWorkbook::open(input);
            QFAIL("a template whose phonetic block is longer than the file opened");
        } catch (const XlsError &error) {
            QVERIFY(!error.message().isEmpty());
        } catch (const std::exception &error) {
            QFAIL(qPrintable(
                QStringLiteral("%1 instead of a refusal").arg(QString::fromLocal8Bit(error.what()))));
        }
    }

    // Inputs that once broke a reader, replayed on every run: each is refused or opens.
    void regressionInputs()
    {
        const QDir inputs(TestEnvironment::sourceDir() + QStringLiteral("/tests/fuzz/inputs"));
        const QStringList files = inputs.entryList({QStringLiteral("*.xls")}, QDir::Files);
        QVERIFY(!files.isEmpty());
        for (const QString &name : files) {
            try {
                XlsTemplateWorkbook::open(inputs.filePath(name));
            } catch (const XlsError &) {
            } catch (const std::exception &error) {
                QFAIL(qPrintable(name + QStringLiteral(": ") + QString::fromLocal8Bit(error.what())));
            }
        }
    }

    // Counts in the file are not trusted for memory: a string table announcing two billion
    // strings is refused as damaged instead of reserving room for them.
    void hugeStringCountIsRefused()
    {
        const QString templatePath = TestEnvironment::sourceDir() + QStringLiteral("/print/clocklog.xls");
        const OleContainer container = OleContainer::read(templatePath);
        QList<Record> list = records(container.child(QByteArrayLiteral("Workbook"))->data);
        constexpr quint16 sst = 0x00FC;
        const auto found =
            std::find_if(list.begin(), list.end(), [](const Record &r) { return r.type == sst; });
        // found is dereferenced below, so the record has to exist.
        QVERIFY(found != list.end());
        // As a signed 32-bit number the first count is still positive, while the second would be
        // -1.
        for (const quint32 count : {0x7F00000Eu, 0xFFFFFFFFu}) {
            // Overwrites bytes 4 to 7 of the record's data, low byte first: 0x7F00000E becomes 0E
            // 00 00 7F. The second count replaces the same bytes.
            for (int i = 0; i < 4; ++i)
                found->data[4 + i] = char((count >> (8 * i)) & 0xFF);
            QTemporaryDir dir;
            const QString input = dir.filePath(QStringLiteral("template.xls"));
            // No length is skewed here, so the count is the only thing changed in the records.
            QVERIFY(writeFile(input, container.write(QByteArrayLiteral("Workbook"), joined(list, -1, 0))));
            QVERIFY_THROWS_EXCEPTION(XlsError, XlsTemplateWorkbook::open(input));
        }
    }
};

QTEST_GUILESS_MAIN(tst_FuzzXlsTemplate)
#include "tst_fuzzxlstemplate.moc"
