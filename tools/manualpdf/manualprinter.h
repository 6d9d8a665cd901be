#pragma once

#include <QMarginsF>
#include <QPageSize>
#include <QString>

#include <memory>

class QPainter;
class QTextBlock;
class QTextDocument;

// Lays a Markdown manual out on A4 pages and writes it as a PDF: one chapter per page
// run, a running title at the top and the page number at the bottom of every page but
// the cover.
class ManualPrinter
{
public:
    struct Layout
    {
        QPageSize pageSize{QPageSize::A4};
        QMarginsF marginsMm{20.0, 22.0, 20.0, 20.0};
        int resolution = 300;
        qreal bodyPointSize = 10.0;
        // Widest a picture may be on paper, in points; wider screenshots are scaled down.
        qreal maxImageWidthPt = 420.0;
        // Tall windows are scaled down as well, so that a picture and its text share a page.
        qreal maxImageHeightPt = 400.0;
    };

    ManualPrinter();
    explicit ManualPrinter(const Layout &layout);
    ~ManualPrinter();
    ManualPrinter(const ManualPrinter &) = delete;
    ManualPrinter &operator=(const ManualPrinter &) = delete;

    // Reads the Markdown; pictures are looked up relative to the file's folder. Returns
    // false with a reason in error() when the file cannot be read or a picture is missing.
    bool load(const QString &markdownFile);

    // The running title is the text of the first level-one heading.
    QString title() const { return m_title; }

    bool print(const QString &pdfFile);
    int pageCount() const { return m_pageCount; }
    QString error() const { return m_error; }

private:
    void applyStyles();
    void styleHeadings();
    void styleCodeBlocks();
    void styleInlineCode(const QTextBlock &block);
    void styleNotes();
    void styleTables();
    bool fitImages();
    void keepHeadingsWithText(qreal pageHeight);
    // Puts each chapter's page number at the right of its line in the contents list (the
    // list under the heading 目次).
    void numberContents(qreal pageWidth, qreal pageHeight);
    void drawPageFurniture(QPainter &painter, int page, const QRectF &paper, qreal pointToDevice) const;

    Layout m_layout;
    std::unique_ptr<QTextDocument> m_document;
    QString m_title;
    QString m_error;
    int m_pageCount = 0;
};
