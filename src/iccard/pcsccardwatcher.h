#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QThread;

// Watches one IC card reader through PC/SC and tells of every card laid on it, by its
// identifier (IcCardId). The waiting runs on a thread of its own, so that neither the window
// nor the console tool stops while nobody touches the reader; the signals reach the thread
// that created the watcher. A reader unplugged, or pcscd stopped, is told and then waited for:
// the watcher goes on by itself when it is back.
//
// Only the worker thread touches the PC/SC context; the owner's thread only starts and stops
// it (stop() cancels a wait in progress through SCardCancel, which PC/SC allows from any
// thread) and reads the atomic flags.
class PcscCardWatcher final : public QObject
{
    Q_OBJECT

public:
    enum class ReaderState {
        Starting,
        ServiceMissing, // pcscd does not answer
        NoReader,       // no reader (or none of the name asked for) is plugged in
        Ready,          // waiting for a card
    };
    Q_ENUM(ReaderState)

    // readerName: the reader to use, or a part of its name; empty for the first one.
    explicit PcscCardWatcher(const QString &readerName = {}, QObject *parent = nullptr);
    ~PcscCardWatcher() override;
    Q_DISABLE_COPY_MOVE(PcscCardWatcher)

    void start();
    // Ends the wait and the thread; returns when the thread has ended.
    void stop();

    ReaderState state() const { return m_state.load(); }

    // The text a window or the console shows for the state.
    static QString stateText(ReaderState state);

signals:
    void stateChanged(PcscCardWatcher::ReaderState state, const QString &reader);
    // A card was laid on the reader and answered with its identifier.
    void cardTouched(const QString &cardId, const QString &reader);
    // A card was laid on the reader but gave no identifier (a card of another kind, or
    // taken away too soon).
    void cardUnreadable(const QString &reader);

private:
    void run();
    void setState(ReaderState state, const QString &reader);
    // Waits up to the time, in small steps so that stop() is seen; false once stopping.
    bool pause(int milliseconds);

    QString m_readerName;
    std::atomic<ReaderState> m_state{ReaderState::Starting};
    std::atomic<bool> m_stopping{false};
    // The worker's PC/SC context, for SCardCancel from stop(); 0 while there is none.
    std::atomic<long> m_context{0};
    QThread *m_thread = nullptr;
};
