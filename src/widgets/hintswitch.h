#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// Switches a window's hints on and off as one, the way the ShowHint setting asks: while
// off, tool tips and status-bar tips of the window's controls (and of the extra widgets
// it names, such as its merged menus) are not shown. The hint texts themselves stay.
class HintSwitch final : public QObject
{
    Q_OBJECT

public:
    explicit HintSwitch(QWidget &window);
    ~HintSwitch() override;
    Q_DISABLE_COPY_MOVE(HintSwitch)

    void setShowHints(bool show);
    // Hints shown when the flag is exactly "True".
    void follow(const QString &showHintFlag);
    bool showHints() const { return m_show; }
    // A widget outside the window whose hints belong to it (a menu merged elsewhere).
    void addWidget(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool belongs(const QWidget *widget) const;

    QPointer<QWidget> m_window;
    QList<QPointer<QWidget>> m_extra;
    bool m_show = true;
};
