#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

struct SettingsCopies;

// A caption cell: the small gradient panel holding a field's caption to its left. Cells
// are numbered 1 and up in their window; number 0 is the header band along the window's
// top edge, which keeps its own colours.
class CaptionCell final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int DefaultWidth = 89;

    explicit CaptionCell(int number, const QString &text = {}, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(CaptionCell)

    int number() const { return m_number; }
    QString text() const { return m_text; }
    void setText(const QString &text);
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return m_alignment; }

    // Gradient from the top colour to the bottom colour, a 1-pixel border on the left,
    // right and bottom sides, and the text colour.
    void setColours(const QColor &from, const QColor &to, const QColor &border, const QColor &text);
    QColor fromColour() const { return m_from; }
    QColor toColour() const { return m_to; }
    QColor borderColour() const { return m_border; }
    QColor textColour() const { return m_textColour; }

    // Gives every caption cell of the window numbered 1 and up the title colours of the
    // settings and the panel border colour.
    static void recolourAll(QWidget &window, const SettingsCopies &settings, const QColor &panelBorder);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_number;
    QString m_text;
    Qt::Alignment m_alignment = Qt::AlignCenter;
    QColor m_from;
    QColor m_to;
    QColor m_border;
    QColor m_textColour;
};
