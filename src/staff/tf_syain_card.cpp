/*
 * Lists the IC cards of one employee and lets the user add a card by touching it on the reader or
 * remove a selected one. The register button only arms the dialog and starts the watcher; the work
 * happens in cardTouched, which disarms it, registers the card and shows the outcome. m_waiting is
 * the state that the touch and reader signals depend on. After a registration or a removal, reload
 * reads the list again from the database.
 */
#include "tf_syain_card.h"

#include "datamodules.h"
#include "employeecards.h"
#include "errorreport.h"
#include "interaction.h"
#include "mainservices.h"
#include "tdm_db_m.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

const QString kTouch = QStringLiteral("カードをタッチしてください");

} // namespace

TF_syain_card::TF_syain_card(MainServices &services, int syainId, const QString &employeeText,
                             QWidget *parent)
    : FixedDialog(services, QStringLiteral("F_syain_card"), QStringLiteral("カード登録"), QSize(420, 260),
                  parent),
      m_syainId(syainId)
{
    auto *name = new QLabel(employeeText + QStringLiteral("　さんのICカード"), this);
    name->setObjectName(QStringLiteral("L_SYAIN_NAME"));
    name->setGeometry(12, 10, 396, 20);
    LB_CARDS = new QListWidget(this);
    LB_CARDS->setObjectName(QStringLiteral("LB_CARDS"));
    LB_CARDS->setGeometry(12, 34, 276, 176);
    L_STATE = new QLabel(this);
    L_STATE->setObjectName(QStringLiteral("L_STATE"));
    L_STATE->setGeometry(12, 218, 396, 34);
    L_STATE->setWordWrap(true);

    auto button = [this](const char *object, const QString &caption, int y) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(object));
        b->setGeometry(298, y, 110, 29);
        // In a QDialog push buttons are auto-default, so Return could press one; this keeps the
        // key from starting a registration or a delete.
        b->setAutoDefault(false);
        return b;
    };
    BB_TOUROKU = button("BB_TOUROKU", QStringLiteral("登録"), 34);
    BB_DELETE = button("BB_DELETE", QStringLiteral("削除"), 68);
    BB_CLOSE = button("BB_CLOSE", QStringLiteral("閉じる"), 181);
    connect(BB_TOUROKU, &QPushButton::clicked, this, &TF_syain_card::A_TOUROKUExecute);
    connect(BB_DELETE, &QPushButton::clicked, this, &TF_syain_card::A_DELETEExecute);
    connect(BB_CLOSE, &QPushButton::clicked, this, &QDialog::accept);

    connect(&m_watcher, &PcscCardWatcher::cardTouched, this, [this](const QString &id) { cardTouched(id); });
    // Reader states are shown only while a card is awaited; otherwise a late one would overwrite
    // the result of the last registration.
    connect(&m_watcher, &PcscCardWatcher::stateChanged, this, [this](PcscCardWatcher::ReaderState state) {
        if (m_waiting)
            L_STATE->setText(
                state == PcscCardWatcher::ReaderState::Ready ? kTouch : PcscCardWatcher::stateText(state));
    });
    reload();
}

TF_syain_card::~TF_syain_card()
{
    // Stops the watcher while the widgets its signals write to still exist, also when the dialog
    // is closed during a wait.
    m_watcher.stop();
}

// Clearing first means that a failed read leaves no old entries behind, and the delete button is
// then disabled because the count is 0.
void TF_syain_card::reload()
{
    LB_CARDS->clear();
    ErrorReport::run(services().interaction(), this, [this] {
        for (const EmployeeCards::Entry &entry :
             EmployeeCards(services().data().DM_db_m.SQLC_DB).list(m_syainId)) {
            auto *item = new QListWidgetItem(entry.cardId + QStringLiteral("　（") +
                                             entry.registered.toString(QStringLiteral("yyyy/MM/dd")) +
                                             QStringLiteral("）"));
            // The id is kept apart from the visible text, which also holds the date, so
            // A_DELETEExecute need not take the text to pieces.
            item->setData(Qt::UserRole, entry.cardId);
            LB_CARDS->addItem(item);
        }
    });
    BB_DELETE->setEnabled(LB_CARDS->count() > 0);
}

// The flag and the prompt are set before the start, so a reader state reported during it is not
// ignored and replaces the prompt. The disabled button prevents a second start.
void TF_syain_card::A_TOUROKUExecute()
{
    m_waiting = true;
    BB_TOUROKU->setEnabled(false);
    L_STATE->setText(kTouch);
    m_watcher.start();
}

void TF_syain_card::cardTouched(const QString &cardId)
{
    if (!m_waiting)
        return;
    // Disarmed before anything else, so one click registers at most one card; a further touch
    // while a warning is open is ignored.
    m_waiting = false;
    m_watcher.stop();
    BB_TOUROKU->setEnabled(true);
    L_STATE->clear();
    ErrorReport::run(services().interaction(), this, [this, &cardId] {
        EmployeeCards cards(services().data().DM_db_m.SQLC_DB);
        const EmployeeCards::RegisterResult result =
            cards.registerCard(cardId, m_syainId, services().punchTime());
        // The first two outcomes go to the state line, while the two refusals open a warning.
        // takenBy is used only when the card belongs to someone else.
        switch (result.outcome) {
        case EmployeeCards::Registered::Added:
            L_STATE->setText(QStringLiteral("カード %1 を登録しました。").arg(cardId));
            break;
        case EmployeeCards::Registered::AlreadyTheirs:
            L_STATE->setText(QStringLiteral("カード %1 は登録済みです。").arg(cardId));
            break;
        case EmployeeCards::Registered::TakenByAnother:
            services().interaction().warning(this, EmployeeCards::takenMessage(cardId, result.takenBy));
            break;
        case EmployeeCards::Registered::NoSuchEmployee:
            services().interaction().warning(
                this, QStringLiteral("社員が登録されていません。先に社員を登録してください。"));
            break;
        }
    });
    // Runs after every outcome and leaves L_STATE alone, so the message stays readable.
    reload();
}

void TF_syain_card::A_DELETEExecute()
{
    const QListWidgetItem *item = LB_CARDS->currentItem();
    // The button is enabled as soon as the list has entries, but none of them need be current.
    if (item == nullptr)
        return;
    // Copied because reload deletes the item.
    const QString cardId = item->data(Qt::UserRole).toString();
    if (!services().interaction().confirm(
            this, QStringLiteral("カード %1 の登録を削除してよろしいですか？").arg(cardId)))
        return;
    ErrorReport::run(services().interaction(), this,
                     [this, &cardId] { EmployeeCards(services().data().DM_db_m.SQLC_DB).remove(cardId); });
    reload();
}
