#include "pcsccardwatcher.h"

#include "iccardid.h"

#include <QThread>

#include <winscard.h>

#include <optional>

#include <vector>

namespace {

// How long one wait for a change lasts before the loop looks at the stop flag again; stop()
// also cancels the wait, so this only bounds a cancel that came between two waits.
constexpr DWORD kWaitMilliseconds = 1000;
// Between two tries to reach pcscd or to find a reader.
constexpr int kRetryMilliseconds = 500;

// A card that does not answer is asked again this often before it counts as unreadable.
constexpr int kReadRetries = 4;
constexpr int kReadRetryMilliseconds = 150;

const char kPnpNotification[] = "\\\\?PnP?\\Notification";

bool serviceGone(LONG rv)
{
    return rv == SCARD_E_NO_SERVICE || rv == SCARD_E_SERVICE_STOPPED || rv == SCARD_E_INVALID_HANDLE ||
           rv == SCARD_F_COMM_ERROR || rv == SCARD_E_NO_READERS_AVAILABLE;
}

std::vector<QString> readerNames(SCARDCONTEXT context, LONG &rv)
{
    DWORD length = 0;
    rv = SCardListReaders(context, nullptr, nullptr, &length);
    if (rv != SCARD_S_SUCCESS || length == 0)
        return {};
    std::vector<char> buffer(length);
    rv = SCardListReaders(context, nullptr, buffer.data(), &length);
    if (rv != SCARD_S_SUCCESS)
        return {};
    // A list of names each ended by a NUL, the list by another.
    std::vector<QString> names;
    for (const char *p = buffer.data(); *p; p += qstrlen(p) + 1)
        names.push_back(QString::fromLocal8Bit(p));
    return names;
}

std::optional<QString> readIdentifier(SCARDCONTEXT context, const QByteArray &reader)
{
    SCARDHANDLE card = 0;
    DWORD protocol = 0;
    if (SCardConnect(context, reader.constData(), SCARD_SHARE_SHARED, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1,
                     &card, &protocol) != SCARD_S_SUCCESS)
        return std::nullopt;
    const QByteArray command = IcCardId::getDataCommand();
    unsigned char answer[64];
    DWORD answerLength = sizeof(answer);
    const SCARD_IO_REQUEST *pci = protocol == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
    const LONG rv = SCardTransmit(card, pci, reinterpret_cast<const unsigned char *>(command.constData()),
                                  DWORD(command.size()), nullptr, answer, &answerLength);
    SCardDisconnect(card, SCARD_LEAVE_CARD);
    if (rv != SCARD_S_SUCCESS)
        return std::nullopt;
    return IcCardId::fromGetDataResponse(
        QByteArray(reinterpret_cast<const char *>(answer), int(answerLength)));
}

} // namespace

PcscCardWatcher::PcscCardWatcher(const QString &readerName, QObject *parent)
    : QObject(parent), m_readerName(readerName)
{
    qRegisterMetaType<PcscCardWatcher::ReaderState>();
}

PcscCardWatcher::~PcscCardWatcher()
{
    stop();
}

void PcscCardWatcher::start()
{
    if (m_thread)
        return;
    m_stopping = false;
    m_thread = QThread::create([this] { run(); });
    m_thread->start();
}

void PcscCardWatcher::stop()
{
    if (!m_thread)
        return;
    m_stopping = true;
    if (const long context = m_context.load())
        SCardCancel(SCARDCONTEXT(context));
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

QString PcscCardWatcher::stateText(ReaderState state)
{
    switch (state) {
    case ReaderState::Starting:
        return QStringLiteral("カードリーダーを準備しています。");
    case ReaderState::ServiceMissing:
        return QStringLiteral("カードリーダーのサービス（pcscd）が動いていません。");
    case ReaderState::NoReader:
        return QStringLiteral("カードリーダーが接続されていません。");
    case ReaderState::Ready:
        return QStringLiteral("ICカードをタッチしてください");
    }
    return {};
}

void PcscCardWatcher::setState(ReaderState state, const QString &reader)
{
    if (m_state.exchange(state) != state)
        emit stateChanged(state, reader);
}

bool PcscCardWatcher::pause(int milliseconds)
{
    for (int waited = 0; waited < milliseconds && !m_stopping; waited += 50)
        QThread::msleep(50);
    return !m_stopping;
}

void PcscCardWatcher::run()
{
    while (!m_stopping) {
        SCARDCONTEXT context = 0;
        if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS) {
            setState(ReaderState::ServiceMissing, {});
            pause(kRetryMilliseconds);
            continue;
        }
        m_context = long(context);
        if (m_stopping) {
            m_context = 0;
            SCardReleaseContext(context);
            break;
        }
        LONG rv = SCARD_S_SUCCESS;
        QString reader;
        for (const QString &name : readerNames(context, rv)) {
            if (m_readerName.isEmpty() || name.contains(m_readerName, Qt::CaseInsensitive)) {
                reader = name;
                break;
            }
        }
        if (reader.isEmpty()) {
            setState(serviceGone(rv) && rv != SCARD_E_NO_READERS_AVAILABLE ? ReaderState::ServiceMissing
                                                                           : ReaderState::NoReader,
                     {});
            // Wait for a reader to be plugged in, where the daemon tells of it; else look again.
            SCARD_READERSTATE pnp{};
            pnp.szReader = kPnpNotification;
            pnp.dwCurrentState = SCARD_STATE_UNAWARE;
            const LONG changed = SCardGetStatusChange(context, 0, &pnp, 1);
            if (changed == SCARD_S_SUCCESS && !(pnp.dwEventState & SCARD_STATE_UNKNOWN)) {
                pnp.dwCurrentState = pnp.dwEventState;
                SCardGetStatusChange(context, kRetryMilliseconds, &pnp, 1);
            } else {
                pause(kRetryMilliseconds);
            }
            m_context = 0;
            SCardReleaseContext(context);
            continue;
        }

        const QByteArray name = reader.toLocal8Bit();
        SCARD_READERSTATE watched{};
        watched.szReader = name.constData();
        watched.dwCurrentState = SCARD_STATE_UNAWARE;
        bool first = true;
        while (!m_stopping) {
            rv = SCardGetStatusChange(context, kWaitMilliseconds, &watched, 1);
            if (rv == SCARD_E_TIMEOUT || rv == SCARD_E_CANCELLED)
                continue;
            if (rv != SCARD_S_SUCCESS)
                break; // the daemon or the reader went away: start again
            const DWORD now = watched.dwEventState;
            if (now & (SCARD_STATE_UNKNOWN | SCARD_STATE_UNAVAILABLE | SCARD_STATE_IGNORE))
                break;
            const bool wasPresent = !first && (watched.dwCurrentState & SCARD_STATE_PRESENT);
            watched.dwCurrentState = now & ~SCARD_STATE_CHANGED;
            if (first)
                setState(ReaderState::Ready, reader);
            // A card already lying on the reader when the watch starts counts as touched
            // too: somebody laid it there to be read.
            if ((now & SCARD_STATE_PRESENT) && !(now & SCARD_STATE_MUTE) && !wasPresent) {
                // A card laid on slowly, or swapped for another faster than the reader looks,
                // may not answer the first time: try again while it lies there.
                std::optional<QString> id = readIdentifier(context, name);
                for (int retry = 0; !id && retry < kReadRetries && pause(kReadRetryMilliseconds); ++retry)
                    id = readIdentifier(context, name);
                if (id)
                    emit cardTouched(*id, reader);
                else if (!m_stopping)
                    emit cardUnreadable(reader);
            }
            first = false;
        }
        m_context = 0;
        SCardReleaseContext(context);
        if (!m_stopping) {
            setState(ReaderState::NoReader, {});
            pause(kRetryMilliseconds);
        }
    }
}
