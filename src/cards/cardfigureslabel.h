#pragma once

#include "workingtimereport.h"

#include <QLabel>

class CardSheet;
class MainServices;

// The card editor's line of the card's own statutory figures: 深夜 N, 時間外 O and 法定休日 H,
// as they follow from the card being edited, in the company's display mode. The week's
// other cards decide the weekly part of O, so the sheet's cards and what lies before them
// are read with the rules once, when the editor shows the card.
class CardFiguresLabel final : public QLabel
{
    Q_OBJECT

public:
    CardFiguresLabel(MainServices &services, CardSheet &sheet, QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(CardFiguresLabel)

    // Reads the rules and the context of the sheet's period.
    void load();
    // Shows the figures of the sheet's current card as the record set holds it now.
    void refresh();
    WorkingHours::CardHours hours() const { return m_hours; }

private:
    MainServices &m_services;
    CardSheet &m_sheet;
    WorkingTimeReport::SheetContext m_context;
    WorkingHours::CardHours m_hours;
    bool m_loaded = false;
};
