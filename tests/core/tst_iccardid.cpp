/*
 * Checks how a card's ID is obtained from a reader's reply and from typed text. Both ways end in
 * the same form, upper-case hexadecimal without separators, so an ID read from a card can be
 * compared directly with one entered by hand. In both tables an empty expected ID means that the
 * input is refused.
 */
#include "iccardid.h"

#include <QtTest>

class tst_IcCardId : public QObject
{
    Q_OBJECT

private slots:
    void getDataCommand() { QCOMPARE(IcCardId::getDataCommand().toHex(), QByteArray("ffca000000")); }

    // A reply is the ID followed by two status bytes, and only the status 9000 lets the ID
    // through. IDs of 4, 7 and 8 bytes are accepted; 3 and 17 bytes are refused even with a good
    // status.
    void fromGetDataResponse_data()
    {
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<QString>("id");
        QTest::newRow("FeliCa IDm") << QByteArray::fromHex("012E4CD12A3B4C5D9000")
                                    << QStringLiteral("012E4CD12A3B4C5D");
        QTest::newRow("MIFARE 4-byte UID")
            << QByteArray::fromHex("04A1B2C39000") << QStringLiteral("04A1B2C3");
        QTest::newRow("MIFARE 7-byte UID") << QByteArray::fromHex("04112233445566"
                                                                  "9000")
                                           << QStringLiteral("04112233445566");
        QTest::newRow("not supported") << QByteArray::fromHex("6A81") << QString();
        // The four data bytes would make a valid ID, so it is the status 6300 alone that refuses
        // them.
        QTest::newRow("error after data") << QByteArray::fromHex("04A1B2C36300") << QString();
        QTest::newRow("status only") << QByteArray::fromHex("9000") << QString();
        QTest::newRow("too short") << QByteArray::fromHex("0102039000") << QString();
        QTest::newRow("too long") << QByteArray(17, '\x01') + QByteArray::fromHex("9000") << QString();
        QTest::newRow("empty") << QByteArray() << QString();
    }

    void fromGetDataResponse()
    {
        QFETCH(QByteArray, response);
        QFETCH(QString, id);
        // value_or folds "no ID" into an empty text, which lets one column express both outcomes.
        QCOMPARE(IcCardId::fromGetDataResponse(response).value_or(QString()), id);
    }

    void normalised_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("id");
        QTest::newRow("as stored") << QStringLiteral("012E4CD12A3B4C5D")
                                   << QStringLiteral("012E4CD12A3B4C5D");
        QTest::newRow("lower case, colons") << QStringLiteral("04:a1:b2:c3") << QStringLiteral("04A1B2C3");
        QTest::newRow("spaces") << QStringLiteral("04 A1 B2 C3") << QStringLiteral("04A1B2C3");
        // Seven digits leave half a byte over. The text is refused, not padded with a zero.
        QTest::newRow("odd digit count") << QStringLiteral("04A1B2C") << QString();
        QTest::newRow("not hexadecimal") << QStringLiteral("04A1B2CG") << QString();
        // QChar::isDigit accepts full-width digits too, so a check built on it would let this row
        // through.
        QTest::newRow("full-width digits") << QStringLiteral("０４Ａ１Ｂ２Ｃ３") << QString();
        // Three bytes, under the same lower limit as for a reply from the reader.
        QTest::newRow("too short") << QStringLiteral("04A1B2") << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void normalised()
    {
        QFETCH(QString, typed);
        QFETCH(QString, id);
        QCOMPARE(IcCardId::normalised(typed).value_or(QString()), id);
    }
};

QTEST_GUILESS_MAIN(tst_IcCardId)
#include "tst_iccardid.moc"
