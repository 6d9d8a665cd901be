#include <QTimeZone>
#include <QtTest>

#include <clocale>

// The suite claims to run on a Japanese desktop in Japan's zone (and again under C and UTC).
// A locale that was never generated does not stop a program: the C library quietly stays in
// "C", and every other test would then pass in an environment other than the one it names.
class tst_TestLocale : public QObject
{
    Q_OBJECT

private slots:
    void theLocaleNamedInLangIsInEffect()
    {
        const QByteArray lang = qgetenv("LANG");
        QVERIFY2(!lang.isEmpty(), "LANG is not set");
        QVERIFY2(qgetenv("LC_ALL").isEmpty(), "LC_ALL outranks LANG");
        // QCoreApplication has called setlocale(LC_ALL, ""), as every program of this system does.
        const char *inEffect = std::setlocale(LC_CTYPE, nullptr);
        QVERIFY2(inEffect && lang == inEffect,
                 qPrintable(QStringLiteral("LANG=%1 but the C library uses \"%2\": generate the locale "
                                           "(scripts/install-deps.sh --tests)")
                                .arg(QString::fromLocal8Bit(lang), QString::fromLocal8Bit(inEffect))));
        if (lang.startsWith("ja_JP"))
            QCOMPARE(QLocale::system().name(), QStringLiteral("ja_JP"));
    }

    void theZoneNamedInTzIsInEffect()
    {
        const QByteArray zone = qgetenv("TZ");
        QVERIFY2(!zone.isEmpty(), "TZ is not set");
        QCOMPARE(QTimeZone::systemTimeZoneId(), zone);
        const QDateTime winter(QDate(2026, 1, 15), QTime(12, 0));
        const int expected = zone == "Asia/Tokyo" ? 9 * 3600 : zone == "UTC" ? 0 : winter.offsetFromUtc();
        QCOMPARE(winter.offsetFromUtc(), expected);
    }
};

QTEST_GUILESS_MAIN(tst_TestLocale)
#include "tst_testlocale.moc"
