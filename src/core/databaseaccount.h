#pragma once

#include <QString>

// The one database user name and password used by every connection and by Firebird's tools.
// They are installation settings kept in a file readable by its owner only; the password is
// never shown, logged or put on a command line.
struct DatabaseAccount
{
    QString user;
    QString password;

    // The account file: ~/.config/QUILLMARK/CLOCKLOG-account.conf. When it is missing it is
    // created with the installation defaults (user SYSDBA, Firebird's default password).
    static QString defaultFile();
    static DatabaseAccount load(const QString &file = defaultFile());
    // Writes the account with permissions 0600; false when the file cannot be written.
    bool save(const QString &file = defaultFile()) const;
};
