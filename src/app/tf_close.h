#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The small borderless progress window shown while a long operation runs (schema upgrade,
// backup, restore). It is not modal: the caller keeps processing events while it is shown.
class TF_close final : public QWidget
{
    Q_OBJECT

public:
    explicit TF_close(QWidget *owner = nullptr);
    ~TF_close() override;
    Q_DISABLE_COPY_MOVE(TF_close)

    // Shows the window centred on its owner and paints it at once.
    void showProgress(const QString &caption);
    // Shows the cancel button; cancelled() is true once it was pressed.
    void offerCancel();
    bool cancelled() const { return m_cancelled; }

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *CancelButton = nullptr;

    static constexpr int kWidth = 276;
    static constexpr int kHeight = 136;
    static constexpr int kBandHeight = 63;
    static constexpr int kStripHeight = 5;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_owner;
    bool m_cancelled = false;
};

// The progress window while it is shown; set and cleared by the window itself.
extern TF_close *F_close;
