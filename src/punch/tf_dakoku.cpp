/*
 * Runs the punch screen from timers, the card watcher's signals and the number keys. A touch is
 * handed to the terminal object with the punch time and the current break choice, and its outcome
 * stays on the screen until the answer timer brings back the idle text. That idle text is worked
 * out from the last reader state each time, so a state change during an answer shows up
 * afterwards. A break choice other than the first ends with the next touch or when its timer runs
 * out. Leaving goes through reject(), which keeps the window open until the password check allows
 * it.
 */
#include "tf_dakoku.h"

#include "cardrules.h"
#include "clocklogerror.h"
#include "datamodules.h"
#include "interaction.h"
#include "japanesefont.h"
#include "mainservices.h"
#include "tdm_db_lookup.h"
#include "tdm_db_m.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kTouch = QStringLiteral("ICカードをタッチしてください");
const QString kLeave = QStringLiteral("終了するには Esc を押してください（管理者パスワード）");

QString colourStyle(const QColor &colour)
{
    return QStringLiteral("color: %1;").arg(colour.name());
}

// A break length that is not set is shown as a dash; the key for it can still be pressed.
QString breakCaption(const std::optional<double> &hours, int mode)
{
    return hours ? CardRules::shownDuration(*hours, mode) : QStringLiteral("－");
}

} // namespace

TF_dakoku::TF_dakoku(MainServices &services, QWidget *parent, bool watchReader)
    : QDialog(parent), m_services(services), m_terminal(services.data().DM_db_m, services.data().DM_db_lookup)
{
    setObjectName(QStringLiteral("F_dakoku"));
    setWindowTitle(QStringLiteral("打刻端末"));
    // These are defaults for the whole window; the style a label is given later by colourStyle()
    // overrides the white.
    setStyleSheet(QStringLiteral("QDialog { background: #10233f; } QLabel { color: white; }"));

    auto label = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        return l;
    };
    L_DATE = label("L_DATE");
    L_CLOCK = label("L_CLOCK");
    L_MESSAGE = label("L_MESSAGE");
    L_DETAIL = label("L_DETAIL");
    L_BREAK = label("L_BREAK");
    L_READER = label("L_READER");
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(L_DATE);
    layout->addWidget(L_CLOCK);
    layout->addStretch(1);
    layout->addWidget(L_MESSAGE);
    layout->addWidget(L_DETAIL);
    layout->addStretch(1);
    layout->addWidget(L_BREAK);
    layout->addWidget(L_READER);

    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &TF_dakoku::tick);
    // Single-shot, unlike the clock: starting it again while it runs begins the full time anew,
    // which showAnswer() relies on.
    m_answer = new QTimer(this);
    m_answer->setSingleShot(true);
    m_answer->setInterval(AnswerMilliseconds);
    connect(m_answer, &QTimer::timeout, this, &TF_dakoku::showIdle);
    m_breakReset = new QTimer(this);
    m_breakReset->setSingleShot(true);
    m_breakReset->setInterval(BreakChoiceMilliseconds);
    connect(m_breakReset, &QTimer::timeout, this, [this] { chooseBreak(1); });

    connect(&m_watcher, &PcscCardWatcher::cardTouched, this, [this](const QString &id) { cardTouched(id); });
    connect(&m_watcher, &PcscCardWatcher::stateChanged, this,
            [this](PcscCardWatcher::ReaderState state, const QString &reader) {
                readerStateChanged(state, reader);
            });
    connect(&m_watcher, &PcscCardWatcher::cardUnreadable, this, [this] {
        CardTerminal::Touch touch;
        touch.message = QStringLiteral("カードを読み取れませんでした。もう一度タッチしてください。");
        showAnswer(touch);
    });

    // Comes after the labels and timers are made, since it writes L_READER and asks m_answer
    // whether it is running. It also comes before the watcher starts, so that Starting cannot
    // overwrite a state the watcher reports.
    readerStateChanged(PcscCardWatcher::ReaderState::Starting);
    showIdle();
    showBreakChoice();
    tick();
    m_clock->start();
    if (watchReader)
        m_watcher.start();
    fitFonts();
}

TF_dakoku::~TF_dakoku()
{
    // The destructor's body runs while the members and the labels still exist, so the watcher is
    // stopped before anything its handlers use is destroyed.
    m_watcher.stop();
}

void TF_dakoku::A_TERMINALExecute(MainServices &services)
{
    // Lives on the stack for the length of exec(), so the watcher and the timers end with the
    // terminal mode.
    TF_dakoku terminal(services, services.mainWidget());
    terminal.setWindowState(Qt::WindowFullScreen);
    services.interaction().exec(terminal);
}

void TF_dakoku::tick()
{
    QDateTime now;
    try {
        now = m_services.data().DM_db_m.GET_SERVER_TIME();
    } catch (const ClockLogError &) {
        // The server is away: the clock goes on by the PC's, as the card sheet's does.
        now = QDateTime::currentDateTime();
    }
    // The locale is named outright so that the weekday in the date is Japanese whatever the PC's
    // regional settings are.
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    L_DATE->setText(japanese.toString(now.date(), QStringLiteral("yyyy年M月d日（ddd）")));
    L_CLOCK->setText(now.time().toString(QStringLiteral("HH:mm:ss")));
}

void TF_dakoku::showIdle()
{
    // Without a reader nobody can punch here: the screen says so where it would ask for a
    // card, so that nobody stands touching a dead reader.
    const bool ready = m_shownState == PcscCardWatcher::ReaderState::Ready;
    // The state text stands in for the request to touch, in amber instead of white, whenever the
    // state is anything but Ready.
    L_MESSAGE->setText(ready ? kTouch : PcscCardWatcher::stateText(m_shownState));
    L_MESSAGE->setStyleSheet(colourStyle(ready ? QColor(Qt::white) : QColor(0xFF, 0xC8, 0x70)));
    L_DETAIL->clear();
}

void TF_dakoku::showAnswer(const CardTerminal::Touch &touch)
{
    // Only these two outcomes count as a punch; any other shows the terminal's message in red,
    // with the name below it when there is one.
    const bool punched = touch.outcome == CardTerminal::Outcome::ClockedIn ||
                         touch.outcome == CardTerminal::Outcome::ClockedOut;
    if (punched) {
        L_MESSAGE->setText(QStringLiteral("%1　%2").arg(CardTerminal::outcomeWord(touch.outcome),
                                                        touch.stored.toString(QStringLiteral("H:mm"))));
        L_MESSAGE->setStyleSheet(colourStyle(touch.outcome == CardTerminal::Outcome::ClockedIn
                                                 ? QColor(0x7C, 0xFC, 0x8C)
                                                 : QColor(0x8C, 0xC8, 0xFF)));
        L_DETAIL->setText(touch.name + QStringLiteral("　さん"));
    } else {
        L_MESSAGE->setText(touch.message);
        L_MESSAGE->setStyleSheet(colourStyle(QColor(0xFF, 0x8A, 0x80)));
        L_DETAIL->setText(touch.name.isEmpty() ? QString() : touch.name + QStringLiteral("　さん"));
    }
    // Once for a punch, twice for a refusal: heard without looking at the screen.
    QApplication::beep();
    // The window is the timer's context object, so the second beep is dropped if the window is
    // destroyed within the quarter second.
    if (!punched)
        QTimer::singleShot(250, this, [] { QApplication::beep(); });
    // Restarts a running countdown: a touch 3 seconds after another is still shown for its own 5
    // seconds, not for the 2 that were left.
    m_answer->start();
}

void TF_dakoku::cardTouched(const QString &cardId)
{
    // The time is taken here, as the touch is handled, and goes in together with the choice that
    // stands at this moment.
    showAnswer(m_terminal.touch(cardId, m_services.punchTime(), m_breakChoice));
    // Done whatever the outcome was, so that the next person does not inherit a break chosen for
    // this touch. After a refusal the key must be pressed again.
    chooseBreak(1);
}

void TF_dakoku::readerStateChanged(PcscCardWatcher::ReaderState state, const QString &reader)
{
    // Stored first, because showIdle() below reads it.
    m_shownState = state;
    const bool ready = state == PcscCardWatcher::ReaderState::Ready;
    // Ready, the big text already asks for the card: the line names the reader instead.
    const QString stateLine =
        ready ? QStringLiteral("カードリーダー：") + reader : PcscCardWatcher::stateText(state);
    L_READER->setText(stateLine + QStringLiteral("　　") + kLeave);
    L_READER->setStyleSheet(colourStyle(ready ? QColor(0xB0, 0xC4, 0xDE) : QColor(0xFF, 0x8A, 0x80)));
    // An answer on the screen is left alone. If the reader goes away 2 seconds after a punch, the
    // bottom line changes at once and the big text about 3 seconds later, when the answer timer
    // calls showIdle().
    if (!m_answer->isActive())
        showIdle();
}

void TF_dakoku::chooseBreak(int choice)
{
    m_breakChoice = choice;
    // The first break is the resting state and needs no countdown. Any other choice starts the 10
    // seconds afresh: key 2, then key 0 four seconds later, falls back to the first break 14
    // seconds after the first key.
    if (choice == 1)
        m_breakReset->stop();
    else
        m_breakReset->start();
    showBreakChoice();
}

void TF_dakoku::showBreakChoice()
{
    TDM_db_lookup &lookup = m_services.data().DM_db_lookup;
    const int mode = lookup.hyojiMode();
    // Indexed by the choice itself, 0 to 2, so the entries must stay in this order; the loop below
    // alone sets the order on the screen, which is 1, 2, 0.
    const QString items[] = {QStringLiteral("［0］休憩なし"),
                             QStringLiteral("［1］休憩 %1").arg(breakCaption(lookup.kyukeiTime1(), mode)),
                             QStringLiteral("［2］休憩 %1").arg(breakCaption(lookup.kyukeiTime2(), mode))};
    QStringList shown;
    for (int i : {1, 2, 0}) {
        shown << (i == m_breakChoice
                      ? QStringLiteral("<b><u>%1</u></b>").arg(items[i])
                      : QStringLiteral("<span style=\"color:#8090a8\">%1</span>").arg(items[i]));
    }
    L_BREAK->setText(QStringLiteral("退勤時の休憩：　") + shown.join(QStringLiteral("　　")));
}

void TF_dakoku::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_0:
        chooseBreak(0);
        return;
    case Qt::Key_1:
        chooseBreak(1);
        return;
    case Qt::Key_2:
        chooseBreak(2);
        return;
    default:
        // Esc must get through to QDialog, which turns it into a call of reject().
        QDialog::keyPressEvent(event);
    }
}

void TF_dakoku::reject()
{
    // Esc and the close box: only the administrator leaves the terminal.
    if (m_leaving)
        return;
    // Another Esc or close request that arrives while the password check is still going on comes
    // back into this method; the flag turns it away, so that a second check is not opened over the
    // first.
    m_leaving = true;
    const bool allowed = m_services.PASSWORD_CHK();
    m_leaving = false;
    if (allowed)
        QDialog::reject();
}

void TF_dakoku::resizeEvent(QResizeEvent *event)
{
    // Also runs when the window takes its full-screen size, so the fonts set in the constructor
    // are replaced by ones that fit the real height.
    QDialog::resizeEvent(event);
    fitFonts();
}

void TF_dakoku::fitFonts()
{
    // Sizes follow the screen's height, so that the clock reads from across the room on any
    // screen and the texts never overflow a small one.
    const int h = qMax(height(), 300);
    auto set = [](QLabel *label, int pixels, bool bold) {
        QFont font = JapaneseFont::gothic(qMax(pixels, 10));
        font.setBold(bold);
        label->setFont(font);
    };
    set(L_DATE, h / 16, false);
    set(L_CLOCK, h / 5, true);
    set(L_MESSAGE, h / 12, true);
    set(L_DETAIL, h / 16, false);
    set(L_BREAK, h / 32, false);
    set(L_READER, h / 36, false);
}
