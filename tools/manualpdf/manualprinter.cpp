#include "manualprinter.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <functional>

namespace {

// IPA's proportional Gothic reads best in running text; the fixed one keeps command lines
// and file listings aligned. Both come with fonts-ipafont-gothic.
const QStringList kBodyFamilies = {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")};
const QStringList kFixedFamilies = {QStringLiteral("IPAGothic"), QStringLiteral("IPAPGothic")};

const QColor kHeadingColour(0x1F, 0x3A, 0x68);
const QColor kSectionBand(0xE6, 0xEC, 0xF5);
const QColor kCodeBackground(0xF3, 0xF3, 0xF3);
const QColor kNoteBackground(0xFF, 0xF6, 0xDC);
const QColor kTableHeader(0xDD, 0xE5, 0xF2);
const QColor kTableBorder(0x80, 0x80, 0x80);
const QColor kFurniture(0x55, 0x55, 0x55);

QFont bodyFont(qreal pointSize)
{
    QFont font;
    font.setFamilies(kBodyFamilies);
    font.setPointSizeF(pointSize);
    return font;
}

bool isCodeBlock(const QTextBlock &block)
{
    const QTextBlockFormat format = block.blockFormat();
    return format.hasProperty(QTextFormat::BlockCodeFence) || format.nonBreakableLines();
}

// Gives every character of the block the same font settings, dropping the size steps the
// Markdown reader puts on headings: the sizes here are absolute, in points.
void setBlockCharacters(const QTextBlock &block, const std::function<void(QTextCharFormat &)> &change)
{
    // Collected first: changing a format can merge fragments under a running iterator.
    QList<QTextFragment> fragments;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().isValid() && !it.fragment().charFormat().isImageFormat())
            fragments << it.fragment();
    }
    QTextCursor cursor(block);
    for (const QTextFragment &fragment : std::as_const(fragments)) {
        QTextCharFormat format = fragment.charFormat();
        format.clearProperty(QTextFormat::FontSizeAdjustment);
        change(format);
        cursor.setPosition(fragment.position());
        cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }
}

// A paragraph set wholly in italics right below a picture is its caption, centred under it.
void centreCaption(const QTextBlock &block)
{
    if (!block.isValid() || block.text().trimmed().isEmpty())
        return;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.charFormat().fontItalic() && !fragment.text().trimmed().isEmpty())
            return;
    }
    QTextBlockFormat format = block.blockFormat();
    format.setAlignment(Qt::AlignHCenter);
    format.setBottomMargin(10);
    QTextCursor(block).setBlockFormat(format);
}

} // namespace

ManualPrinter::ManualPrinter() : ManualPrinter(Layout{}) {}

ManualPrinter::ManualPrinter(const Layout &layout) : m_layout(layout), m_document(new QTextDocument) {}

ManualPrinter::~ManualPrinter() = default;

bool ManualPrinter::load(const QString &markdownFile)
{
    QFile file(markdownFile);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = markdownFile + QStringLiteral(": ") + file.errorString();
        return false;
    }
    const QString markdown = QString::fromUtf8(file.readAll());

    // Without a Japanese face every heading would print as empty boxes: better no PDF. Asked
    // by name rather than looked up in families(): that list holds fontconfig's names in the
    // desktop's language ("IPA Pゴシック" under a Japanese locale), while hasFamily() also
    // knows a font by its English name.
    const auto installed = [](const QString &family) { return QFontDatabase::hasFamily(family); };
    if (std::none_of(kBodyFamilies.cbegin(), kBodyFamilies.cend(), installed)) {
        m_error = QStringLiteral("no IPA Gothic font found (install fonts-ipafont-gothic)");
        return false;
    }

    const QString folder = QFileInfo(markdownFile).absolutePath();
    m_document->setDefaultFont(bodyFont(m_layout.bodyPointSize));
    m_document->setBaseUrl(QUrl::fromLocalFile(folder + QLatin1Char('/')));
    m_document->setDocumentMargin(0);
    m_document->setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);

    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 1) {
            m_title = block.text().trimmed();
            break;
        }
    }
    if (!fitImages())
        return false;
    applyStyles();
    return true;
}

bool ManualPrinter::fitImages()
{
    const QDir folder(m_document->baseUrl().toLocalFile());
    // Pixels of a 96 dpi screen: the unit the document's picture sizes are given in.
    const qreal maxWidth = m_layout.maxImageWidthPt * 96.0 / 72.0;
    const qreal maxHeight = m_layout.maxImageHeightPt * 96.0 / 72.0;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        bool onlyImages = true;
        QList<QTextFragment> pictures;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat())
                pictures << fragment;
            else if (!fragment.text().trimmed().isEmpty())
                onlyImages = false;
        }
        for (const QTextFragment &fragment : std::as_const(pictures)) {
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QString path = folder.filePath(format.name());
            const QImage image(path);
            if (image.isNull()) {
                m_error = QStringLiteral("picture not found or unreadable: ") + path;
                return false;
            }
            m_document->addResource(QTextDocument::ImageResource, QUrl(format.name()), image);
            const qreal scale = qMin(1.0, qMin(maxWidth / image.width(), maxHeight / image.height()));
            format.setWidth(image.width() * scale);
            format.setHeight(image.height() * scale);
            QTextCursor cursor(m_document.get());
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
        if (!pictures.isEmpty() && onlyImages) {
            QTextBlockFormat format = block.blockFormat();
            format.setAlignment(Qt::AlignHCenter);
            format.setTopMargin(6);
            format.setBottomMargin(2);
            QTextCursor(block).setBlockFormat(format);
            centreCaption(block.next());
        }
    }
    return true;
}

void ManualPrinter::applyStyles()
{
    styleHeadings();
    styleCodeBlocks();
    styleNotes();
    styleTables();
}

void ManualPrinter::styleNotes()
{
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().intProperty(QTextFormat::BlockQuoteLevel) <= 0)
            continue;
        QTextBlockFormat format = block.blockFormat();
        format.setBackground(kNoteBackground);
        format.setTopMargin(6);
        format.setBottomMargin(6);
        QTextCursor(block).setBlockFormat(format);
    }
}

void ManualPrinter::styleHeadings()
{
    bool coverSeen = false;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level == 0)
            continue;
        QTextBlockFormat format = block.blockFormat();
        qreal size = m_layout.bodyPointSize;
        QColor background;
        switch (level) {
        case 1:
            if (!coverSeen) {
                // The manual's own title: the cover page.
                coverSeen = true;
                size = 26;
                format.setAlignment(Qt::AlignHCenter);
                format.setTopMargin(180);
                format.setBottomMargin(24);
            } else {
                size = 18;
                format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                format.setTopMargin(0);
                format.setBottomMargin(14);
            }
            break;
        case 2:
            size = 13.5;
            background = kSectionBand;
            format.setTopMargin(16);
            format.setBottomMargin(8);
            break;
        default:
            size = 11.5;
            format.setTopMargin(12);
            format.setBottomMargin(4);
            break;
        }
        if (background.isValid())
            format.setBackground(background);
        QTextCursor(block).setBlockFormat(format);
        setBlockCharacters(block, [size](QTextCharFormat &chars) {
            chars.setFontFamilies(kBodyFamilies);
            chars.setFontPointSize(size);
            chars.setFontWeight(QFont::Bold);
            chars.setForeground(kHeadingColour);
        });
    }
}

void ManualPrinter::styleCodeBlocks()
{
    const qreal size = m_layout.bodyPointSize - 1;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        if (!isCodeBlock(block)) {
            styleInlineCode(block);
            continue;
        }
        QTextBlockFormat format = block.blockFormat();
        format.setBackground(kCodeBackground);
        format.setLeftMargin(12);
        format.setRightMargin(12);
        QTextCursor(block).setBlockFormat(format);
        setBlockCharacters(block, [size](QTextCharFormat &chars) {
            chars.setFontFamilies(kFixedFamilies);
            chars.setFontPointSize(size);
            chars.setFontFixedPitch(true);
        });
    }
}

// The Markdown reader gives `code` spans the system's fixed font, which fontconfig picks by the
// locale of whoever builds (a Latin-only face in English, IPA Gothic in Japanese): named here,
// the manual prints the same everywhere.
void ManualPrinter::styleInlineCode(const QTextBlock &block)
{
    QList<QTextFragment> spans;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.isValid() && fragment.charFormat().fontFixedPitch() &&
            !fragment.charFormat().isImageFormat())
            spans << fragment;
    }
    QTextCursor cursor(block);
    for (const QTextFragment &fragment : std::as_const(spans)) {
        QTextCharFormat format;
        format.setFontFamilies(kFixedFamilies);
        cursor.setPosition(fragment.position());
        cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(format);
    }
}

void ManualPrinter::styleTables()
{
    const QList<QTextFrame *> frames = m_document->rootFrame()->childFrames();
    for (QTextFrame *frame : frames) {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (table == nullptr)
            continue;
        QTextTableFormat format = table->format();
        format.setBorder(1);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderBrush(kTableBorder);
        format.setBorderCollapse(true);
        format.setCellSpacing(0);
        format.setCellPadding(4);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        format.setTopMargin(4);
        format.setBottomMargin(8);
        format.setHeaderRowCount(1);
        table->setFormat(format);
        for (int column = 0; column < table->columns(); ++column) {
            QTextTableCell cell = table->cellAt(0, column);
            QTextCharFormat cellFormat = cell.format();
            cellFormat.setBackground(kTableHeader);
            cell.setFormat(cellFormat);
        }
    }
}

void ManualPrinter::keepHeadingsWithText(qreal pageHeight)
{
    QAbstractTextDocumentLayout *layout = m_document->documentLayout();
    // Where the block's first line is: a line that does not fit is pushed to the next page
    // inside its block, which itself still starts on the page before.
    const auto pageOf = [&](const QTextBlock &block) {
        qreal top = layout->blockBoundingRect(block).top();
        if (block.layout() != nullptr && block.layout()->lineCount() > 0)
            top += block.layout()->lineAt(0).y();
        // A line pushed to a page's top can land a rounding error above it.
        return int((top + 1) / pageHeight);
    };
    // Each move shifts everything after it, so the walk starts again after every move;
    // a heading moves at most once, which bounds the walk.
    bool moved = true;
    while (moved) {
        moved = false;
        // The layout is lazy: the page count makes it lay the whole document out first.
        m_document->pageCount();
        for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
            QTextBlockFormat format = block.blockFormat();
            if (format.headingLevel() < 2 || format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                continue;
            const QTextBlock next = block.next();
            if (!next.isValid() || pageOf(next) <= pageOf(block))
                continue;
            // The text below the heading went on to the next page: the heading follows it.
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(block).setBlockFormat(format);
            moved = true;
            break;
        }
    }
}

void ManualPrinter::numberContents(qreal pageWidth, qreal pageHeight)
{
    m_document->pageCount();
    QAbstractTextDocumentLayout *layout = m_document->documentLayout();
    QList<QTextBlock> chapters;
    QList<QTextBlock> entries;
    bool titleSeen = false;
    bool inContents = false;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level == 1) {
            if (titleSeen)
                chapters << block;
            titleSeen = true;
            inContents = false;
        } else if (level == 2) {
            inContents = block.text().trimmed() == QStringLiteral("目次");
        } else if (inContents && block.textList() != nullptr) {
            entries << block;
        }
    }
    // A contents list that does not name every chapter in order is left as it is written.
    if (entries.isEmpty() || entries.size() != chapters.size())
        return;
    QList<int> pages;
    for (const QTextBlock &chapter : std::as_const(chapters))
        pages << int((layout->blockBoundingRect(chapter).top() + 1) / pageHeight) + 1;
    // The numbers only lengthen lines of the cover page, so no chapter moves by them.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QTextBlock &entry = entries.at(i);
        QTextBlockFormat format = entry.blockFormat();
        // Tab stops count in the document's own units (96 dpi) from where the list's text
        // starts, past its indent and number.
        const qreal scale = m_layout.resolution / 96.0;
        const qreal listIndent = entry.textList()->format().indent() * m_document->indentWidth();
        const qreal right = (pageWidth - layout->blockBoundingRect(entry).left()) / scale - listIndent;
        format.setTabPositions({QTextOption::Tab(right, QTextOption::RightTab)});
        QTextCursor cursor(entry);
        cursor.setBlockFormat(format);
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.insertText(QStringLiteral("\t") + QString::number(pages.at(i)));
    }
}

void ManualPrinter::drawPageFurniture(QPainter &painter, int page, const QRectF &paper,
                                      qreal pointToDevice) const
{
    const qreal mm = pointToDevice * 72.0 / 25.4;
    const QMarginsF &margins = m_layout.marginsMm;
    painter.save();
    painter.setPen(QPen(kFurniture, 0.5 * pointToDevice));
    QFont font = bodyFont(8);
    painter.setFont(font);

    const qreal left = margins.left() * mm;
    const qreal right = paper.width() - margins.right() * mm;
    const qreal headerBase = margins.top() * mm - 6 * mm;
    const QRectF headerBox(left, headerBase - 6 * mm, right - left, 6 * mm);
    painter.drawText(headerBox, Qt::AlignLeft | Qt::AlignBottom, m_title);
    painter.drawLine(QPointF(left, headerBase + 1 * mm), QPointF(right, headerBase + 1 * mm));

    const qreal footerTop = paper.height() - margins.bottom() * mm + 6 * mm;
    const QRectF footerBox(left, footerTop, right - left, 6 * mm);
    painter.drawText(footerBox, Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("- %1 -").arg(page));
    painter.restore();
}

bool ManualPrinter::print(const QString &pdfFile)
{
    // Written aside and moved into place at the end: a failed run never leaves a PDF that
    // looks finished to the build.
    QSaveFile output(pdfFile);
    if (!output.open(QIODevice::WriteOnly)) {
        m_error = pdfFile + QStringLiteral(": ") + output.errorString();
        return false;
    }
    {
        QPdfWriter writer(&output);
        writer.setPageSize(m_layout.pageSize);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        writer.setResolution(m_layout.resolution);
        writer.setTitle(m_title);
        writer.setCreator(QStringLiteral("ClockLog manualpdf"));

        // Laid out for the writer itself, so that point sizes and pictures keep their size.
        m_document->documentLayout()->setPaintDevice(&writer);
        const qreal pointToDevice = m_layout.resolution / 72.0;
        const qreal mm = pointToDevice * 72.0 / 25.4;
        const QRectF paper(0, 0, writer.width(), writer.height());
        const QMarginsF &margins = m_layout.marginsMm;
        const QRectF body = paper.adjusted(margins.left() * mm, margins.top() * mm, -margins.right() * mm,
                                           -margins.bottom() * mm);
        m_document->setPageSize(body.size());
        keepHeadingsWithText(body.height());
        numberContents(body.width(), body.height());

        QPainter painter;
        if (!painter.begin(&writer)) {
            m_error = QStringLiteral("cannot paint on the PDF writer");
            return false;
        }
        m_pageCount = m_document->pageCount();
        for (int page = 0; page < m_pageCount; ++page) {
            if (page > 0)
                writer.newPage();
            painter.save();
            painter.translate(body.left(), body.top() - page * body.height());
            const QRectF visible(0, page * body.height(), body.width(), body.height());
            // A picture pushed to the next page's top can start a rounding error above it;
            // the page stops short of that, or the picture's top edge shows here as a line.
            // drawContents() replaces the painter's clip with this rectangle.
            m_document->drawContents(&painter, visible.adjusted(0, 0, 0, -3));
            painter.restore();
            if (page > 0)
                drawPageFurniture(painter, page + 1, paper, pointToDevice);
        }
        painter.end();
    }
    if (!output.commit()) {
        m_error = pdfFile + QStringLiteral(": ") + output.errorString();
        return false;
    }
    return true;
}
