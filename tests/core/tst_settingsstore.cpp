/*
 * Checks how settings are kept in an INI file, what a reader gets when values are missing or
 * edited by hand, and how database locations and the account file come out. Where a test is about
 * what reached the disk, it writes in a block of its own, lets that object go, and reads the file
 * back through another one. The tests share one temporary folder and keep apart by file name.
 * Isolation has to run before them, since some work on the user's default locations and one
 * deletes the default data folder.
 */
#include "databaseaccount.h"
#include "databaselocation.h"
#include "settingsdefaults.h"
#include "settingskeys.h"
#include "settingsstore.h"
#include "testenvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace K = SettingsKeys;

class tst_SettingsStore : public QObject
{
    Q_OBJECT

private:
    // Removed with its contents when the test object is destroyed. It lives through the whole run,
    // so a file name used twice meets what the earlier use left behind.
    QTemporaryDir m_dir;
    // Builds the path and creates nothing; several tests rely on the file not being there yet.
    QString iniFile(const char *name) const { return m_dir.path() + QLatin1Char('/') + QLatin1String(name); }

private slots:
    // QTest calls this once before the first test. Nothing may ask for a default path earlier than
    // this.
    void initTestCase() { TestEnvironment::isolate(); }

    // Three stores in turn write two keys, remove one and read. The second key shows that the
    // removal takes nothing else with it.
    void aRemovedValueStaysRemoved()
    {
        const QString file = iniFile("removed.conf");
        {
            SettingsStore store(file);
            store.writeString(SettingsKeys::Path, SettingsKeys::GBAKPath, QStringLiteral("/opt/fb/gbak"));
            store.writeString(SettingsKeys::Path, SettingsKeys::NTPServer, QStringLiteral("ntp.nict.jp"));
            QVERIFY(store.sync());
        }
        {
            // This store knows the key from the file alone. Since a write keeps values found in
            // the file (see writesReplaceTheFileWhole), the removal must not let the old value
            // come back that way.
            SettingsStore store(file);
            store.remove(SettingsKeys::Path, SettingsKeys::GBAKPath);
            QVERIFY(store.sync());
        }
        const SettingsStore again(file);
        QVERIFY(!again.contains(SettingsKeys::Path, SettingsKeys::GBAKPath));
        QCOMPARE(again.readString(SettingsKeys::Path, SettingsKeys::NTPServer), QStringLiteral("ntp.nict.jp"));
    }

    // The file does not exist, so the values below are the defaults a new user gets. A changed
    // default has to be changed here too.
    void defaultsOnAnEmptyStore()
    {
        SettingsStore store(iniFile("empty.conf"));
        const SettingsCopies c = store.readCopies();
        // Flags are kept as the texts "True" and "False", not as booleans; SettingsCopies::isSet()
        // turns them into one.
        QCOMPARE(c.Server, QStringLiteral("True")); // the embedded engine on this computer
        QCOMPARE(c.SV_IP1, QStringLiteral("127"));
        QCOMPARE(c.SV_IP4, QStringLiteral("1"));
        QCOMPARE(c.SV_NAME, QStringLiteral("localhost"));
        QCOMPARE(c.SV_CONNECT, QStringLiteral("IP"));
        QCOMPARE(c.SV_PROTOCOL, QStringLiteral("TCP"));
        QCOMPARE(c.NTPServerFlg, QStringLiteral("False"));
        QCOMPARE(c.NTPServer, SettingsDefaults::ntpServer());
        QCOMPARE(c.GridSave, QStringLiteral("True"));
        QCOMPARE(c.ShowHint, QStringLiteral("True"));
        QCOMPARE(c.AutoBackUp, QStringLiteral("True"));
        QCOMPARE(c.AutoRefresh, QStringLiteral("True"));
        QCOMPARE(c.AutoBackUpDisplay, QStringLiteral("最小化"));
        QCOMPARE(c.TitleFromColor, 12615808);
        QCOMPARE(c.TitleColor, 8404992);
        QCOMPARE(c.TitleFontColor, 15658734);
        // 16638945 is FDE3E1 in hexadecimal, the same digits as custom colour 1 further down.
        QCOMPARE(c.ReadOnlyColor, 16638945);
        QCOMPARE(c.GridColor, 16638945);
        QCOMPARE(c.EnterColor, 11927032);
        QCOMPARE(c.SelectGridBorderColor, 15247206);
        QCOMPARE(c.SelectGridColor, 16771281);
        QCOMPARE(c.BackUpCountMax, 20);
        // No OS_BIT is stored here, so this is the value derived from the default path;
        // osBitFollowsTheDatabasePath has the other case.
        QCOMPARE(c.OS_BIT, QStringLiteral("32bit"));
        QVERIFY(c.BACKUPPath.endsWith(QStringLiteral("/クロックログ/backup")));
        QVERIFY(c.GRIDPass.endsWith(QStringLiteral("/クロックログ/grids")));
        QCOMPARE(store.customColours().at(1), QStringLiteral("FDE3E1"));
        QCOMPARE(store.customColours().at(15), QStringLiteral("FFFFFF"));
        // Reading wrote nothing back except the database paths.
        QVERIFY(!store.contains(K::Kankyo, K::Server));
    }

    // Asking for the two paths is enough to put them in the file; no write or sync is called. This
    // needs a true first start: if the data folder had been left behind by another test, dbPath()
    // would be empty.
    void databasePathsAreWrittenBack()
    {
        const QString file = iniFile("paths.conf");
        {
            SettingsStore store(file);
            QVERIFY(store.dbPath().endsWith(QStringLiteral("/data/DATA.FDB")));
            QVERIFY(store.zipPath().endsWith(QStringLiteral("/data/ZIP/ZIP.FDB")));
        }
        // Read with plain QSettings, because a SettingsStore could supply the default again and
        // hide that nothing was written.
        QSettings raw(file, QSettings::IniFormat);
        QVERIFY(
            raw.value(QStringLiteral("Path/DBPath")).toString().endsWith(QStringLiteral("/data/DATA.FDB")));
        QVERIFY(raw.value(QStringLiteral("Path/ZIPPath"))
                    .toString()
                    .endsWith(QStringLiteral("/data/ZIP/ZIP.FDB")));
    }

    // The default location is given only when neither the settings file nor the data folder
    // exists. Any file counts as a trace of earlier use, even an empty or unreadable one, and
    // dbPath() then stays empty.
    void onlyATrueFirstStartGetsTheDefaultLocation_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<bool>("dataFolder");
        QTest::addColumn<bool>("firstStart");
        // This row and the next have the same empty contents, so whether the file exists needs a
        // column of its own.
        QTest::newRow("nothing yet") << QByteArray() << false << false << true;
        QTest::newRow("empty file") << QByteArray() << true << false << false;
        // The length is given because the bytes contain a zero; without it the array would end
        // after two bytes.
        QTest::newRow("garbage") << QByteArray("\xff\xfe\x00[\x01\n=\x80", 9) << true << false << false;
        QTest::newRow("no location") << QByteArray("[Kankyo]\nFirstTime=False\n") << true << false << false;
        QTest::newRow("data folder left") << QByteArray() << false << true << false;
    }

    void onlyATrueFirstStartGetsTheDefaultLocation()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, fileExists);
        QFETCH(bool, dataFolder);
        QFETCH(bool, firstStart);
        const QString data = QFileInfo(SettingsDefaults::dbPath()).absolutePath();
        // Cleared before each row, so that a folder left by an earlier test or row does not turn a
        // first start into a later one.
        QDir(data).removeRecursively();
        if (dataFolder)
            QVERIFY(QDir().mkpath(data));
        // A folder of its own for each row, so the file is absent unless the row creates it.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("CLOCKLOG.conf"));
        if (fileExists) {
            // Closed at the end of this block, so the bytes are on disk before the store opens the
            // file.
            QFile raw(file);
            QVERIFY(raw.open(QIODevice::WriteOnly));
            raw.write(contents);
        }
        SettingsStore store(file);
        // Asked before dbPath(), because on a first start dbPath() writes the location into the
        // file.
        QCOMPARE(store.isFirstStart(), firstStart);
        QCOMPARE(store.dbPath(), firstStart ? SettingsDefaults::dbPath() : QString());
        QVERIFY(store.missingLocationText().contains(file));
        // A failed check returns before this line; the removal at the top covers the next row in
        // that case.
        QDir(data).removeRecursively();
    }

    // A store made without a file name uses the user's configuration folder, which is why
    // isolation has to come first.
    void theUsersStoreIsTheConfFile()
    {
        const SettingsStore store;
        QCOMPARE(store.fileName(), QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                       QStringLiteral("/QUILLMARK/CLOCKLOG.conf"));
    }

    // Three writers follow one another on the same file: a store, plain QSettings, and a second
    // store. The last one sets just Top, from 10 to 20, and DBPath and ShowHint must survive that
    // write although this store never set them.
    void writesReplaceTheFileWhole()
    {
        const QString file = iniFile("whole.conf");
        {
            SettingsStore store(file);
            store.writeString(K::Path, K::DBPath, QStringLiteral("/srv/DATA.FDB"));
            store.writeInt(K::Fmain, K::Top, 10);
            QVERIFY(store.sync());
            QVERIFY(!store.writeFailed());
        }
        // Another writer changed a value meanwhile; a later write keeps it.
        {
            // QSettings writes its change out when it is destroyed, so the block has to end before
            // the next store is made.
            QSettings other(file, QSettings::IniFormat);
            other.setValue(QStringLiteral("Kankyo/ShowHint"), QStringLiteral("False"));
        }
        SettingsStore store(file);
        store.writeInt(K::Fmain, K::Top, 20);
        QVERIFY(store.sync());
        SettingsStore again(file);
        QCOMPARE(again.readString(K::Path, K::DBPath), QStringLiteral("/srv/DATA.FDB"));
        QCOMPARE(again.readInt(K::Fmain, K::Top, 0), 20);
        QCOMPARE(again.readString(K::Kankyo, K::ShowHint), QStringLiteral("False"));
        // Nothing but the file itself is left beside it.
        const QStringList beside =
            QDir(QFileInfo(file).absolutePath()).entryList({QStringLiteral("whole.conf*")}, QDir::Files);
        // The pattern also matches names that continue after "whole.conf", so a temporary or lock
        // file named after the settings file would show up here.
        QCOMPARE(beside, QStringList(QStringLiteral("whole.conf")));
    }

    void aFolderThatCannotBeWrittenKeepsTheChanges()
    {
        // A file in a folder that is itself a file cannot be written; the store says so and
        // keeps its values for this run.
        const QString blocker = iniFile("blocker");
        // Opening for writing creates the file, and nothing can then be created beneath that path.
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        SettingsStore store(blocker + QStringLiteral("/CLOCKLOG.conf"));
        store.writeString(K::Path, K::DBPath, QStringLiteral("/srv/DATA.FDB"));
        QVERIFY(!store.sync());
        QVERIFY(store.writeFailed());
        QVERIFY(store.writeFailureText().contains(blocker));
        // The value comes from memory, as the file was never written.
        QCOMPARE(store.readString(K::Path, K::DBPath), QStringLiteral("/srv/DATA.FDB"));
        // The failed write must not have replaced the blocking file with a folder.
        QVERIFY(QFileInfo(blocker).isFile());
    }

    void handEditedValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("expected");
        // Only the exact text "True" sets a flag, so "true" reads as off, even though ShowHint is
        // on by default.
        QTest::newRow("flag in lower case")
            << K::ShowHint << QVariant(QStringLiteral("true")) << QVariant(false);
        QTest::newRow("flag exactly True")
            << K::GridSave << QVariant(QStringLiteral("True")) << QVariant(true);
        // Text that is not a number falls back to the default title colour, 8404992, as in
        // defaultsOnAnEmptyStore.
        QTest::newRow("colour as text")
            << K::TitleColor << QVariant(QStringLiteral("clNavy")) << QVariant(8404992);
        QTest::newRow("colour as number") << K::TitleColor << QVariant(255) << QVariant(255);
        QTest::newRow("count with blanks")
            << K::BackUpCountMax << QVariant(QStringLiteral(" 7 ")) << QVariant(7);
        // A list is no number either, so the count falls back to its default of 20; neither 1 nor
        // 2 is taken from it.
        QTest::newRow("count as list")
            << K::BackUpCountMax << QVariant(QStringList{QStringLiteral("1"), QStringLiteral("2")})
            << QVariant(20);
    }

    void handEditedValues()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, expected);
        const QString file = iniFile("edited.conf");
        // The rows share this file name, and QSettings keeps keys it finds, so the previous row's
        // value would otherwise remain.
        QFile::remove(file);
        {
            QSettings raw(file, QSettings::IniFormat);
            raw.setValue(K::Kankyo + QLatin1Char('/') + key, stored);
        }
        SettingsStore store(file);
        const SettingsCopies c = store.readCopies();
        // The key decides which copy is compared. A row with a key not named here ends up at
        // BackUpCountMax, so a new key needs its own branch.
        if (key == K::ShowHint)
            QCOMPARE(SettingsCopies::isSet(c.ShowHint), expected.toBool());
        else if (key == K::GridSave)
            QCOMPARE(SettingsCopies::isSet(c.GridSave), expected.toBool());
        else if (key == K::TitleColor)
            QCOMPARE(c.TitleColor, expected.toInt());
        else
            QCOMPARE(c.BackUpCountMax, expected.toInt());
    }

    // Without a stored OS_BIT the value is derived from the database path: one under "Program
    // Files (x86)", a folder found on 64-bit Windows, gives 64bit. Once OS_BIT is stored, it wins
    // over the path, which stays the same here.
    void osBitFollowsTheDatabasePath()
    {
        const QString file = iniFile("osbit.conf");
        {
            QSettings raw(file, QSettings::IniFormat);
            raw.setValue(QStringLiteral("Path/DBPath"),
                         QStringLiteral("C:\\Program Files (x86)\\QUILLMARK\\data\\DATA.FDB"));
        }
        SettingsStore store(file);
        QCOMPARE(store.readCopies().OS_BIT, QStringLiteral("64bit"));
        store.writeString(K::Path, K::OS_BIT, QStringLiteral("32bit"));
        QCOMPARE(store.readCopies().OS_BIT, QStringLiteral("32bit"));
    }

    void databaseLocations_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("connect");
        QTest::addColumn<QString>("expected");
        const QString p = QStringLiteral("/srv/data/DATA.FDB");
        // On this computer the location is the path alone; protocol and connect have no effect.
        QTest::newRow("this computer") << "True"
                                       << "NamedPipe"
                                       << "NAME" << p;
        QTest::newRow("tcp by address") << "False"
                                        << "TCP"
                                        << "IP" << QStringLiteral("192.168.1.20:") + p;
        QTest::newRow("tcp by name") << "False"
                                     << "TCP"
                                     << "NAME" << QStringLiteral("fileserver:") + p;
        // The server part is simply put before the path, so the path's own leading slash follows
        // the backslash.
        QTest::newRow("pipe by address") << "False"
                                         << "NamedPipe"
                                         << "IP" << QStringLiteral("\\\\192.168.1.20\\") + p;
        QTest::newRow("pipe by name") << "False"
                                      << "NamedPipe"
                                      << "NAME" << QStringLiteral("\\\\fileserver\\") + p;
        // "true" is not the exact "True", so the database counts as being on a server and the
        // address is added.
        QTest::newRow("flag in lower case") << "true"
                                            << "TCP"
                                            << "IP" << QStringLiteral("192.168.1.20:") + p;
    }

    void databaseLocations()
    {
        QFETCH(QString, server);
        QFETCH(QString, protocol);
        QFETCH(QString, connect);
        QFETCH(QString, expected);
        SettingsCopies s;
        s.Server = server;
        s.SV_PROTOCOL = protocol;
        s.SV_CONNECT = connect;
        // The address and the name are both filled in for each row, so that SV_CONNECT alone
        // decides which is used. The four parts join to 192.168.1.20.
        s.SV_IP1 = QStringLiteral("192");
        s.SV_IP2 = QStringLiteral("168");
        s.SV_IP3 = QStringLiteral("1");
        s.SV_IP4 = QStringLiteral("20");
        s.SV_NAME = QStringLiteral("fileserver");
        QCOMPARE(composeDatabaseLocation(s, QStringLiteral("/srv/data/DATA.FDB")), expected);
    }

    void localPathsAreMadeAbsolute_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("expected");
        // Relative paths are resolved against the current folder, so the expected values are
        // worked out at run time.
        const QString here = QDir::currentPath();
        // gbak would read "-x.fdb" as a switch; the absolute form cannot be one.
        QTest::newRow("begins with -") << "-x.fdb" << here + QStringLiteral("/-x.fdb");
        QTest::newRow("relative") << "data/DATA.FDB" << here + QStringLiteral("/data/DATA.FDB");
        QTest::newRow("absolute") << "/srv/DATA.FDB"
                                  << "/srv/DATA.FDB";
        // A server prefix or a leading double backslash marks a location as not local, and it is
        // passed through unchanged. In "db:-x.fdb" the prefix already keeps the dash from coming
        // first.
        QTest::newRow("server") << "db:/srv/DATA.FDB"
                                << "db:/srv/DATA.FDB";
        QTest::newRow("server, path with -") << "db:-x.fdb"
                                             << "db:-x.fdb";
        QTest::newRow("named pipe") << "\\\\db\\DATA.FDB"
                                    << "\\\\db\\DATA.FDB";
        // Empty stays empty and does not turn into the current folder.
        QTest::newRow("empty") << ""
                               << "";
    }

    void localPathsAreMadeAbsolute()
    {
        QFETCH(QString, location);
        QFETCH(QString, expected);
        QCOMPARE(absoluteLocalLocation(location), expected);
        SettingsCopies local;
        local.Server = QStringLiteral("True");
        // composeDatabaseLocation() has to give the same absolute form for this computer. Rows
        // that name a server are left out, as they do not fit Server = "True".
        if (!location.contains(QLatin1Char(':')) && !location.startsWith(QLatin1Char('\\')))
            QCOMPARE(composeDatabaseLocation(local, location), expected);
    }

    // Loading a file that does not exist yet yields Firebird's usual default account. The file is
    // then saved with another account and loaded again.
    void accountFileIsPrivate()
    {
        const QString file = iniFile("account.conf");
        const DatabaseAccount first = DatabaseAccount::load(file);
        QCOMPARE(first.user, QStringLiteral("SYSDBA"));
        QCOMPARE(first.password, QStringLiteral("masterkey"));
        // Masks out all but the read rights of group and others, and expects nothing to remain.
        QCOMPARE(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        DatabaseAccount changed{QStringLiteral("CLOCKLOG"), QStringLiteral("s3cret")};
        QVERIFY(changed.save(file));
        const DatabaseAccount again = DatabaseAccount::load(file);
        QCOMPARE(again.user, QStringLiteral("CLOCKLOG"));
        QCOMPARE(again.password, QStringLiteral("s3cret"));
        // Checked again after saving, because a file written anew would otherwise take the
        // process's default rights.
        QCOMPARE(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
    }
};

QTEST_GUILESS_MAIN(tst_SettingsStore)
#include "tst_settingsstore.moc"
