// Run by checkinstall.cmake from an installed bin/ folder, never from the build tree.

#include "programfiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

class tst_InstalledFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_prefix = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
        QCOMPARE(QFileInfo(QCoreApplication::applicationDirPath()).fileName(), QStringLiteral("bin"));
    }

    void dataFoundBesideTheProgram()
    {
        const QString share = m_prefix + QStringLiteral("/share/clocklog");
        QCOMPARE(ProgramFiles::dataFolders().constFirst(), share);
        const QString xls = ProgramFiles::dataFile(QStringLiteral("print/clocklog.xls"));
        QCOMPARE(QFileInfo(xls).canonicalFilePath(),
                 QFileInfo(share + QStringLiteral("/print/clocklog.xls")).canonicalFilePath());
        // A file the installation lacks is looked for there too, so an error names that place.
        QCOMPARE(QFileInfo(ProgramFiles::dataFile(QStringLiteral("none.pdf"))).absolutePath(), share);
    }

    void themeIconsDraw()
    {
        const QString theme = m_prefix + QStringLiteral("/share/icons/hicolor/");
        const QIcon scalable(theme + QStringLiteral("scalable/apps/clocklog.svg"));
        QCOMPARE(scalable.pixmap(QSize(64, 64)).size(), QSize(64, 64));
        for (int size : {48, 256}) {
            const QImage png(theme + QStringLiteral("%1x%1/apps/clocklog.png").arg(size));
            QCOMPARE(png.size(), QSize(size, size));
            QVERIFY(png.hasAlphaChannel());
            // Drawn, not blank: the centre of the icon is opaque.
            QCOMPARE(qAlpha(png.pixel(size / 2, size / 2)), 255);
        }
    }

    void desktopEntryStartsTheInstalledProgram()
    {
        QFile entry(m_prefix + QStringLiteral("/share/applications/") +
                    QStringLiteral(CLOCKLOG_EXPECTED_APP_ID) + QStringLiteral(".desktop"));
        QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'));
        QVERIFY(lines.contains(QStringLiteral("Exec=clocklog")));
        QVERIFY(lines.contains(QStringLiteral("Icon=clocklog")));
        QVERIFY(lines.contains(QStringLiteral("Name[ja]=クロックログ")));
        QVERIFY(QFileInfo(m_prefix + QStringLiteral("/bin/clocklog")).isExecutable());
    }

    // What the installed clocklogctl says it offers is what its installed manual page and bash
    // completion describe: every command of --help is an entry of the page's COMMANDS section
    // as a reader sees it, and a word of the completion; every option of "<command> --help" is
    // in that entry.
    void manualPageAndCompletionCoverTheHelp()
    {
        const QStringList commands = helpEntries({QStringLiteral("--help")}, QStringLiteral("Commands:"));
        QVERIFY2(commands.contains(QStringLiteral("punch-in")), qPrintable(commands.join(QLatin1Char(' '))));
        const QString page = manualPageText(QStringLiteral("clocklogctl"));
        const QString section = sectionOf(page, QStringLiteral("COMMANDS"));
        QVERIFY2(!section.isEmpty(), qPrintable(page));
        QFile completionFile(m_prefix + QStringLiteral("/share/bash-completion/completions/clocklogctl"));
        QVERIFY(completionFile.open(QIODevice::ReadOnly));
        const QString completion = QString::fromUtf8(completionFile.readAll());
        QVERIFY(completion.contains(QStringLiteral("complete -F _clocklogctl clocklogctl")));

        for (const QString &command : commands) {
            // An entry starts at the section's indent with the command's name.
            const QRegularExpression start(
                QStringLiteral("^ {7}%1( |$)").arg(QRegularExpression::escape(command)),
                QRegularExpression::MultilineOption);
            const QRegularExpressionMatch found = start.match(section);
            QVERIFY2(found.hasMatch(), qPrintable(command + QStringLiteral(" is not in clocklogctl(1)")));
            // The next entry is the next command's name at that indent; a long synopsis wraps
            // to lines at the same indent that begin with an option's value.
            QStringList names;
            for (const QString &other : commands)
                names << QRegularExpression::escape(other);
            const QRegularExpression nextEntry(
                QStringLiteral("^ {7}(%1)( |$)").arg(names.join(QLatin1Char('|'))),
                QRegularExpression::MultilineOption);
            const QRegularExpressionMatch next = nextEntry.match(section, found.capturedEnd());
            const QString entry = section.mid(
                found.capturedStart(), next.hasMatch() ? next.capturedStart() - found.capturedStart() : -1);
            for (const QString &option :
                 helpEntries({command, QStringLiteral("--help")}, QStringLiteral("Options:")))
                QVERIFY2(entry.contains(option), qPrintable(option + QStringLiteral(" of ") + command +
                                                            QStringLiteral(" is not in clocklogctl(1)")));

            const QRegularExpression word(
                QStringLiteral("[\\s\"]%1[\\s\")]").arg(QRegularExpression::escape(command)));
            QVERIFY2(completion.contains(word), qPrintable(command + QStringLiteral(" is not completed")));
        }
        // The window program's page shows its Japanese menu captions.
        QVERIFY(sectionOf(manualPageText(QStringLiteral("clocklog")), QStringLiteral("COMMANDS"))
                    .contains(QStringLiteral("出勤 (F1)")));
    }

private:
    // The first words of the entries under a heading of the installed clocklogctl's help.
    QStringList helpEntries(const QStringList &arguments, const QString &heading)
    {
        QTemporaryDir home;
        QProcess ctl;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        ctl.setProcessEnvironment(environment);
        ctl.start(m_prefix + QStringLiteral("/bin/clocklogctl"), arguments);
        if (!ctl.waitForFinished(30000) || ctl.exitCode() != 0)
            return {};
        QStringList entries;
        bool inside = false;
        static const QRegularExpression entry(QStringLiteral("^  (\\S+)"));
        for (const QString &line : QString::fromUtf8(ctl.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            if (line.endsWith(heading)) {
                inside = true;
            } else if (inside && line.isEmpty()) {
                break;
            } else if (inside) {
                if (const QRegularExpressionMatch match = entry.match(line); match.hasMatch())
                    entries << match.captured(1);
            }
        }
        return entries;
    }

    // An installed page as a reader sees it: uncompressed (Debian's pages are gzipped) and
    // formatted by groff as plain text.
    QString manualPageText(const QString &name)
    {
        QProcess gzip;
        QProcess groff;
        gzip.setStandardOutputProcess(&groff);
        gzip.start(QStringLiteral("gzip"),
                   {QStringLiteral("-dc"),
                    m_prefix + QStringLiteral("/share/man/man1/") + name + QStringLiteral(".1.gz")});
        groff.start(QStringLiteral("groff"), {QStringLiteral("-man"), QStringLiteral("-Tutf8"),
                                              QStringLiteral("-P"), QStringLiteral("-cbou")});
        if (!gzip.waitForFinished(30000) || gzip.exitCode() != 0 || !groff.waitForFinished(30000) ||
            groff.exitCode() != 0)
            return {};
        return QString::fromUtf8(groff.readAllStandardOutput());
    }

    // The lines of a section of a formatted page, without its heading.
    static QString sectionOf(const QString &page, const QString &heading)
    {
        const qsizetype begin = page.indexOf(QLatin1Char('\n') + heading + QLatin1Char('\n'));
        if (begin < 0)
            return {};
        static const QRegularExpression nextHeading(QStringLiteral("^\\S"),
                                                    QRegularExpression::MultilineOption);
        const qsizetype from = begin + heading.size() + 2;
        const QRegularExpressionMatch next = nextHeading.match(page, from);
        return page.mid(from, next.hasMatch() ? next.capturedStart() - from : -1);
    }

    QString m_prefix;
};

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    tst_InstalledFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_installedfiles.moc"
