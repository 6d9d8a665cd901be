/*
 * Checks layout and desktop lookup helpers against fixed inputs with Qt Test, which runs each
 * private slot as a separate test. Width sharing and filter conversion are table driven: a slot
 * ending in _data fills rows, and the slot of the same name runs once for each row. The dialog
 * tests build real Qt widgets, pass them through QtInteraction and measure the result with the
 * widgets' own fonts, so no pixel width is fixed there. The desktop entry test writes its own
 * folders, so installed programs do not affect it.
 */
#include "desktopapplications.h"
#include "gridwidthshare.h"
#include "interaction.h"
#include "qtinteraction.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <numeric>

// What sizes the windows from the room there is and from the font: the grid's shared
// widths, the file dialogs' filters and columns, the message boxes' titles, and which
// programs the desktop offers for a file.
class tst_WindowFit : public QObject
{
    Q_OBJECT

private slots:
    void sharing_data()
    {
        // These names and types must match the QFETCH lines in sharing(), or the fetch fails at
        // run time.
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QList<int>>("floors");
        QTest::addColumn<int>("room");
        QTest::addColumn<QList<int>>("expected");
        // The card sheet's columns in a 391-pixel window and maximised at 1920.
        QTest::newRow("grows in proportion")
            << QList<int>{53, 30, 58, 58, 58, 58} << QList<int>{53, 30, 58, 58, 58, 58} << 370
            << QList<int>{63, 35, 68, 68, 68, 68};
        QTest::newRow("exact fit") << QList<int>{50, 50} << QList<int>{50, 50} << 100 << QList<int>{50, 50};
        // The widths add up to 540, so a room of 1080 gives a factor of exactly 2 and no rounding.
        QTest::newRow("doubles") << QList<int>{80, 120, 40, 300} << QList<int>{80, 120, 40, 300} << 1080
                                 << QList<int>{160, 240, 80, 600};
        // A layout saved on a wide screen shrinks on a narrow one down to the designed widths.
        QTest::newRow("shrinks to the floors")
            << QList<int>{400, 200, 400} << QList<int>{100, 100, 100} << 500 << QList<int>{200, 100, 200};
        // In plain proportion the middle column would get 400 * 100 / 700, about 57, which is
        // under its floor of 90. It is held at 90, and the remaining 310 is split evenly between
        // the two equal columns, 155 each.
        QTest::newRow("held column leaves the rest to the others")
            << QList<int>{300, 100, 300} << QList<int>{50, 90, 50} << 400 << QList<int>{155, 90, 155};
        // The floors need 160 of the 120 available, so the result is wider than the room.
        QTest::newRow("floors do not fit: floors, and the grid scrolls")
            << QList<int>{100, 100} << QList<int>{80, 80} << 120 << QList<int>{80, 80};
        // A column the user narrowed below its designed width is not widened by its floor.
        QTest::newRow("narrowed column keeps its proportion")
            << QList<int>{20, 100} << QList<int>{60, 60} << 240 << QList<int>{40, 200};
        QTest::newRow("no columns") << QList<int>{} << QList<int>{} << 300 << QList<int>{};
    }

    void sharing()
    {
        QFETCH(QList<int>, widths);
        QFETCH(QList<int>, floors);
        QFETCH(int, room);
        QFETCH(QList<int>, expected);
        const QList<int> shared = shareGridWidth(widths, floors, room);
        QCOMPARE(shared, expected);
        const int floorSum = std::accumulate(floors.begin(), floors.end(), 0);
        // The sum must match the room to the pixel, so rounding may not lose any: 53 of 315 in a
        // room of 370 is 62.25, yet 63 is expected because the rounded-down shares reach only 369.
        // Rows without columns, or whose floors fill or exceed the room, are left to the
        // comparison above.
        if (!widths.isEmpty() && floorSum < room)
            QCOMPARE(std::accumulate(shared.begin(), shared.end(), 0), room);
    }

    void filters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("qt");
        QTest::addColumn<bool>("hidesPatterns");
        // Full-width bracket: shown as written once, with the pattern Qt can read behind it.
        QTest::newRow("restore") << "バックアップファイル（*.GBK)|*.GBK"
                                 << "バックアップファイル（*.GBK) (*.GBK)" << true;
        QTest::newRow("backup") << "バックアップファイル(*.GBK)|*.GBK"
                                << "バックアップファイル(*.GBK) (*.GBK)" << true;
        QTest::newRow("text export") << "テキストファイル (*.txt)|*.txt"
                                     << "テキストファイル (*.txt) (*.txt)" << true;
        // The name does not show its pattern, so hiding patterns would leave the user without it.
        QTest::newRow("gbak") << "gbakファイル|gbak.exe"
                              << "gbakファイル (gbak.exe)" << false;
        // One entry without its pattern in the name turns hiding off for the whole filter, and so
        // the Excel entry does not get its pattern a second time.
        QTest::newRow("two entries, one without") << "Excel (*.xls)|*.xls|すべて|*.*"
                                                  << "Excel (*.xls);;すべて (*.*)" << false;
    }

    void filters()
    {
        QFETCH(QString, filter);
        QFETCH(QString, qt);
        QFETCH(bool, hidesPatterns);
        QCOMPARE(Interaction::qtFilter(filter), qt);
        QCOMPARE(Interaction::filterNamesItsPatterns(filter), hidesPatterns);
    }

    void restoreDialogShowsItsFilterOnce()
    {
        Interaction::FileRequest request;
        request.filter = QStringLiteral("バックアップファイル（*.GBK)|*.GBK");
        QFileDialog dialog(nullptr, QString(), QDir::tempPath(), Interaction::qtFilter(request.filter));
        // The child widgets looked up below exist only in Qt's own dialog, not in a native one.
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        QtInteraction::prepareFileDialog(dialog, request);
        auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        // QVERIFY leaves the test on failure, so the null pointer is not used below.
        QVERIFY(types != nullptr);
        QCOMPARE(types->count(), 1);
        QCOMPARE(types->itemText(0), QStringLiteral("バックアップファイル（*.GBK)"));
        // The pattern still filters.
        QCOMPARE(dialog.nameFilters().first(), QStringLiteral("バックアップファイル（*.GBK) (*.GBK)"));
    }

    void fileDialogColumnsFitTheirTexts()
    {
        Interaction::FileRequest request;
        request.filter = QStringLiteral("テキストファイル (*.txt)|*.txt");
        QFileDialog dialog(nullptr, QString(), QDir::tempPath(), Interaction::qtFilter(request.filter));
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setViewMode(QFileDialog::Detail);
        QtInteraction::prepareFileDialog(dialog, request);
        auto *tree = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(tree != nullptr);
        const QFontMetrics metrics(tree->font());
        // In the default 1024-based units this is about 976.5 KiB, a text with four digits and a
        // unit.
        const QString size = dialog.locale().formattedDataSize(999'900, 1);
        QVERIFY(tree->header()->sectionSize(1) > metrics.horizontalAdvance(size) + 8);
        // Month, day and hour all have two digits, so the short format comes out long.
        const QString date =
            dialog.locale().toString(QDateTime(QDate(2088, 12, 28), QTime(23, 58)), QLocale::ShortFormat);
        // Section 3 is the modification date in Qt's file system model, and section 1 above is the
        // size.
        QVERIFY(tree->header()->sectionSize(3) > metrics.horizontalAdvance(date) + 8);
    }

    void messageBoxIsWideEnoughForItsTitle()
    {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("クロックログ"),
                        QStringLiteral("打刻済みです。"));
        box.addButton(QMessageBox::Ok);
        // Taken before fitTitle, to show that fitting never makes this box narrower.
        const int before = box.sizeHint().width();
        QtInteraction::fitTitle(box);
        QFont bold = box.font();
        bold.setBold(true);
        const int title = QFontMetrics(bold).horizontalAdvance(box.windowTitle());
        QVERIFY(box.sizeHint().width() >= before);
        // The title is measured in bold, with three line heights to spare beside the text.
        QVERIFY(box.sizeHint().width() > title + 3 * QFontMetrics(bold).height());
    }

    void desktopApplications()
    {
        QTemporaryDir user;
        QTemporaryDir system;
        // Creates the applications folder first, since opening a file does not create its parents.
        // The file closes when the lambda returns, so its text is on disk before any lookup. A
        // failed QVERIFY here marks the test as failed but leaves only the lambda.
        const auto write = [](const QString &folder, const QString &name, const QByteArray &text) {
            QDir().mkpath(folder + QStringLiteral("/applications"));
            QFile file(folder + QStringLiteral("/applications/") + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        };
        // The second MimeType line belongs to an action group and must not count for the program
        // itself.
        write(system.path(), QStringLiteral("libreoffice-calc.desktop"),
              "[Desktop Entry]\nName=LibreOffice Calc\nName[ja]=LibreOffice Calc 表計算\n"
              "MimeType=application/vnd.oasis.opendocument.spreadsheet;application/vnd.ms-excel;\n"
              "[Desktop Action New]\nName=New\nMimeType=application/x-other;\n");
        write(system.path(), QStringLiteral("gnumeric.desktop"),
              "[Desktop Entry]\nName=Gnumeric\nMimeType=application/vnd.ms-excel;text/csv;\n");
        write(system.path(), QStringLiteral("hidden.desktop"),
              "[Desktop Entry]\nName=Hidden\nNoDisplay=true\nMimeType=application/vnd.ms-excel;\n");
        write(system.path(), QStringLiteral("viewer.desktop"),
              "[Desktop Entry]\nName=Viewer\nMimeType=image/png;\n");
        // The user's own entry of the same name hides the computer's.
        write(user.path(), QStringLiteral("gnumeric.desktop"),
              "[Desktop Entry]\nName=Gnumeric\nHidden=true\nMimeType=application/vnd.ms-excel;\n");
        const QString xls = QStringLiteral("application/vnd.ms-excel");
        // Gnumeric comes first although it was written second, so the order does not follow
        // creation. The NoDisplay entry and the image viewer are left out.
        QCOMPARE(DesktopApplications::forMimeType(xls, {system.path()}),
                 (QStringList{QStringLiteral("Gnumeric"), QStringLiteral("LibreOffice Calc 表計算")}));
        // Folders listed earlier take precedence: the user's gnumeric.desktop is found first, and
        // its Hidden=true removes the program instead of falling back to the system's entry.
        QCOMPARE(DesktopApplications::forMimeType(xls, {user.path(), system.path()}),
                 QStringList{QStringLiteral("LibreOffice Calc 表計算")});
        QCOMPARE(DesktopApplications::forMimeType(QStringLiteral("application/x-other"), {system.path()}),
                 QStringList());
    }
};

// Supplies main() with the application object that the widgets and font metrics above need.
QTEST_MAIN(tst_WindowFit)
#include "tst_windowfit.moc"
