#include "fbconnection.h"

#include "cp932.h"
#include "datetimes.h"
#include "fbapi.h"
#include "fberror.h"
#include "sqlparameters.h"

#include <QElapsedTimer>

#include <cstring>
#include <vector>

using namespace Firebird;

namespace {

constexpr int kMaxCachedStatements = 128;
constexpr int kReopenPauseSeconds = 3;
constexpr int kConnectTimeoutSeconds = 10;
constexpr unsigned kCharsetNone = 0;
constexpr unsigned kCharsetOctets = 1;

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

double scaled(qint64 value, int scale)
{
    double result = double(value);
    for (int i = 0; i < -scale; ++i)
        result /= 10.0;
    return result;
}

QDate decodeDate(ISC_DATE date)
{
    unsigned y = 0, m = 0, d = 0;
    FbApi::util()->decodeDate(date, &y, &m, &d);
    return QDate(int(y), int(m), int(d));
}

QTime decodeTime(ISC_TIME time)
{
    unsigned h = 0, mi = 0, s = 0, fractions = 0;
    FbApi::util()->decodeTime(time, &h, &mi, &s, &fractions);
    return QTime(int(h), int(mi), int(s), int(fractions / 10));
}

ISC_DATE encodeDate(const QDate &date)
{
    return FbApi::util()->encodeDate(unsigned(date.year()), unsigned(date.month()), unsigned(date.day()));
}

ISC_TIME encodeTime(const QTime &time)
{
    return FbApi::util()->encodeTime(unsigned(time.hour()), unsigned(time.minute()), unsigned(time.second()),
                                     unsigned(time.msec()) * 10);
}

// Where and how an output column lies in the fetched message. Read once per statement: asking
// the metadata object costs several interface calls per value, and a month's export reads
// over a hundred thousand values.
struct OutputColumn
{
    unsigned nullOffset = 0;
    unsigned offset = 0;
    unsigned type = 0; // without the nullable bit
    int scale = 0;
    unsigned length = 0;
    unsigned charset = 0;
};

std::vector<OutputColumn> outputLayout(IMessageMetadata *meta, ThrowStatusWrapper *status)
{
    std::vector<OutputColumn> layout(meta->getCount(status));
    for (unsigned i = 0; i < layout.size(); ++i) {
        OutputColumn &c = layout[i];
        c.nullOffset = meta->getNullOffset(status, i);
        c.offset = meta->getOffset(status, i);
        c.type = meta->getType(status, i) & ~1u;
        c.scale = meta->getScale(status, i);
        c.length = meta->getLength(status, i);
        c.charset = meta->getCharSet(status, i);
    }
    return layout;
}

QVariant readValue(const OutputColumn &column, const unsigned char *buffer)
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
        return DateTimes::make(decodeDate(v.timestamp_date), decodeTime(v.timestamp_time));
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

FbConnection::FbConnection(const QString &name, QObject *parent)
    : QObject(parent), m_name(name)
{
}

FbConnection::~FbConnection()
{
    disconnect();
}

void FbConnection::connect()
{
    if (m_attachment)
        return;
    FbApi::Status status;
    try {
        IXpbBuilder *dpb = FbApi::util()->getXpbBuilder(status.get(), IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(status.get(), isc_dpb_user_name, m_account.user.toUtf8().constData());
        dpb->insertString(status.get(), isc_dpb_password, m_account.password.toUtf8().constData());
        dpb->insertString(status.get(), isc_dpb_lc_ctype, "SJIS_0208");
        dpb->insertInt(status.get(), isc_dpb_connect_timeout, kConnectTimeoutSeconds);
        const QByteArray location = locationBytes(m_database);
        try {
            m_attachment = FbApi::provider()->attachDatabase(status.get(), location.constData(),
                                                             dpb->getBufferLength(status.get()),
                                                             dpb->getBuffer(status.get()));
        } catch (...) {
            dpb->dispose();
            throw;
        }
        dpb->dispose();
    } catch (const FbException &e) {
        FbApi::rethrow(e);
    }
    try {
        setSessionVariables();
    } catch (...) {
        // An attachment without them would record its changes as some other program's.
        dropAttachment();
        throw;
    }
    m_openedOnce = true;
    m_lastFailedReopen = {};
    emit connectionChanged(true);
}

void FbConnection::setSessionVariables()
{
    for (auto it = m_sessionVariables.cbegin(); it != m_sessionVariables.cend(); ++it) {
        query(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', CAST(:NAME AS VARCHAR(80)), "
                             "CAST(:VALUE AS VARCHAR(255))) FROM RDB$DATABASE"),
              {{QStringLiteral("NAME"), it.key()}, {QStringLiteral("VALUE"), it.value()}});
    }
}

void FbConnection::disconnect() noexcept
{
    if (!m_attachment)
        return;
    rollback();
    releaseStatements();
    try {
        FbApi::Status status;
        m_attachment->detach(status.get());
        m_attachment = nullptr;
    } catch (...) {
        // The server may already be gone; drop our side of the attachment.
        dropAttachment();
    }
    m_attachment = nullptr;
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
        if (m_attachment)
            m_attachment->release();
    } catch (...) {
    }
    const bool was = m_attachment != nullptr;
    m_attachment = nullptr;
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

void FbConnection::ensureConnected()
{
    if (m_attachment)
        return;
    if (!m_openedOnce)
        throw FbError(QStringLiteral("データベースに接続されていません。"));
    if (m_lastFailedReopen.isValid() &&
        m_lastFailedReopen.secsTo(QDateTime::currentDateTimeUtc()) < kReopenPauseSeconds)
        throw FbError(m_lastReopenError);
    try {
        connect();
    } catch (const FbError &e) {
        m_lastFailedReopen = QDateTime::currentDateTimeUtc();
        m_lastReopenError = e.message();
        throw;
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
        transaction = m_attachment->startTransaction(status.get(), tpb->getBufferLength(status.get()),
                                                     tpb->getBuffer(status.get()));
    } catch (...) {
        tpb->dispose();
        throw;
    }
    tpb->dispose();
    return transaction;
}

void FbConnection::startTransaction()
{
    if (m_transaction)
        throw FbError(QStringLiteral("トランザクションはすでに開始されています。"));
    ensureConnected();
    try {
        m_transaction = beginTransaction(false);
    } catch (const FbException &e) {
        try {
            FbApi::rethrow(e);
        } catch (const FbError &error) {
            if (error.isConnectionLost())
                dropAttachment();
            throw;
        }
    }
}

void FbConnection::commit()
{
    if (!m_transaction)
        return;
    ITransaction *transaction = m_transaction;
    try {
        FbApi::Status status;
        transaction->commit(status.get());
        m_transaction = nullptr;
    } catch (const FbException &e) {
        // A transaction that cannot commit is rolled back so that nothing is left half done.
        rollback();
        try {
            FbApi::rethrow(e);
        } catch (const FbError &error) {
            if (error.isConnectionLost())
                dropAttachment();
            throw;
        }
    }
}

void FbConnection::rollback() noexcept
{
    if (!m_transaction)
        return;
    ITransaction *transaction = m_transaction;
    m_transaction = nullptr;
    try {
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
        p->statement = m_attachment->prepare(status.get(), transaction, unsigned(text.size()), text.constData(),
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
        FbApi::rethrow(e);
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

FbResult FbConnection::run(const QString &sql, const FbParams &params, quint64 *affected)
{
    ensureConnected();
    const bool own = m_transaction == nullptr;
    ITransaction *transaction = m_transaction;
    FbResult result;
    IMessageMetadata *inputMeta = nullptr;
    IMetadataBuilder *builder = nullptr;
    try {
        FbApi::Status status;
        // A read-only read-committed transaction is committed by the engine as it starts, so
        // a read of its own costs nothing; a read-write one writes the transaction inventory
        // when it ends, a synchronous write per statement with forced writes on. Reads get
        // the former; anything that may write gets the latter once the statement's kind is
        // known.
        // A statement prepared before has its kind known already: it gets the right
        // transaction at once instead of a read-only one to prepare in, committed unused.
        const Prepared *known = own ? m_statements.value(sql) : nullptr;
        const bool readOnly = own && (!known || known->type == isc_info_sql_stmt_select);
        if (own)
            transaction = beginTransaction(readOnly);
        try {
            Prepared &p = prepared(sql, transaction);
            result.columns = p.columns;
            if (readOnly && p.type != isc_info_sql_stmt_select) {
                transaction->commit(status.get());
                transaction = nullptr;
                transaction = beginTransaction(false);
            }

            // Input message: the server's description with each value's own type, so that a
            // text longer than the column is refused by the server instead of cut here.
            const unsigned inCount = p.input->getCount(status.get());
            std::vector<ParamSlot> paramSlots(inCount);
            for (unsigned i = 0; i < inCount; ++i) {
                const QString name = i < unsigned(p.names.size()) ? p.names.at(int(i)) : QString();
                const QVariant value = params.value(name);
                paramSlots[i] = slotFor(value, p.input->getType(status.get(), i), p.input->getLength(status.get(), i),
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
                inBuffer.assign(inputMeta->getMessageLength(status.get()), 0);
                for (unsigned i = 0; i < inCount; ++i) {
                    auto *nullFlag = reinterpret_cast<short *>(&inBuffer[inputMeta->getNullOffset(status.get(), i)]);
                    *nullFlag = paramSlots[i].isNull ? -1 : 0;
                    if (paramSlots[i].isNull)
                        continue;
                    unsigned char *data = &inBuffer[inputMeta->getOffset(status.get(), i)];
                    if (paramSlots[i].type == SQL_VARYING) {
                        const quint16 length = quint16(paramSlots[i].bytes.size());
                        std::memcpy(data, &length, sizeof length);
                        std::memcpy(data + 2, paramSlots[i].bytes.constData(), size_t(paramSlots[i].bytes.size()));
                    } else {
                        std::memcpy(data, paramSlots[i].bytes.constData(), size_t(paramSlots[i].bytes.size()));
                    }
                }
            }
            unsigned char *inData = inBuffer.empty() ? nullptr : inBuffer.data();

            const unsigned outLength = p.output->getMessageLength(status.get());
            std::vector<unsigned char> outBuffer(qMax(outLength, 1u), 0);
            const unsigned outCount = p.output->getCount(status.get());
            auto readRow = [&]() {
                QVector<QVariant> row;
                row.resize(int(outCount));
                for (unsigned i = 0; i < outCount; ++i)
                    row[int(i)] = readValue(p.layout[i], outBuffer.data());
                result.rows << std::move(row);
            };

            if (p.type == isc_info_sql_stmt_select || p.type == isc_info_sql_stmt_select_for_upd) {
                IResultSet *cursor = p.statement->openCursor(status.get(), transaction, inputMeta, inData,
                                                             p.output, 0);
                try {
                    while (cursor->fetchNext(status.get(), outBuffer.data()) == IStatus::RESULT_OK)
                        readRow();
                    cursor->close(status.get());
                } catch (...) {
                    cursor->release();
                    throw;
                }
            } else {
                p.statement->execute(status.get(), transaction, inputMeta, inData,
                                     outCount > 0 ? p.output : nullptr, outCount > 0 ? outBuffer.data() : nullptr);
                if (outCount > 0)
                    readRow();
                if (affected)
                    *affected = p.statement->getAffectedRecords(status.get());
            }
            if (inputMeta) {
                inputMeta->release();
                inputMeta = nullptr;
            }
            if (own) {
                transaction->commit(status.get());
                transaction = nullptr;
            }
        } catch (...) {
            if (builder)
                builder->release();
            if (inputMeta)
                inputMeta->release();
            if (own && transaction) {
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
        try {
            FbApi::rethrow(e);
        } catch (const FbError &error) {
            if (error.isConnectionLost())
                dropAttachment();
            throw;
        }
    }
    return result;
}

QByteArray FbConnection::infoRequest(const QByteArray &items)
{
    ensureConnected();
    QByteArray buffer(1024, '\0');
    try {
        FbApi::Status status;
        m_attachment->getInfo(status.get(), unsigned(items.size()),
                              reinterpret_cast<const unsigned char *>(items.constData()), unsigned(buffer.size()),
                              reinterpret_cast<unsigned char *>(buffer.data()));
    } catch (const FbException &e) {
        try {
            FbApi::rethrow(e);
        } catch (const FbError &error) {
            if (error.isConnectionLost())
                dropAttachment();
            throw;
        }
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
        const FbResult rows =
            query(QStringLiteral("SELECT MON$USER FROM MON$ATTACHMENTS WHERE COALESCE(MON$SYSTEM_FLAG, 0) = 0"));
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
    forEachInfoItem(infoRequest(QByteArray(items, sizeof items)), [&](unsigned char item, const QByteArray &data) {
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
            IAttachment *attachment = FbApi::provider()->createDatabase(
                status.get(), path.constData(), dpb->getBufferLength(status.get()), dpb->getBuffer(status.get()));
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
