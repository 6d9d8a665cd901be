/*
 * Makes a salted PBKDF2 digest of a password and checks typed text against one. The digest carries
 * its algorithm name, salt and count because matches() has to repeat derive() with the same values
 * before it can compare hashes.
 */
#include "passworddigest.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace PasswordDigest {

namespace {

// A stored row of another make or a damaged one must not turn into minutes of hashing.
constexpr int kMaxIterations = 10'000'000;

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Differences are gathered over the full length instead of stopping at the first, so the time
    // taken does not tell how many leading bytes agree.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

} // namespace

bool Digest::isValid() const
{
    return algorithm == QLatin1String(Algorithm) && iterations > 0 && iterations <= kMaxIterations &&
           !salt.isEmpty() && hash.size() == HashBytes;
}

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              HashBytes);
}

Digest make(const QString &password, int iterations)
{
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    // The salt is filled as 32-bit words, so SaltBytes must stay a multiple of 4; 16 bytes are
    // four words.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(salt.data()),
                                         reinterpret_cast<quint32 *>(salt.data() + salt.size()));
    return {QLatin1String(Algorithm), iterations, salt, derive(password, salt, iterations)};
}

bool matches(const Digest &digest, const QString &typed)
{
    if (!digest.isValid())
        return false;
    return sameBytes(derive(typed, digest.salt, digest.iterations), digest.hash);
}

} // namespace PasswordDigest
