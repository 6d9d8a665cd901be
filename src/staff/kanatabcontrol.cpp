/*
 * Builds a row of checkable buttons in an exclusive group, where each button's id is its tab
 * index. Clicks and setCurrentIndex() both keep m_current in step with the checked button and emit
 * currentChanged() only when the index really changes.
 */
#include "kanatabcontrol.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

KanaTabControl::KanaTabControl(const QStringList &captions, QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    for (int i = 0; i < captions.size(); ++i) {
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("TC_KANA_%1").arg(i));
        button->setText(captions.at(i));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedWidth(TabWidth);
        // Matches the initial m_current of 0; no signal tells the owner about this first
        // selection.
        button->setChecked(i == 0);
        m_group->addButton(button, i);
        layout->addWidget(button);
        m_buttons << button;
    }
    layout->addStretch(1);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int index) {
        // The group also reports a click on the button that is already checked.
        if (index == m_current)
            return;
        m_current = index;
        emit currentChanged(index);
    });
}

void KanaTabControl::setCurrentIndex(int index)
{
    if (index < 0 || index >= m_buttons.size() || index == m_current)
        return;
    // setChecked() does not raise idClicked, so the index and the signal are handled here.
    m_buttons.at(index)->setChecked(true);
    m_current = index;
    emit currentChanged(index);
}

QToolButton *KanaTabControl::tabButton(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

QString KanaTabControl::tabText(int index) const
{
    const QToolButton *button = tabButton(index);
    return button != nullptr ? button->text() : QString();
}
