/*
 * Runs GridReset::deleteLayoutFiles() on temporary folders and checks two things each time: the
 * count it returns and what is left on disk. Each test builds its own folder, so the tests share
 * no state and can run in any order.
 */
#include "gridreset.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// A failed open ends this helper only; the calling test goes on, already marked as failed.
void makeFile(const QString &path)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write("x");
}

QStringList entriesOf(const QString &folder)
{
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

} // namespace

class tst_GridReset final : public QObject
{
    Q_OBJECT

private slots:
    void deletesOnlyLayoutFiles();
    void missingFolderDeletesNothing();
    void undeletableFileIsSkipped();
};

void tst_GridReset::deletesOnlyLayoutFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString f = dir.path();
    for (const char *name : {"F_clocklog.grd", "F_syain.grd", ".hidden.grd", "OLD.GRD", "notes.txt", "grd",
                             "F_clocklog.grd.bak", "layout.grdx", ".profile"})
        makeFile(f + QLatin1Char('/') + QLatin1String(name));
    // A folder named like a layout file, and a layout file below the folder: neither is one
    // of the folder's layout files.
    QVERIFY(QDir(f).mkdir(QStringLiteral("kept.grd")));
    QVERIFY(QDir(f).mkdir(QStringLiteral("sub")));
    makeFile(f + QStringLiteral("/sub/F_clocklog.grd"));

    // The four are F_clocklog.grd, F_syain.grd, .hidden.grd and OLD.GRD, so hidden files count and
    // the ending matches in either case.
    QCOMPARE(GridReset::deleteLayoutFiles(f), 4);

    QCOMPARE(entriesOf(f),
             (QStringList{QStringLiteral(".profile"), QStringLiteral("F_clocklog.grd.bak"),
                          QStringLiteral("grd"), QStringLiteral("kept.grd"), QStringLiteral("layout.grdx"),
                          QStringLiteral("notes.txt"), QStringLiteral("sub")}));
    QVERIFY(QFile::exists(f + QStringLiteral("/sub/F_clocklog.grd")));
}

void tst_GridReset::missingFolderDeletesNothing()
{
    QTemporaryDir dir;
    QCOMPARE(GridReset::deleteLayoutFiles(dir.path() + QStringLiteral("/absent")), 0);
}

void tst_GridReset::undeletableFileIsSkipped()
{
    QTemporaryDir dir;
    const QString f = dir.path();
    makeFile(f + QStringLiteral("/F_clocklog.grd"));
    makeFile(f + QStringLiteral("/F_syain.grd"));
    const QString stuck = f + QStringLiteral("/F_syain.grd");

    // Root deletes whatever the permissions say; an immutable file stays even for root.
    const bool root = ::geteuid() == 0;
    if (root) {
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), stuck}) != 0)
            QSKIP("chattr +i is not available here");
    } else {
        // Removing a file needs write permission on its folder, so without it both files stay and
        // the expected count is 0. The immutable flag used for root holds one file, hence 1.
        QVERIFY(QFile::setPermissions(f, QFile::ReadOwner | QFile::ExeOwner));
    }
    // Runs on an early return from a failed check too, and before dir is destroyed, because it is
    // declared later. Otherwise the temporary folder could not be removed.
    const auto restore = qScopeGuard([&] {
        if (root)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), stuck});
        else
            QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });

    const int deleted = GridReset::deleteLayoutFiles(f);
    QVERIFY(QFile::exists(stuck));
    // The file that could go went; the one that could not was passed over.
    QCOMPARE(deleted, root ? 1 : 0);
    QCOMPARE(QFile::exists(f + QStringLiteral("/F_clocklog.grd")), !root);
}

QTEST_GUILESS_MAIN(tst_GridReset)
#include "tst_gridreset.moc"
