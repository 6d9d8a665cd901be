#pragma once

#include <QByteArray>
#include <QString>

// A salted, slow hash of the administrator password, kept beside the plain column that other
// installations read, so that this program can check a typed password without comparing it with
// a text anyone may have written there.
namespace PasswordDigest {

// PBKDF2 with HMAC-SHA256; the name is stored with each digest so that a later version can
// tell its rows from older ones.
inline constexpr char Algorithm[] = "PBKDF2-HMAC-SHA256";
// Enough that guessing offline costs something, few enough that a check at a shared PC is not
// felt (measured in the bench).
inline constexpr int DefaultIterations = 60000;
inline constexpr int SaltBytes = 16;
inline constexpr int HashBytes = 32;

struct Digest
{
    QString algorithm;
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;

    bool isValid() const;
};

// A new digest of the password with a fresh salt from the system's random source.
Digest make(const QString &password, int iterations = DefaultIterations);
// The digest of the password with this salt and count.
QByteArray derive(const QString &password, const QByteArray &salt, int iterations);
// True when the typed text is the password of the digest; the comparison takes as long for
// every wrong text. A digest of an unknown algorithm or out-of-range count matches nothing.
bool matches(const Digest &digest, const QString &typed);

} // namespace PasswordDigest
