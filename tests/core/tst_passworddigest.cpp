/*
 * Checks how the administrator password is stored and compared, and the pause that follows a wrong
 * try. make turns a password into a digest that carries its algorithm name, salt, round count and
 * hash; matches gets only that digest and the typed text, so whatever it needs to repeat the
 * derivation has to be in the digest. The delay is a setting shared by the whole process.
 */
#include "passworddigest.h"
#include "wrongpassworddelay.h"

#include <QtTest>

// The administrator password's salted hash and the pause after a wrong try.
class tst_PasswordDigest : public QObject
{
    Q_OBJECT

private slots:
    // PBKDF2-HMAC-SHA256 as published (RFC 7914, section 11: "passwd", "salt", one round),
    // cut to the 32 bytes stored.
    void publishedVector()
    {
        // Cutting the published value is valid because PBKDF2 builds its output in blocks as long
        // as the hash, 32 bytes for SHA-256, and the first block does not depend on how many
        // follow.
        QCOMPARE(PasswordDigest::derive(QStringLiteral("passwd"), QByteArrayLiteral("salt"), 1).toHex(),
                 QByteArrayLiteral("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"));
    }

    void matches_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same") << QStringLiteral("Kanri1") << QStringLiteral("Kanri1") << true;
        QTest::newRow("letter case") << QStringLiteral("Kanri1") << QStringLiteral("kanri1") << false;
        QTest::newRow("trailing blank") << QStringLiteral("Kanri1") << QStringLiteral("Kanri1 ") << false;
        QTest::newRow("prefix") << QStringLiteral("Kanri1") << QStringLiteral("Kanri") << false;
        // An empty password is a password like any other: it gives a valid digest that matches an
        // empty entry and nothing else.
        QTest::newRow("empty password, empty typed") << QString() << QString() << true;
        QTest::newRow("empty password, text typed") << QString() << QStringLiteral("a") << false;
        QTest::newRow("Japanese") << QStringLiteral("管理") << QStringLiteral("管理") << true;
        // 管 and 菅 look alike but are different characters, so they must not match.
        QTest::newRow("Japanese, other") << QStringLiteral("管理") << QStringLiteral("菅理") << false;
    }

    void matches()
    {
        QFETCH(QString, password);
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        const PasswordDigest::Digest digest = PasswordDigest::make(password, 1000);
        QVERIFY(digest.isValid());
        QCOMPARE(digest.algorithm, QLatin1String(PasswordDigest::Algorithm));
        QCOMPARE(digest.salt.size(), PasswordDigest::SaltBytes);
        QCOMPARE(digest.hash.size(), PasswordDigest::HashBytes);
        QCOMPARE(PasswordDigest::matches(digest, typed), matches);
    }

    // Two digests of one password share nothing: the salt is fresh each time.
    void saltIsFresh()
    {
        const PasswordDigest::Digest a = PasswordDigest::make(QStringLiteral("Kanri1"), 1000);
        const PasswordDigest::Digest b = PasswordDigest::make(QStringLiteral("Kanri1"), 1000);
        // Password and round count are the same for both, so only the salt can make the hashes
        // differ.
        QVERIFY(a.salt != b.salt);
        QVERIFY(a.hash != b.hash);
        // Without a round count make uses the default, and records it in the digest.
        QCOMPARE(PasswordDigest::make(QStringLiteral("x")).iterations, PasswordDigest::DefaultIterations);
    }

    // A stored row that is damaged or of another kind matches nothing, not everything.
    void damagedDigestMatchesNothing_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("algorithm") << QStringLiteral("algorithm");
        QTest::newRow("no iterations") << QStringLiteral("iterations");
        // Two thousand million still fits a 32-bit int. Running that many rounds would hold up the
        // login for a very long time, so the count has to be refused before the derivation starts.
        QTest::newRow("too many iterations") << QStringLiteral("huge");
        QTest::newRow("short hash") << QStringLiteral("hash");
        QTest::newRow("no salt") << QStringLiteral("salt");
        QTest::newRow("one bit of the hash") << QStringLiteral("bit");
    }

    void damagedDigestMatchesNothing()
    {
        QFETCH(QString, damage);
        // Each case starts from a digest that would match and damages one field, so that field
        // alone has to cause the refusal.
        PasswordDigest::Digest digest = PasswordDigest::make(QStringLiteral("Kanri1"), 1000);
        if (damage == QLatin1String("algorithm"))
            digest.algorithm = QStringLiteral("MD5");
        else if (damage == QLatin1String("iterations"))
            digest.iterations = 0;
        else if (damage == QLatin1String("huge"))
            digest.iterations = 2'000'000'000;
        else if (damage == QLatin1String("hash"))
            digest.hash.chop(1);
        else if (damage == QLatin1String("salt"))
            digest.salt.clear();
        else
            digest.hash[0] = char(digest.hash.at(0) ^ 0x01);
        QVERIFY(!PasswordDigest::matches(digest, QStringLiteral("Kanri1")));
    }

    void delayIsSettable()
    {
        // This has to come before any call of setDuration, since the setting outlives the call
        // that makes it.
        QCOMPARE(WrongPasswordDelay::duration(), WrongPasswordDelay::Default);
        QCOMPARE(WrongPasswordDelay::Default, std::chrono::milliseconds(1000));
        // A negative duration is taken as zero, and the wait below then returns without a
        // noticeable pause.
        WrongPasswordDelay::setDuration(std::chrono::milliseconds(-5));
        QCOMPARE(WrongPasswordDelay::duration(), std::chrono::milliseconds(0));
        WrongPasswordDelay::wait();
        // Puts the shared setting back, so that code running later in this process finds the
        // default again.
        WrongPasswordDelay::setDuration(WrongPasswordDelay::Default);
        QCOMPARE(WrongPasswordDelay::duration(), std::chrono::milliseconds(1000));
    }
};

QTEST_GUILESS_MAIN(tst_PasswordDigest)
#include "tst_passworddigest.moc"
