/*
 * Checks a caption cell's design colours, its painting and its recolouring from the settings.
 * Painting is judged by single pixels of a grabbed image, so the expected positions follow from
 * the cell size of 89 by 24. The recolouring test places three cells in one window to show which
 * of them a common call changes.
 */
#include "captioncell.h"
#include "colours.h"
#include "settingsstore.h"

#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QtTest>

class tst_CaptionCell : public QObject
{
    Q_OBJECT

private slots:
    void designColours()
    {
        CaptionCell cell(1, QStringLiteral("会社名"));
        QCOMPARE(cell.width(), 89);
        QCOMPARE(cell.fromColour(), QColor(Qt::white));
        QCOMPARE(cell.toColour(), QColor(0xC0, 0xC0, 0xC0));
    }

    void paintsGradientBorderAndText()
    {
        CaptionCell cell(1, QStringLiteral("■■■"));
        cell.resize(89, 24);
        cell.setColours(QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 255, 0), QColor(255, 255, 0));
        // grab() renders the widget without showing it, so no window has to be exposed first.
        const QImage image = cell.grab().toImage();
        QCOMPARE(image.width(), 89);
        // Gradient from the top row to the last row above the bottom border.
        QCOMPARE(image.pixelColor(5, 0), QColor(255, 0, 0));
        // Of the rows 0 to 23 the last is the border, so the gradient ends at 22 and row 11 lies
        // halfway, where both red and blue must be present.
        QCOMPARE(image.pixelColor(5, 22), QColor(0, 0, 255));
        const QColor middle = image.pixelColor(5, 11);
        QVERIFY(middle.red() > 0 && middle.blue() > 0);
        // Border on the left, right and bottom; none on top.
        QCOMPARE(image.pixelColor(0, 11), QColor(0, 255, 0));
        QCOMPARE(image.pixelColor(88, 11), QColor(0, 255, 0));
        QCOMPARE(image.pixelColor(44, 23), QColor(0, 255, 0));
        QCOMPARE(image.pixelColor(44, 0).green(), 0);
        // The text in its colour, centred.
        bool yellow = false;
        // Column 44 is the middle of 89, so the middle one of the three blocks crosses it if the
        // text is centred. The limits leave room for smoothed edges.
        for (int y = 1; y < 23 && !yellow; ++y) {
            const QColor c = image.pixelColor(44, y);
            yellow = c.red() > 200 && c.green() > 200 && c.blue() < 100;
        }
        QVERIFY(yellow);
    }

    void recolouringFromTheSettings()
    {
        QTemporaryDir dir;
        // The folder is new and holds no such file, so the copies start from the defaults.
        SettingsCopies copies = SettingsStore(dir.filePath(QStringLiteral("CLOCKLOG.conf"))).readCopies();
        // The copies hold colours as BGR numbers, hence the conversion.
        copies.TitleFromColor = Colours::toBgr(QColor(10, 20, 30));
        copies.TitleColor = Colours::toBgr(QColor(40, 50, 60));
        copies.TitleFontColor = Colours::toBgr(QColor(70, 80, 90));
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        // The first argument decides here: the cell with 0 is passed over, those with 1 and 7 are
        // recoloured.
        auto *header = new CaptionCell(0, QStringLiteral("会社情報"), &window);
        auto *first = new CaptionCell(1, QStringLiteral("会社名"), &window);
        auto *second = new CaptionCell(7, QStringLiteral("電話"), &window);
        layout->addWidget(header);
        layout->addWidget(first);
        layout->addWidget(second);
        const QColor border(0xA0, 0xA0, 0xA4);
        CaptionCell::recolourAll(window, copies, border);
        for (CaptionCell *cell : {first, second}) {
            QCOMPARE(cell->fromColour(), QColor(10, 20, 30));
            QCOMPARE(cell->toColour(), QColor(40, 50, 60));
            QCOMPARE(cell->textColour(), QColor(70, 80, 90));
            QCOMPARE(cell->borderColour(), border);
        }
        // The header band keeps its design.
        QCOMPARE(header->fromColour(), QColor(Qt::white));
        QCOMPARE(header->borderColour(), QColor(0xB4, 0xB4, 0xB4));
    }
};

QTEST_MAIN(tst_CaptionCell)
#include "tst_captioncell.moc"
