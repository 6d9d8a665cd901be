#pragma once

#include "fixeddialog.h"
#include "pcsccardwatcher.h"

class MainServices;
class QLabel;
class QListWidget;
class QPushButton;

// The IC cards of one employee (カード登録), opened from the employee editor: the list of the
// employee's cards, registering a card by touching it on the reader, and removing one. A card
// that belongs to another employee is refused with that employee's code. The editor asks the
// administrator password before it opens.
class TF_syain_card final : public FixedDialog
{
    Q_OBJECT

public:
    TF_syain_card(MainServices &services, int syainId, const QString &employeeText,
                  QWidget *parent = nullptr);
    ~TF_syain_card() override;

    QListWidget *LB_CARDS = nullptr;
    QLabel *L_STATE = nullptr;
    QPushButton *BB_TOUROKU = nullptr;
    QPushButton *BB_DELETE = nullptr;
    QPushButton *BB_CLOSE = nullptr;

    // Waiting for a card to register (after BB_TOUROKU, until a card is touched).
    bool isWaiting() const { return m_waiting; }
    // A card touched on the reader while waiting (the watcher's signal; tests call it).
    void cardTouched(const QString &cardId);
    void A_TOUROKUExecute();
    void A_DELETEExecute();

private:
    void reload();

    int m_syainId;
    PcscCardWatcher m_watcher;
    bool m_waiting = false;
};
