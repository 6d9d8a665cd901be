#include "fbconnection.h"

#include "cp932.h"
#include "datetimes.h"
#include "fbapi.h"
#include "fberror.h"
#include "fbmessage.h"
#include "fbwatchdog.h"
#include "schema.h"
#include "sqlparameters.h"

#include <QCoreApplication>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

using namespace Firebird;

namespace {

constexpr int kMaxCachedStatements = 128;
constexpr int kReopenPauseSeconds = 3;
// The first connection of a run may take its time: nothing is shown yet, and a slow server
// is better than none. Later attempts run beside the windows and only need an end.
constexpr int kConnectTimeoutSeconds = 10;
constexpr int kReopenTimeoutSeconds = 5;
// The first connection over the network as a whole: the attach with its exchanges and the
// first statement. A server that answers the first packet and then stalls would otherwise hold
// the program (and clocklogctl) for as long as it stalls; the connect timeout bounds only the
// first answer.
constexpr auto kConnectLimit = std::chrono::seconds(kConnectTimeoutSeconds);
// How long a data access waits for a reconnection it started, unless the previous one failed:
// long enough for a server that is back (or was only restarted), short enough not to be a
// freeze. While the server stays away, calls do not wait at all.
constexpr auto kReopenWait = std::chrono::milliseconds(500);
// A write waits this long for a row another transaction holds, then fails as a conflict.
constexpr int kLockTimeoutSeconds = 3;
// A request without an answer for this long is taken as a lost server. Above the lock
// timeout, so that a lock wait ends with its own error first.
constexpr auto kAnswerLimit = std::chrono::milliseconds(5000);
constexpr unsigned kCharsetNone = 0;
constexpr unsigned kCharsetOctets = 1;
// The attachment's character set (isc_dpb_lc_ctype).
constexpr unsigned kCharsetSjis0208 = 5;

// Connection attempts whose thread has not ended, in the whole process.
std::atomic<int> g_attemptsRunning{0};

QByteArray locationBytes(const QString &location)
{
    // Paths reach the engine as the operating system spells them.
    return location.toLocal8Bit();
}

FieldKind kindOf(unsigned type, int scale)
{
    switch (type & ~1u) {
    case SQL_SHORT:
        return scale < 0 ? FieldKind::Double : FieldKind::SmallInt;
    case SQL_LONG:
        return scale < 0 ? FieldKind::Double : FieldKind::Integer;
    case SQL_INT64:
        return scale < 0 ? FieldKind::Double : FieldKind::BigInt;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return FieldKind::Double;
    case SQL_TEXT:
    case SQL_VARYING:
        return FieldKind::Text;
    case SQL_TIMESTAMP:
        return FieldKind::DateTime;
    case SQL_TYPE_DATE:
        return FieldKind::Date;
    case SQL_TYPE_TIME:
        return FieldKind::Time;
    case SQL_BOOLEAN:
        return FieldKind::Boolean;
    case SQL_BLOB:
        return FieldKind::Blob;
    default:
        return FieldKind::Other;
    }
}

ISC_DATE encodeDate(const QDate &date)
{
    return FbApi::util()->encodeDate(unsigned(date.year()), unsigned(date.month()), unsigned(date.day()));
}

ISC_TIME encodeTime(const QTime &time, int tenthsOfMs = 0)
{
    return FbApi::util()->encodeTime(unsigned(time.hour()), unsigned(time.minute()), unsigned(time.second()),
                                     unsigned(time.msec()) * 10 + unsigned(tenthsOfMs));
}

using OutputColumn = FbMessage::Column;
using FbMessage::decodeDate;
using FbMessage::decodeTime;
using FbMessage::scaled;

std::vector<OutputColumn> outputLayout(IMessageMetadata *meta, ThrowStatusWrapper *status)
{
    return FbMessage::layout(meta, status);
}

// A timestamp's tenths of a millisecond beyond the returned value go to *tenthsOfMs.
QVariant readValue(const OutputColumn &column, const unsigned char *buffer, int *tenthsOfMs = nullptr)
{
    const unsigned char *nullPtr = buffer + column.nullOffset;
    if (*reinterpret_cast<const short *>(nullPtr))
        return {};
    const unsigned char *data = buffer + column.offset;
    const unsigned type = column.type;
    const int scale = column.scale;
    switch (type) {
    case SQL_SHORT: {
        qint16 v;
        std::memcpy(&v, data, sizeof v);
        return scale < 0 ? QVariant(scaled(v, scale)) : QVariant(int(v));
    }
    case SQL_LONG: {
        qint32 v;
        std::memcpy(&v, data, sizeof v);
        return scale < 0 ? QVariant(scaled(v, scale)) : QVariant(int(v));
    }
    case SQL_INT64: {
        qint64 v;
        std::memcpy(&v, data, sizeof v);
        return scale < 0 ? QVariant(scaled(v, scale)) : QVariant(v);
    }
    case SQL_FLOAT: {
        float v;
        std::memcpy(&v, data, sizeof v);
        return double(v);
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double v;
        std::memcpy(&v, data, sizeof v);
        return v;
    }
    case SQL_TEXT:
    case SQL_VARYING: {
        QByteArray bytes;
        if (type == SQL_VARYING) {
            quint16 length;
            std::memcpy(&length, data, sizeof length);
            bytes = QByteArray(reinterpret_cast<const char *>(data + 2), length);
        } else {
            bytes = QByteArray(reinterpret_cast<const char *>(data), int(column.length));
        }
        if (column.charset == kCharsetOctets)
            return QString::fromLatin1(bytes);
        return Cp932::decode(bytes);
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP v;
        std::memcpy(&v, data, sizeof v);
        return DateTimes::make(decodeDate(v.timestamp_date), decodeTime(v.timestamp_time, tenthsOfMs));
    }
    case SQL_TYPE_DATE: {
        ISC_DATE v;
        std::memcpy(&v, data, sizeof v);
        return decodeDate(v);
    }
    case SQL_TYPE_TIME: {
        ISC_TIME v;
        std::memcpy(&v, data, sizeof v);
        return decodeTime(v);
    }
    case SQL_BOOLEAN:
        return bool(*data);
    default:
        return {};
    }
}

// How one parameter value travels: its type in the message and its bytes.
struct ParamSlot
{
    bool isNull = true;
    unsigned type = SQL_VARYING;
    unsigned length = 0;
    unsigned charset = kCharsetNone;
    QByteArray bytes;
};

bool isTextType(unsigned type)
{
    type &= ~1u;
    return type == SQL_TEXT || type == SQL_VARYING;
}

ParamSlot slotFor(const QVariant &value, unsigned serverType, unsigned serverLength, unsigned serverCharset)
{
    ParamSlot slot;
    slot.type = serverType & ~1u;
    slot.length = serverLength;
    slot.charset = serverCharset;
    if (!value.isValid() || value.isNull())
        return slot;
    slot.isNull = false;
    if (value.metaType() == QMetaType::fromType<FbTimestamp>()) {
        // A stored value named exactly, to the ten-thousandth of a second.
        const auto exact = value.value<FbTimestamp>();
        const QDateTime dt = DateTimes::toWallClock(exact.dateTime);
        ISC_TIMESTAMP ts;
        ts.timestamp_date = encodeDate(dt.date());
        ts.timestamp_time = encodeTime(dt.time(), exact.tenthsOfMs);
        slot.type = SQL_TIMESTAMP;
        slot.length = sizeof ts;
        slot.bytes = QByteArray(reinterpret_cast<const char *>(&ts), sizeof ts);
        return slot;
    }
    switch (value.metaType().id()) {
    case QMetaType::Bool: {
        slot.type = SQL_BOOLEAN;
        slot.length = 1;
        slot.bytes = QByteArray(1, value.toBool() ? 1 : 0);
        break;
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort: {
        const qint64 v = value.toLongLong();
        slot.type = SQL_INT64;
        slot.length = sizeof(qint64);
        slot.bytes = QByteArray(reinterpret_cast<const char *>(&v), sizeof v);
        break;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = value.toDouble();
        slot.type = SQL_DOUBLE;
        slot.length = sizeof(double);
        slot.bytes = QByteArray(reinterpret_cast<const char *>(&v), sizeof v);
        break;
    }
    case QMetaType::QDateTime:
    case QMetaType::QDate: {
        const QDateTime dt = value.metaType().id() == QMetaType::QDate
                                 ? DateTimes::make(value.toDate())
                                 : DateTimes::toWallClock(value.toDateTime());
        ISC_TIMESTAMP ts;
        ts.timestamp_date = encodeDate(dt.date());
        ts.timestamp_time = encodeTime(dt.time());
        slot.type = SQL_TIMESTAMP;
        slot.length = sizeof ts;
        slot.bytes = QByteArray(reinterpret_cast<const char *>(&ts), sizeof ts);
        break;
    }
    case QMetaType::QTime: {
        const ISC_TIME t = encodeTime(value.toTime());
        slot.type = SQL_TYPE_TIME;
        slot.length = sizeof t;
        slot.bytes = QByteArray(reinterpret_cast<const char *>(&t), sizeof t);
        break;
    }
    default: {
        // Text, and anything else in its text form; the server converts it to the column's
        // type. Text that Windows-31J cannot hold stops here, before the database sees it.
        const QByteArray encoded = Cp932::encode(value.toString());
        slot.type = SQL_VARYING;
        slot.length = unsigned(qMax<qsizetype>(encoded.size(), 1));
        if (!isTextType(serverType))
            slot.charset = kCharsetNone;
        slot.bytes = encoded;
        break;
    }
    }
    return slot;
}

} // namespace

struct FbConnection::Prepared
{
    IStatement *statement = nullptr;
    QStringList names;
    IMessageMetadata *input = nullptr;
    IMessageMetadata *output = nullptr;
    QList<FbColumn> columns;
    std::vector<OutputColumn> layout;
    unsigned type = 0;

    void release() noexcept
    {
        // Releasing without a server round trip is all a lost attachment allows.
        try {
            if (input)
                input->release();
            if (output)
                output->release();
            if (statement)
                statement->release();
        } catch (...) {
        }
        input = nullptr;
        output = nullptr;
        statement = nullptr;
    }
};

int FbResult::columnIndex(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant FbResult::firstValue(const QString &name) const
{
    const int index = columnIndex(name);
    if (index < 0 || rows.isEmpty())
        return {};
    return rows.first().at(index);
}

// An attachment just opened, with what was learnt while opening it.
struct FbConnection::Opened
{
    IAttachment *attachment = nullptr;
};

// One reconnection over the network, on a thread of its own. The thread owns nothing of the
// connection: it hands the attachment (or the error) over through this object, and one that
// nobody waits for any more is detached by the thread itself.
struct FbConnection::Reopen
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
    // Given up after the first connection's bound: the server is known to stall, so nobody
    // waits for it again at the end.
    bool stalled = false;
    Opened opened;
    QString error;
    // The attempt's own error, with its codes, for a first connection to pass on as it came.
    std::exception_ptr failure;
    std::thread thread;

    bool isDone()
    {
        const std::lock_guard lock(mutex);
        return done;
    }
};

// Arms the watchdog for the exchanges of one call with a server. Nothing is armed for the
// embedded engine, which has no network to wait for.
class FbConnection::Request final
{
public:
    explicit Request(FbConnection &connection)
        : m_watchdog(connection.m_attachment ? connection.m_watchdog.get() : nullptr)
    {
        if (m_watchdog)
            m_watchdog->arm(connection.m_attachment);
    }
    ~Request()
    {
        if (m_watchdog)
            m_watchdog->disarm();
    }
    Q_DISABLE_COPY_MOVE(Request)

    void answered()
    {
        if (m_watchdog)
            m_watchdog->progress();
    }

private:
    FbWatchdog *m_watchdog;
};

namespace {

std::atomic<bool> plainWire{false};
std::atomic<bool> eventsWhileConnecting{true};

// The server's refusal of an unencrypted connection, with the setting that allows one.
[[noreturn]] void rethrowNamingTheWireSetting(const FbException &e)
{
    try {
        FbApi::rethrow(e);
    } catch (const FbError &error) {
        if (error.hasCode(isc_wirecrypt_incompatible))
            throw FbError(error.message() + QStringLiteral("\r\n") + FbConnection::plainWireHint(),
                          error.codes());
        throw;
    }
}

} // namespace

void FbConnection::setPlainWireAllowed(bool allowed)
{
    plainWire = allowed;
}

bool FbConnection::plainWireAllowed()
{
    return plainWire;
}

void FbConnection::setEventsWhileConnecting(bool serve)
{
    eventsWhileConnecting = serve;
}

QString FbConnection::plainWireHint()
{
    return QStringLiteral("サーバが通信の暗号化に応じません。Firebird 3 以降のサーバで WireCrypt を "
                          "Enabled か Required にしてください。古いサーバを使うときは、環境設定の"
                          "「サーバ」ページで「暗号化しない通信を許可する」をオンにしてください。");
}

FbConnection::FbConnection(const QString &name, QObject *parent) : QObject(parent), m_name(name) {}

FbConnection::~FbConnection()
{
    disconnect();
    // Bounded by the attempts' connect timeout.
    reapAbandoned(true);
}

bool FbConnection::attemptsRunning()
{
    return g_attemptsRunning > 0;
}

QString FbConnection::unreachableText()
{
    return QStringLiteral("データベースと接続できません。");
}

bool FbConnection::isRemote() const
{
    return !Schema::isLocalPath(m_database);
}

FbConnection::Opened FbConnection::open(const QString &location, const DatabaseAccount &account,
                                        int connectTimeout)
{
    Opened opened;
    FbApi::Status status;
    try {
        IXpbBuilder *dpb = FbApi::util()->getXpbBuilder(status.get(), IXpbBuilder::DPB, nullptr, 0);
        try {
            dpb->insertString(status.get(), isc_dpb_user_name, account.user.toUtf8().constData());
            dpb->insertString(status.get(), isc_dpb_password, account.password.toUtf8().constData());
            dpb->insertString(status.get(), isc_dpb_lc_ctype, "SJIS_0208");
            dpb->insertInt(status.get(), isc_dpb_connect_timeout, connectTimeout);
            if (!Schema::isLocalPath(location) && !plainWireAllowed())
                dpb->insertString(status.get(), isc_dpb_config, "WireCrypt = Required");
            const QByteArray path = locationBytes(location);
            FbApi::clearStaleErrno();
            opened.attachment = FbApi::provider()->attachDatabase(status.get(), path.constData(),
                                                                  dpb->getBufferLength(status.get()),
                                                                  dpb->getBuffer(status.get()));
        } catch (...) {
            dpb->dispose();
            throw;
        }
        dpb->dispose();
    } catch (const FbException &e) {
        rethrowNamingTheWireSetting(e);
    }
    return opened;
}

void FbConnection::adopt(Opened &&opened)
{
    m_attachment = opened.attachment;
    m_clockSample.reset();
    m_probeAnswers.reset();
    // Before the first statements, so that they are bounded like every later request.
    if (!isRemote())
        m_watchdog.reset();
    else if (!m_watchdog)
        m_watchdog = std::make_unique<FbWatchdog>(kAnswerLimit);
    try {
        setSessionVariables();
    } catch (...) {
        // An attachment without them would record its changes as some other program's.
        dropAttachment();
        throw;
    }
    m_openedOnce = true;
    m_unreachable = false;
    m_lastFailedReopen = {};
    emit connectionChanged(true);
}

void FbConnection::connect()
{
    if (m_attachment)
        return;
    abandonReopen();
    // Only a network can leave the attach unanswered; a local request is never cut short.
    if (!isRemote()) {
        adopt(open(m_database, m_account, kConnectTimeoutSeconds));
        return;
    }
    // On a thread of its own, bounded as a whole; the window's events (not its input) go on
    // meanwhile, so that it paints and its timers run.
    startReopen(kConnectTimeoutSeconds);
    const std::shared_ptr<Reopen> attempt = m_reopen;
    m_connecting = true;
    const auto deadline = std::chrono::steady_clock::now() + kConnectLimit;
    if (!eventsWhileConnecting) {
        std::unique_lock lock(attempt->mutex);
        attempt->finished.wait_until(lock, deadline, [&attempt] { return attempt->done; });
    }
    while (!attempt->isDone() && std::chrono::steady_clock::now() < deadline) {
        {
            std::unique_lock lock(attempt->mutex);
            attempt->finished.wait_for(lock, std::chrono::milliseconds(20),
                                       [&attempt] { return attempt->done; });
        }
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    m_connecting = false;
    if (m_reopen != attempt)
        throw FbError(unreachableText());
    if (!attempt->isDone()) {
        // Its thread detaches whatever it still gets; nobody waits for it.
        {
            const std::lock_guard lock(attempt->mutex);
            attempt->stalled = true;
        }
        abandonReopen();
        throw FbError(unreachableText() + QStringLiteral("\r\n") +
                      QStringLiteral("サーバが接続の途中で応答しなくなりました（%1秒）。")
                          .arg(std::chrono::duration_cast<std::chrono::seconds>(kConnectLimit).count()));
    }
    attempt->thread.join();
    m_reopen.reset();
    if (!attempt->opened.attachment) {
        if (attempt->failure)
            std::rethrow_exception(attempt->failure);
        throw FbError(attempt->error);
    }
    adopt(std::move(attempt->opened));
}

void FbConnection::setSessionVariables()
{
    // The attachment's first statement sets every variable and reads the server's clock at
    // once, in a single exchange: each exchange is a round trip over a network, and read
    // with the first the two clocks are read a round trip apart at most.
    QList<FbColumn> columns;
    const auto column = [&columns](const QString &name, FieldKind kind) { columns << fbColumn(name, kind); };
    QString sql = QStringLiteral("SELECT ");
    sql += m_samplesClock ? QStringLiteral("CURRENT_TIMESTAMP AS SERVER_NOW") : QStringLiteral("0 AS NONE");
    column(m_samplesClock ? QStringLiteral("SERVER_NOW") : QStringLiteral("NONE"),
           m_samplesClock ? FieldKind::DateTime : FieldKind::Integer);
    FbParams params;
    int n = 0;
    for (auto it = m_sessionVariables.cbegin(); it != m_sessionVariables.cend(); ++it, ++n) {
        sql += QStringLiteral(", RDB$SET_CONTEXT('USER_SESSION', CAST(:NAME%1 AS VARCHAR(80)), "
                              "CAST(:VALUE%1 AS VARCHAR(255))) AS SET%1")
                   .arg(n);
        params.insert(QStringLiteral("NAME%1").arg(n), it.key());
        params.insert(QStringLiteral("VALUE%1").arg(n), it.value());
        column(QStringLiteral("SET%1").arg(n), FieldKind::Integer);
    }
    const int probed = int(columns.size());
    if (!m_probe.expressions.isEmpty()) {
        sql += QStringLiteral(", ") + m_probe.selectList();
        columns << m_probe.columns;
    }
    for (auto it = m_probe.params.cbegin(); it != m_probe.params.cend(); ++it)
        params.insert(it.key(), it.value());
    if (n == 0 && !m_samplesClock && m_probe.expressions.isEmpty())
        return;
    sql += QStringLiteral(" FROM RDB$DATABASE");
    FbResult result;
    try {
        result = queryRow(sql, params, columns);
    } catch (const FbError &) {
        // Without variables to set, only the sample was lost: a server that cannot be asked
        // leaves none, and the attachment stays.
        if (n > 0)
            throw;
        return;
    }
    const QDateTime pc = DateTimes::nowLocal();
    if (!m_probe.expressions.isEmpty() && !result.rows.isEmpty())
        m_probeAnswers = result.rows.constFirst().mid(probed);
    if (m_samplesClock) {
        const QVariant server = result.firstValue(QStringLiteral("SERVER_NOW"));
        if (server.isValid() && !server.isNull())
            m_clockSample = ClockSample{server.toDateTime(), pc, std::chrono::steady_clock::now()};
    }
}

void FbConnection::disconnect() noexcept
{
    abandonReopen();
    if (!m_attachment)
        return;
    rollback();
    endReadTransaction();
    releaseStatements();
    try {
        {
            const Request request(*this);
            FbApi::Status status;
            FbApi::clearStaleErrno();
            m_attachment->detach(status.get());
        }
        m_attachment = nullptr;
    } catch (...) {
        // The server may already be gone; drop our side of the attachment.
        dropAttachment();
    }
    m_attachment = nullptr;
    m_clockSample.reset();
    m_probeAnswers.reset();
    emit connectionChanged(false);
}

void FbConnection::dropAttachment() noexcept
{
    releaseStatements();
    try {
        if (m_transaction)
            m_transaction->release();
    } catch (...) {
    }
    m_transaction = nullptr;
    try {
        if (m_readTransaction)
            m_readTransaction->release();
    } catch (...) {
    }
    m_readTransaction = nullptr;
    try {
        FbApi::clearStaleErrno();
        if (m_attachment)
            m_attachment->release();
    } catch (...) {
    }
    const bool was = m_attachment != nullptr;
    m_attachment = nullptr;
    m_clockSample.reset();
    m_probeAnswers.reset();
    if (was)
        emit connectionChanged(false);
}

void FbConnection::releaseStatements() noexcept
{
    for (Prepared *p : std::as_const(m_statements)) {
        p->release();
        delete p;
    }
    m_statements.clear();
}

void FbConnection::startReopen(int timeoutSeconds)
{
    // Shared with the thread, which may outlive this connection (see reapAbandoned()).
    auto state = std::make_shared<Reopen>();
    const QString location = m_database;
    const DatabaseAccount account = m_account;
    ++g_attemptsRunning;
    state->thread = std::thread([state, location, account, timeoutSeconds] {
        Opened opened;
        QString error;
        std::exception_ptr failure;
        try {
            opened = open(location, account, timeoutSeconds);
        } catch (const FbError &e) {
            error = unreachableText() + QStringLiteral("\r\n") + e.message();
            failure = std::current_exception();
        } catch (...) {
            error = unreachableText();
            failure = std::current_exception();
        }
        std::unique_lock lock(state->mutex);
        if (state->abandoned && opened.attachment) {
            lock.unlock();
            // Nobody takes this attachment any more.
            try {
                FbApi::Status status;
                FbApi::clearStaleErrno();
                opened.attachment->detach(status.get());
            } catch (...) {
                opened.attachment->release();
            }
            opened.attachment = nullptr;
            lock.lock();
        }
        state->opened = opened;
        state->error = error;
        state->failure = failure;
        state->done = true;
        lock.unlock();
        state->finished.notify_all();
        --g_attemptsRunning;
    });
    m_reopen = std::move(state);
}

bool FbConnection::collectReopen()
{
    Reopen &state = *m_reopen;
    state.thread.join();
    Opened opened = state.opened;
    const QString error = state.error;
    m_reopen.reset();
    if (opened.attachment) {
        adopt(std::move(opened));
        return true;
    }
    reopenFailed(error);
    return false;
}

void FbConnection::reopenFailed(const QString &message)
{
    m_unreachable = true;
    m_lastFailedReopen = QDateTime::currentDateTimeUtc();
    m_lastReopenError = message;
}

void FbConnection::abandonReopen() noexcept
{
    if (!m_reopen)
        return;
    {
        const std::lock_guard lock(m_reopen->mutex);
        m_reopen->abandoned = true;
        // An attachment already handed over is detached by its new owner: this thread.
        if (m_reopen->opened.attachment) {
            try {
                FbApi::Status status;
                FbApi::clearStaleErrno();
                m_reopen->opened.attachment->detach(status.get());
            } catch (...) {
                m_reopen->opened.attachment->release();
            }
            m_reopen->opened.attachment = nullptr;
        }
    }
    m_abandoned.push_back(std::move(m_reopen));
    reapAbandoned(false);
}

void FbConnection::reapAbandoned(bool wait) noexcept
{
    for (auto it = m_abandoned.begin(); it != m_abandoned.end();) {
        Reopen &state = **it;
        bool done = false;
        {
            std::unique_lock lock(state.mutex);
            // The attempts end by their connect timeout; one that does not (a server that
            // stopped in the middle of the attach) is left to end on its own.
            if (wait && !state.stalled)
                state.finished.wait_for(lock, std::chrono::seconds(kReopenTimeoutSeconds + 1),
                                        [&state] { return state.done; });
            done = state.done;
        }
        if (done)
            state.thread.join();
        else if (wait)
            state.thread.detach();
        if (done || wait)
            it = m_abandoned.erase(it);
        else
            ++it;
    }
}

void FbConnection::ensureConnected()
{
    if (m_attachment)
        return;
    if (!m_openedOnce)
        throw FbError(QStringLiteral("データベースに接続されていません。"));
    // A request from an event that the first connection let through while it waits.
    if (m_connecting)
        throw FbError(unreachableText());
    reapAbandoned(false);
    if (!isRemote()) {
        // The embedded engine has no network to wait for: it answers at once either way.
        if (m_lastFailedReopen.isValid() &&
            m_lastFailedReopen.secsTo(QDateTime::currentDateTimeUtc()) < kReopenPauseSeconds)
            throw FbError(m_lastReopenError);
        try {
            adopt(open(m_database, m_account, kConnectTimeoutSeconds));
        } catch (const FbError &e) {
            reopenFailed(e.message());
            throw;
        }
        return;
    }
    if (m_reopen) {
        if (!m_reopen->isDone())
            throw FbError(m_unreachable ? m_lastReopenError : unreachableText());
        if (!collectReopen())
            throw FbError(m_lastReopenError);
    } else {
        if (m_lastFailedReopen.isValid() &&
            m_lastFailedReopen.secsTo(QDateTime::currentDateTimeUtc()) < kReopenPauseSeconds)
            throw FbError(m_lastReopenError);
        startReopen(kReopenTimeoutSeconds);
        if (!m_unreachable) {
            std::unique_lock lock(m_reopen->mutex);
            m_reopen->finished.wait_for(lock, kReopenWait, [this] { return m_reopen->done; });
        }
        if (!m_reopen->isDone())
            throw FbError(m_unreachable ? m_lastReopenError : unreachableText());
        if (!collectReopen())
            throw FbError(m_lastReopenError);
    }
    // A listener of connectionChanged may have run into the next outage already.
    if (!m_attachment)
        throw FbError(unreachableText());
}

void FbConnection::rethrow(const FbException &error)
{
    try {
        FbApi::rethrow(error);
    } catch (const FbError &lost) {
        if (!lost.isConnectionLost())
            throw;
        dropAttachment();
        // Said in the program's words first: the user reads why, then Firebird's detail.
        throw FbError(unreachableText() + QStringLiteral("\r\n") + lost.message(), lost.codes());
    }
}

ITransaction *FbConnection::beginTransaction(bool readOnly)
{
    FbApi::Status status;
    IXpbBuilder *tpb = FbApi::util()->getXpbBuilder(status.get(), IXpbBuilder::TPB, nullptr, 0);
    ITransaction *transaction = nullptr;
    try {
        tpb->insertTag(status.get(), isc_tpb_read_committed);
        tpb->insertTag(status.get(), isc_tpb_rec_version);
        tpb->insertTag(status.get(), isc_tpb_wait);
        tpb->insertTag(status.get(), readOnly ? isc_tpb_read : isc_tpb_write);
        // A row held by another client's transaction that nobody ends (its PC lost the network)
        // would otherwise hold this one until the server notices, minutes or hours later.
        if (!readOnly)
            tpb->insertInt(status.get(), isc_tpb_lock_timeout, kLockTimeoutSeconds);
        transaction = m_attachment->startTransaction(status.get(), tpb->getBufferLength(status.get()),
                                                     tpb->getBuffer(status.get()));
    } catch (...) {
        tpb->dispose();
        throw;
    }
    tpb->dispose();
    return transaction;
}

ITransaction *FbConnection::readTransaction()
{
    if (!m_readTransaction)
        m_readTransaction = beginTransaction(true);
    return m_readTransaction;
}

void FbConnection::endReadTransaction() noexcept
{
    if (!m_readTransaction)
        return;
    ITransaction *transaction = m_readTransaction;
    m_readTransaction = nullptr;
    try {
        const Request request(*this);
        FbApi::Status status;
        transaction->commit(status.get());
    } catch (...) {
        try {
            transaction->release();
        } catch (...) {
        }
    }
}

void FbConnection::startTransaction()
{
    if (m_transaction)
        throw FbError(QStringLiteral("トランザクションはすでに開始されています。"));
    ensureConnected();
    try {
        const Request request(*this);
        m_transaction = beginTransaction(false);
    } catch (const FbException &e) {
        rethrow(e);
    }
}

void FbConnection::commit()
{
    if (!m_transaction)
        return;
    ITransaction *transaction = m_transaction;
    try {
        const Request request(*this);
        FbApi::Status status;
        transaction->commit(status.get());
        m_transaction = nullptr;
    } catch (const FbException &e) {
        // A transaction that cannot commit is rolled back so that nothing is left half done.
        rollback();
        rethrow(e);
    }
}

void FbConnection::rollback() noexcept
{
    if (!m_transaction)
        return;
    ITransaction *transaction = m_transaction;
    m_transaction = nullptr;
    try {
        const Request request(*this);
        FbApi::Status status;
        transaction->rollback(status.get());
    } catch (...) {
        try {
            transaction->release();
        } catch (...) {
        }
    }
}

FbConnection::Prepared &FbConnection::prepared(const QString &sql, ITransaction *transaction)
{
    if (Prepared *found = m_statements.value(sql))
        return *found;
    if (m_statements.size() >= kMaxCachedStatements)
        releaseStatements();

    const SqlParameters parsed = SqlParameters::parse(sql);
    const QByteArray text = Cp932::encode(parsed.sql);
    auto p = std::make_unique<Prepared>();
    FbApi::Status status;
    try {
        p->statement =
            m_attachment->prepare(status.get(), transaction, unsigned(text.size()), text.constData(),
                                  SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
        p->names = parsed.names;
        p->type = p->statement->getType(status.get());
        p->input = p->statement->getInputMetadata(status.get());
        p->output = p->statement->getOutputMetadata(status.get());
        const unsigned count = p->output->getCount(status.get());
        for (unsigned i = 0; i < count; ++i) {
            FbColumn column;
            column.name = QString::fromUtf8(p->output->getAlias(status.get(), i));
            column.relation = QString::fromUtf8(p->output->getRelation(status.get(), i));
            column.field = QString::fromUtf8(p->output->getField(status.get(), i));
            column.scale = p->output->getScale(status.get(), i);
            column.kind = kindOf(p->output->getType(status.get(), i), column.scale);
            column.byteSize = column.kind == FieldKind::Text ? int(p->output->getLength(status.get(), i)) : 0;
            column.nullable = p->output->isNullable(status.get(), i);
            p->columns << column;
        }
        p->layout = outputLayout(p->output, status.get());
    } catch (const FbException &e) {
        p->release();
        rethrow(e);
    }
    Prepared *raw = p.release();
    m_statements.insert(sql, raw);
    return *raw;
}

FbResult FbConnection::query(const QString &sql, const FbParams &params)
{
    return run(sql, params, nullptr);
}

quint64 FbConnection::execute(const QString &sql, const FbParams &params)
{
    quint64 affected = 0;
    run(sql, params, &affected);
    return affected;
}

namespace {

// The message type a value of this kind is read as, and its length.
std::pair<unsigned, unsigned> messageTypeOf(const FbColumn &column)
{
    switch (column.kind) {
    case FieldKind::SmallInt:
        return {SQL_SHORT, sizeof(qint16)};
    case FieldKind::Integer:
        return {SQL_LONG, sizeof(qint32)};
    case FieldKind::BigInt:
        return {SQL_INT64, sizeof(qint64)};
    case FieldKind::Double:
        return {SQL_DOUBLE, sizeof(double)};
    case FieldKind::Text:
        return {SQL_VARYING, unsigned(qMax(column.byteSize, 1))};
    case FieldKind::DateTime:
        return {SQL_TIMESTAMP, sizeof(ISC_TIMESTAMP)};
    case FieldKind::Date:
        return {SQL_TYPE_DATE, sizeof(ISC_DATE)};
    case FieldKind::Time:
        return {SQL_TYPE_TIME, sizeof(ISC_TIME)};
    case FieldKind::Boolean:
        return {SQL_BOOLEAN, 1};
    case FieldKind::Blob:
    case FieldKind::Other:
        break;
    }
    throw FbError(QStringLiteral("この種類の値は一度の問い合わせでは読めません: ") + column.name);
}

// A message built from its slotList: null flags and values where the metadata places them.
std::vector<unsigned char> messageOf(const std::vector<ParamSlot> &slotList, IMessageMetadata *meta,
                                     ThrowStatusWrapper *status)
{
    std::vector<unsigned char> buffer(meta->getMessageLength(status), 0);
    for (unsigned i = 0; i < slotList.size(); ++i) {
        auto *nullFlag = reinterpret_cast<short *>(&buffer[meta->getNullOffset(status, i)]);
        *nullFlag = slotList[i].isNull ? -1 : 0;
        if (slotList[i].isNull)
            continue;
        unsigned char *data = &buffer[meta->getOffset(status, i)];
        if (slotList[i].type == SQL_VARYING) {
            const quint16 length = quint16(slotList[i].bytes.size());
            std::memcpy(data, &length, sizeof length);
            std::memcpy(data + 2, slotList[i].bytes.constData(), size_t(slotList[i].bytes.size()));
        } else {
            std::memcpy(data, slotList[i].bytes.constData(), size_t(slotList[i].bytes.size()));
        }
    }
    return buffer;
}

} // namespace

QString FbConnection::Probe::selectList() const
{
    QStringList items;
    for (qsizetype i = 0; i < expressions.size() && i < columns.size(); ++i)
        items << expressions.at(i) + QStringLiteral(" AS ") + columns.at(i).name;
    return items.join(QStringLiteral(", "));
}

FbResult FbConnection::queryRow(const QString &sql, const FbParams &params, const QList<FbColumn> &columns)
{
    ensureConnected();
    if (!isRemote()) {
        // The embedded engine answers within the process: the statement prepared once is
        // cheaper than one prepared at every call.
        FbResult result = query(sql, params);
        if (result.rows.isEmpty())
            result.rows << QVector<QVariant>(result.columns.size());
        return result;
    }
    const SqlParameters parsed = SqlParameters::parse(sql);
    const QByteArray text = Cp932::encode(parsed.sql);
    FbResult result;
    result.columns = columns;
    IMetadataBuilder *builder = nullptr;
    IMessageMetadata *inputMeta = nullptr;
    IMessageMetadata *outputMeta = nullptr;
    const auto release = [&]() noexcept {
        try {
            if (builder)
                builder->release();
            if (inputMeta)
                inputMeta->release();
            if (outputMeta)
                outputMeta->release();
        } catch (...) {
        }
        builder = nullptr;
        inputMeta = nullptr;
        outputMeta = nullptr;
    };
    try {
        Request request(*this);
        FbApi::Status status;
        ITransaction *transaction = m_transaction ? m_transaction : readTransaction();

        // Without a prepared statement there is no server's description of the parameters:
        // each value travels as its own type and the server converts it where it is used.
        std::vector<ParamSlot> slotList;
        for (const QString &name : parsed.names)
            slotList.push_back(slotFor(params.value(name), SQL_VARYING, 1, kCharsetSjis0208));
        std::vector<unsigned char> input;
        if (!slotList.empty()) {
            builder = FbApi::master()->getMetadataBuilder(status.get(), unsigned(slotList.size()));
            for (unsigned i = 0; i < slotList.size(); ++i) {
                builder->setType(status.get(), i, slotList[i].type | 1u);
                builder->setLength(status.get(), i, slotList[i].length);
                builder->setScale(status.get(), i, 0);
                if (isTextType(slotList[i].type))
                    builder->setCharSet(status.get(), i, slotList[i].charset);
            }
            inputMeta = builder->getMetadata(status.get());
            builder->release();
            builder = nullptr;
            input = messageOf(slotList, inputMeta, status.get());
        }

        builder = FbApi::master()->getMetadataBuilder(status.get(), unsigned(columns.size()));
        for (int i = 0; i < columns.size(); ++i) {
            const auto [type, length] = messageTypeOf(columns.at(i));
            builder->setType(status.get(), unsigned(i), type | 1u);
            builder->setLength(status.get(), unsigned(i), length);
            builder->setScale(status.get(), unsigned(i), 0);
            if (type == SQL_VARYING)
                builder->setCharSet(status.get(), unsigned(i), kCharsetSjis0208);
        }
        outputMeta = builder->getMetadata(status.get());
        builder->release();
        builder = nullptr;
        const std::vector<OutputColumn> layout = outputLayout(outputMeta, status.get());
        std::vector<unsigned char> output(qMax(outputMeta->getMessageLength(status.get()), 1u), 0);
        // A statement that found no row leaves the message as it was: every value null.
        for (const OutputColumn &column : layout)
            *reinterpret_cast<short *>(&output[column.nullOffset]) = -1;

        try {
            m_attachment->execute(status.get(), transaction, unsigned(text.size()), text.constData(),
                                  SQL_DIALECT_V6, inputMeta, input.empty() ? nullptr : input.data(),
                                  outputMeta, output.data());
        } catch (const FbException &e) {
            // A SELECT run this way that finds no row says so with "end of stream"; its
            // message was left as it was, every value null.
            if (!FbApi::errorCodes(e).contains(isc_stream_eof))
                throw;
        }
        request.answered();
        QVector<QVariant> row(columns.size());
        for (int i = 0; i < columns.size(); ++i) {
            int tenthsOfMs = 0;
            row[i] = readValue(layout[size_t(i)], output.data(), &tenthsOfMs);
            if (tenthsOfMs != 0)
                result.finerFractions.insert({0, i}, tenthsOfMs);
        }
        result.rows << std::move(row);
        release();
    } catch (const FbException &e) {
        release();
        rethrow(e);
    } catch (...) {
        release();
        throw;
    }
    return result;
}

void FbConnection::forEachMessage(const QString &sql, const FbParams &params, const MessageVisitor &row)
{
    run(sql, params, nullptr, &row);
}

FbResult FbConnection::run(const QString &sql, const FbParams &params, quint64 *affected,
                           const MessageVisitor *visit)
{
    ensureConnected();
    const bool own = m_transaction == nullptr;
    ITransaction *transaction = m_transaction;
    FbResult result;
    IMessageMetadata *inputMeta = nullptr;
    IMetadataBuilder *builder = nullptr;
    try {
        Request request(*this);
        FbApi::Status status;
        // Reads run in the attachment's lasting read-only read-committed transaction: the
        // engine treats such a transaction as committed from its start, so it holds back no
        // garbage collection, and each read sees every commit made before it while saving the
        // two round trips a transaction of its own costs over a network. Anything that may
        // write gets a read-write transaction of its own once the statement's kind is known;
        // its end writes the transaction inventory.
        // A statement prepared before has its kind known already: it gets the right
        // transaction at once instead of being prepared in the reading one.
        // The monitoring tables hold still for the whole of a transaction: a read of them
        // gets a transaction of its own to see the present.
        const Prepared *known = own ? m_statements.value(sql) : nullptr;
        const bool reading = own && (!known || known->type == isc_info_sql_stmt_select);
        const bool monitoring = sql.contains(QLatin1String("MON$"), Qt::CaseInsensitive);
        bool ownTransaction = false;
        if (own && (!reading || monitoring)) {
            transaction = beginTransaction(reading);
            ownTransaction = true;
        } else if (own) {
            transaction = readTransaction();
        }
        try {
            Prepared &p = prepared(sql, transaction);
            result.columns = p.columns;
            if (reading && p.type != isc_info_sql_stmt_select) {
                if (ownTransaction)
                    transaction->commit(status.get());
                transaction = nullptr;
                transaction = beginTransaction(false);
                ownTransaction = true;
            }

            // Input message: the server's description with each value's own type, so that a
            // text longer than the column is refused by the server instead of cut here.
            const unsigned inCount = p.input->getCount(status.get());
            std::vector<ParamSlot> paramSlots(inCount);
            for (unsigned i = 0; i < inCount; ++i) {
                const QString name = i < unsigned(p.names.size()) ? p.names.at(int(i)) : QString();
                const QVariant value = params.value(name);
                paramSlots[i] =
                    slotFor(value, p.input->getType(status.get(), i), p.input->getLength(status.get(), i),
                            p.input->getCharSet(status.get(), i));
            }
            std::vector<unsigned char> inBuffer;
            if (inCount > 0) {
                builder = p.input->getBuilder(status.get());
                for (unsigned i = 0; i < inCount; ++i) {
                    if (paramSlots[i].isNull)
                        continue;
                    builder->setType(status.get(), i, paramSlots[i].type);
                    builder->setLength(status.get(), i, paramSlots[i].length);
                    builder->setScale(status.get(), i, 0);
                    if (isTextType(paramSlots[i].type))
                        builder->setCharSet(status.get(), i, paramSlots[i].charset);
                }
                inputMeta = builder->getMetadata(status.get());
                builder->release();
                builder = nullptr;
                inBuffer = messageOf(paramSlots, inputMeta, status.get());
            }
            unsigned char *inData = inBuffer.empty() ? nullptr : inBuffer.data();

            const unsigned outLength = p.output->getMessageLength(status.get());
            std::vector<unsigned char> outBuffer(qMax(outLength, 1u), 0);
            const unsigned outCount = p.output->getCount(status.get());
            auto readRow = [&]() {
                request.answered();
                QVector<QVariant> row;
                row.resize(int(outCount));
                const int rowIndex = int(result.rows.size());
                for (unsigned i = 0; i < outCount; ++i) {
                    int tenthsOfMs = 0;
                    row[int(i)] = readValue(p.layout[i], outBuffer.data(), &tenthsOfMs);
                    if (tenthsOfMs != 0)
                        result.finerFractions.insert({rowIndex, int(i)}, tenthsOfMs);
                }
                result.rows << std::move(row);
            };

            if (p.type == isc_info_sql_stmt_select || p.type == isc_info_sql_stmt_select_for_upd) {
                IResultSet *cursor =
                    p.statement->openCursor(status.get(), transaction, inputMeta, inData, p.output, 0);
                try {
                    while (cursor->fetchNext(status.get(), outBuffer.data()) == IStatus::RESULT_OK) {
                        if (!visit) {
                            readRow();
                        } else {
                            request.answered();
                            if (!(*visit)(p.columns, p.output, outBuffer.data()))
                                break;
                        }
                    }
                    cursor->close(status.get());
                } catch (...) {
                    cursor->release();
                    throw;
                }
            } else {
                p.statement->execute(status.get(), transaction, inputMeta, inData,
                                     outCount > 0 ? p.output : nullptr,
                                     outCount > 0 ? outBuffer.data() : nullptr);
                if (outCount > 0 && visit)
                    (*visit)(p.columns, p.output, outBuffer.data());
                else if (outCount > 0)
                    readRow();
                if (affected)
                    *affected = p.statement->getAffectedRecords(status.get());
            }
            if (inputMeta) {
                inputMeta->release();
                inputMeta = nullptr;
            }
            if (ownTransaction) {
                transaction->commit(status.get());
                transaction = nullptr;
            }
        } catch (...) {
            if (builder)
                builder->release();
            if (inputMeta)
                inputMeta->release();
            // A failed read leaves the lasting transaction as usable as before.
            if (ownTransaction && transaction) {
                try {
                    FbApi::Status rollbackStatus;
                    transaction->rollback(rollbackStatus.get());
                } catch (...) {
                    transaction->release();
                }
            }
            throw;
        }
    } catch (const FbException &e) {
        rethrow(e);
    }
    return result;
}

QByteArray FbConnection::infoRequest(const QByteArray &items)
{
    ensureConnected();
    QByteArray buffer(1024, '\0');
    try {
        const Request request(*this);
        FbApi::Status status;
        m_attachment->getInfo(status.get(), unsigned(items.size()),
                              reinterpret_cast<const unsigned char *>(items.constData()),
                              unsigned(buffer.size()), reinterpret_cast<unsigned char *>(buffer.data()));
    } catch (const FbException &e) {
        rethrow(e);
    }
    return buffer;
}

namespace {

// Walks an information reply: item (1 byte), length (2 bytes, little endian), data.
template <typename F> void forEachInfoItem(const QByteArray &reply, F &&visit)
{
    int pos = 0;
    while (pos < reply.size()) {
        const unsigned char item = uchar(reply.at(pos));
        if (item == isc_info_end || item == isc_info_truncated || pos + 3 > reply.size())
            break;
        const int length = uchar(reply.at(pos + 1)) | (uchar(reply.at(pos + 2)) << 8);
        const QByteArray data = reply.mid(pos + 3, length);
        visit(item, data);
        pos += 3 + length;
    }
}

int infoInt(const QByteArray &data)
{
    int value = 0;
    for (int i = data.size() - 1; i >= 0; --i)
        value = (value << 8) | uchar(data.at(i));
    return value;
}

} // namespace

FbConnection::ServerInfo FbConnection::serverInfo()
{
    const char items[] = {char(isc_info_version), char(isc_info_ods_version),
                          char(isc_info_ods_minor_version), char(isc_info_end)};
    const QByteArray reply = infoRequest(QByteArray(items, sizeof items));
    ServerInfo info;
    forEachInfoItem(reply, [&](unsigned char item, const QByteArray &data) {
        if (item == isc_info_version && data.size() >= 2) {
            // A count of strings, then each as length + text; the first is the server's
            // implementation and version, for example "LI-V6.3.11.33637 Firebird 3.0".
            const int length = uchar(data.at(1));
            info.version = QString::fromLatin1(data.mid(2, length));
        } else if (item == isc_info_ods_version) {
            info.odsMajor = infoInt(data);
        } else if (item == isc_info_ods_minor_version) {
            info.odsMinor = infoInt(data);
        }
    });
    return info;
}

QStringList FbConnection::attachedUsers()
{
    // The monitoring table sees the attachments of every process. The attached-users
    // information item does not: with SuperClassic each attachment has an engine instance
    // of its own and the item names only the asking attachment. It stays as the fallback
    // for servers that refuse the monitoring tables.
    try {
        const FbResult rows = query(
            QStringLiteral("SELECT MON$USER FROM MON$ATTACHMENTS WHERE COALESCE(MON$SYSTEM_FLAG, 0) = 0"));
        QStringList users;
        for (const QVector<QVariant> &row : rows.rows)
            users << row.value(0).toString().trimmed();
        if (!users.isEmpty())
            return users;
    } catch (const FbError &error) {
        if (error.isConnectionLost())
            throw;
    }
    const char items[] = {char(isc_info_user_names), char(isc_info_end)};
    QStringList users;
    forEachInfoItem(infoRequest(QByteArray(items, sizeof items)),
                    [&](unsigned char item, const QByteArray &data) {
                        if (item == isc_info_user_names && !data.isEmpty()) {
                            const int length = uchar(data.at(0));
                            users << QString::fromLatin1(data.mid(1, length));
                        }
                    });
    return users;
}

void FbConnection::createDatabase(const QString &location, const DatabaseAccount &account, int pageSize)
{
    FbApi::Status status;
    try {
        IXpbBuilder *dpb = FbApi::util()->getXpbBuilder(status.get(), IXpbBuilder::DPB, nullptr, 0);
        try {
            dpb->insertString(status.get(), isc_dpb_user_name, account.user.toUtf8().constData());
            dpb->insertString(status.get(), isc_dpb_password, account.password.toUtf8().constData());
            dpb->insertString(status.get(), isc_dpb_lc_ctype, "SJIS_0208");
            dpb->insertString(status.get(), isc_dpb_set_db_charset, "SJIS_0208");
            dpb->insertInt(status.get(), isc_dpb_page_size, pageSize);
            dpb->insertInt(status.get(), isc_dpb_sql_dialect, 3);
            const QByteArray path = locationBytes(location);
            FbApi::clearStaleErrno();
            IAttachment *attachment = FbApi::provider()->createDatabase(status.get(), path.constData(),
                                                                        dpb->getBufferLength(status.get()),
                                                                        dpb->getBuffer(status.get()));
            FbApi::clearStaleErrno();
            attachment->detach(status.get());
        } catch (...) {
            dpb->dispose();
            throw;
        }
        dpb->dispose();
    } catch (const FbException &e) {
        FbApi::rethrow(e);
    }
}

void FbConnection::dropDatabase(const QString &location, const DatabaseAccount &account)
{
    FbConnection doomed(QStringLiteral("DROP"));
    doomed.setDatabase(location);
    doomed.setAccount(account);
    doomed.connect();
    FbApi::Status status;
    try {
        doomed.m_attachment->dropDatabase(status.get());
    } catch (const FbException &e) {
        FbApi::rethrow(e);
    }
    // A dropped database takes its attachment with it.
    doomed.m_attachment = nullptr;
}
