#pragma once

#include "cardterminal.h"
#include "pcsccardwatcher.h"

#include <QDate>
#include <QDialog>

class MainServices;
class QLabel;
class QTimer;

// The punch terminal (打刻端末): a full-screen window for the shared PC by the door. It shows
// the date and a large clock on the punch clock, and punches whoever touches the reader with
// an IC card (CardTerminal), showing the name, 出勤 or 退勤 and the stored time for a few
// seconds. Before a clock-out the keys 1, 2 and 0 choose the company's first or second break
// or none for the next touch; otherwise the first break is taken. Punching needs no password;
// leaving the mode (Esc) asks for the administrator password.
class TF_dakoku final : public QDialog
{
    Q_OBJECT

public:
    // Without watchReader the window waits for no reader: touches and states come only
    // through the slots below (tests).
    explicit TF_dakoku(MainServices &services, QWidget *parent = nullptr, bool watchReader = true);
    ~TF_dakoku() override;

    // Runs the terminal over the main window until the administrator leaves it.
    static void A_TERMINALExecute(MainServices &services);

    QLabel *L_DATE = nullptr;
    QLabel *L_CLOCK = nullptr;
    QLabel *L_MESSAGE = nullptr;
    QLabel *L_DETAIL = nullptr;
    QLabel *L_BREAK = nullptr;
    QLabel *L_READER = nullptr;

    // How long a punch's answer stays on the screen, and a break chosen by key waits for its
    // card.
    static constexpr int AnswerMilliseconds = 5000;
    static constexpr int BreakChoiceMilliseconds = 10000;

    // A card touched on the reader (the watcher's signal; tests call it directly).
    void cardTouched(const QString &cardId);
    void readerStateChanged(PcscCardWatcher::ReaderState state, const QString &reader = {});
    // The break the next clock-out takes: 0 none, 1 and 2 the company's lengths.
    int breakChoice() const { return m_breakChoice; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

public:
    // Esc and the close box: only the administrator leaves the terminal.
    void reject() override;

private:
    void tick();
    void showIdle();
    void showAnswer(const CardTerminal::Touch &touch);
    void chooseBreak(int choice);
    void showBreakChoice();
    void fitFonts();

    MainServices &m_services;
    CardTerminal m_terminal;
    PcscCardWatcher m_watcher;
    QTimer *m_clock = nullptr;
    QTimer *m_answer = nullptr;
    QTimer *m_breakReset = nullptr;
    int m_breakChoice = 1;
    PcscCardWatcher::ReaderState m_shownState = PcscCardWatcher::ReaderState::Starting;
    bool m_leaving = false;
};
