#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QToolButton;

// A row of flat tab buttons of one width, lit under the mouse, that never take the focus:
// the kana tabs of the employee list. Exactly one is selected; choosing another one reports
// its index.
class KanaTabControl final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int TabWidth = 25;

    explicit KanaTabControl(const QStringList &captions, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(KanaTabControl)

    int count() const { return int(m_buttons.size()); }
    int currentIndex() const { return m_current; }
    // Selects the tab; reports a change like a click does.
    void setCurrentIndex(int index);
    QToolButton *tabButton(int index) const;
    QString tabText(int index) const;

signals:
    void currentChanged(int index);

private:
    QList<QToolButton *> m_buttons;
    QButtonGroup *m_group = nullptr;
    int m_current = 0;
};
