#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class MainServices;
class ProcessRunner;
struct DatabaseAccount;

// The note a restore onto a server writes beside the settings before gbak replaces the live
// database: which database, from which backup, where its safety copy lies and how far the
// restore got. A restore that ends (well or not) removes it; one that was killed leaves it,
// and the next start of the program or of clocklogctl, on any PC that shares the settings,
// puts the safety copy back (or, when the replace had finished, confirms it) and says so.
class RestoreJournal final
{
public:
    enum class Step {
        // The safety copy is written; gbak may now be replacing the live database.
        Replacing,
        // The replace finished; only the journal's removal remained.
        Replaced,
    };

    struct Entry
    {
        QString database;
        QString backupFile;
        QString safetyCopy;
        Step step = Step::Replacing;
        QDateTime started;
    };

    // The journal beside a settings file.
    static QString fileBeside(const QString &settingsFile);

    // Written in one step (a half-written journal would point nowhere); false when it could
    // not be written.
    static bool write(const QString &journal, const Entry &entry);
    static std::optional<Entry> read(const QString &journal);
    static void remove(const QString &journal);

    // Mends what a killed restore left, when the journal names one: puts the safety copy back
    // with gbak (or confirms a finished replace) and returns what the user is to be told;
    // empty when there was no journal. A put-back that fails keeps the journal, so that the
    // next start tries again.
    static QString recover(const QString &journal, ProcessRunner &runner, const QString &gbak,
                           const DatabaseAccount &account, const QString &serverVersion = {});
    // The same for the program's services: the journal beside their settings, their gbak.
    static QString recover(MainServices &services);

    // Safety copies kept in the safety folder; older ones are removed after a restore.
    static constexpr int KeptSafetyCopies = 5;
    // Removes all but the newest KeptSafetyCopies safety copies (and their checksums), never
    // the one a journal names.
    static void pruneSafetyCopies(const QString &folder, const QString &keep = {});
};
