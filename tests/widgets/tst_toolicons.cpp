#include "toolicons.h"

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QtTest>

#include <functional>

namespace {

struct NamedIcon
{
    const char *name;
    std::function<QIcon()> make;
};

const QList<NamedIcon> &allIcons()
{
    static const QList<NamedIcon> icons = {
        {"clockIn", ToolIcons::clockIn},
        {"clockOut", ToolIcons::clockOut},
        {"newRecord", ToolIcons::newRecord},
        {"edit", ToolIcons::edit},
        {"remove", ToolIcons::remove},
        {"close", ToolIcons::close},
        {"ok", ToolIcons::ok},
        {"cancel", ToolIcons::cancel},
        {"application", ToolIcons::application},
    };
    return icons;
}

QImage render(const QIcon &icon, int size)
{
    return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
}

int paintedPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                ++count;
    return count;
}

} // namespace

class tst_ToolIcons : public QObject
{
    Q_OBJECT

private slots:
    void svgPluginPresent()
    {
        // Without Qt's SVG image plugin every icon below would come out empty.
        QVERIFY(QImageReader::supportedImageFormats().contains("svg"));
    }

    void everyImageDrawsAt24Pixels_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < allIcons().size(); ++i)
            QTest::newRow(allIcons().at(i).name) << i;
    }

    void everyImageDrawsAt24Pixels()
    {
        QFETCH(int, index);
        const QIcon icon = allIcons().at(index).make();
        QVERIFY(!icon.isNull());
        const QImage image = render(icon, ToolIcons::Size);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), QSize(ToolIcons::Size, ToolIcons::Size));
        // A drawing, not a blank or a speck: at least a fifth of the square is painted.
        const int painted = paintedPixels(image);
        QVERIFY2(painted >= ToolIcons::Size * ToolIcons::Size / 5, qPrintable(QString::number(painted)));
    }

    void imagesAreDistinct()
    {
        // Each command has a picture of its own; a copied file or a wrong name would repeat one.
        QList<QImage> images;
        for (const NamedIcon &icon : allIcons())
            images << render(icon.make(), ToolIcons::Size);
        for (int i = 0; i < images.size(); ++i)
            for (int j = i + 1; j < images.size(); ++j)
                QVERIFY2(images.at(i) != images.at(j), qPrintable(QStringLiteral("%1 = %2").arg(
                                                           allIcons().at(i).name, allIcons().at(j).name)));
    }

    void applicationIconScalesUp()
    {
        // The window frame and task bar ask for large sizes; a drawing scales without blur.
        const QImage image = render(ToolIcons::application(), 256);
        QCOMPARE(image.size(), QSize(256, 256));
        QVERIFY(paintedPixels(image) > 256 * 256 / 2);
    }
};

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    tst_ToolIcons test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_toolicons.moc"
