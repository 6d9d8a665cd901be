// Run by checkinstall.cmake from an installed bin/ folder, never from the build tree.

#include "programfiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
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

private:
    QString m_prefix;
};

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    tst_InstalledFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_installedfiles.moc"
