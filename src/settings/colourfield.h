#pragma once

#include <QColor>
#include <QFrame>

// A small framed panel filled with one colour, which the user clicks to choose another.
// The colour is kept as the settings store keeps colours (0x00BBGGRR), so that what the
// field shows is exactly what is written back.
class ColourField final : public QFrame
{
    Q_OBJECT

public:
    static constexpr int DefaultWidth = 37;
    static constexpr int DefaultHeight = 21;

    explicit ColourField(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(ColourField)

    int bgr() const { return m_bgr; }
    void setBgr(int bgr);
    QColor colour() const;

    QSize sizeHint() const override { return {DefaultWidth, DefaultHeight}; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_bgr = 0;
    bool m_pressed = false;
};
