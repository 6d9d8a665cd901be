/*
 * Loads a compound file into a tree of entries and builds a new compound file from that tree, both
 * through libgsf. Reading and writing walk the tree recursively in the same child order, and class
 * ids travel with the storages. Once read returns, the container depends on neither the source
 * file nor libgsf objects, so write can be called repeatedly with different data. Failures surface
 * as XlsError, and the library's objects are released on every path by GsfPtr.
 */
#include "olecontainer.h"

#include "xlserror.h"

#include <QFile>
#include <QFileInfo>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include <limits>
#include <memory>
#include <mutex>

namespace {

// Both read and write call this first, since either may be the first use of libgsf. call_once
// keeps simultaneous first calls from initialising it twice.
void ensureGsf()
{
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

// Gives up the one reference held by the owning pointer; objects that libgsf links to each other
// keep their own references.
struct GObjectUnref
{
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T> using GsfPtr = std::unique_ptr<T, GObjectUnref>;

// Takes ownership of the error: it is freed here after its text is copied, so the caller must not
// touch it again. Null yields a generic message.
QString takeMessage(GError *error)
{
    if (!error)
        return QStringLiteral("不明なエラー");
    const QString message = QString::fromUtf8(error->message);
    g_error_free(error);
    return message;
}

// Yields 16 bytes in every case, all zero when the storage is not an OLE one.
QByteArray classIdOf(GsfInfile *storage)
{
    QByteArray id(16, '\0');
    if (GSF_IS_INFILE_MSOLE(storage))
        gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(storage), reinterpret_cast<guint8 *>(id.data()));
    return id;
}

// Reads the stream in one piece. The size is checked before the buffer is allocated, and an empty
// stream returns without a read.
QByteArray readAll(GsfInput *input, const QString &path)
{
    const gsf_off_t size = gsf_input_size(input);
    if (size < 0 || size > std::numeric_limits<int>::max())
        throw XlsError(QStringLiteral("%1 を読み込めません (ストリームが大きすぎます)。").arg(path));
    QByteArray data(qsizetype(size), '\0');
    if (size > 0 && !gsf_input_read(input, size_t(size), reinterpret_cast<guint8 *>(data.data())))
        throw XlsError(QStringLiteral("%1 を読み込めません (ストリームを読めません)。").arg(path));
    return data;
}

// Fills the given entry depth first, in index order; path serves error messages only.
void readChildren(GsfInfile *storage, OleContainer::Entry &into, const QString &path)
{
    const int count = gsf_infile_num_children(storage);
    for (int i = 0; i < count; ++i) {
        GsfPtr<GsfInput> child(gsf_infile_child_by_index(storage, i));
        if (!child)
            throw XlsError(QStringLiteral("%1 を読み込めません (要素 %2 を開けません)。").arg(path).arg(i));
        OleContainer::Entry entry;
        entry.name = QByteArray(gsf_infile_name_by_index(storage, i));
        GsfInfile *asStorage = GSF_IS_INFILE(child.get()) ? GSF_INFILE(child.get()) : nullptr;
        // The type test alone does not tell storages from streams, because libgsf can present a
        // stream as an infile too. The child count decides: negative for a stream, 0 for an empty
        // storage.
        if (asStorage && gsf_infile_num_children(asStorage) >= 0) {
            entry.storage = true;
            entry.classId = classIdOf(asStorage);
            readChildren(asStorage, entry, path);
        } else {
            entry.data = readAll(child.get(), path);
        }
        into.children.push_back(std::move(entry));
    }
}

// Copies a level of the tree, then descends. The replacement applies at the top level only, so a
// stream of the same name inside a nested storage keeps its own data. If no name matches, every
// stream is written as it was read.
void writeChildren(GsfOutfile *storage, const OleContainer::Entry &from, const QByteArray &streamName,
                   const QByteArray &streamData, bool topLevel)
{
    for (const OleContainer::Entry &entry : from.children) {
        GsfPtr<GsfOutput> child(gsf_outfile_new_child(storage, entry.name.constData(), entry.storage));
        if (!child)
            throw XlsError(QStringLiteral("Excelファイルを組み立てられません (%1)。")
                               .arg(QString::fromUtf8(entry.name)));
        if (entry.storage) {
            if (entry.classId.size() == 16 && GSF_IS_OUTFILE_MSOLE(child.get()))
                gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(child.get()),
                                               reinterpret_cast<const guint8 *>(entry.classId.constData()));
            writeChildren(GSF_OUTFILE(child.get()), entry, streamName, streamData, false);
        } else {
            const QByteArray &data = (topLevel && entry.name == streamName) ? streamData : entry.data;
            if (!data.isEmpty() && !gsf_output_write(child.get(), size_t(data.size()),
                                                     reinterpret_cast<const guint8 *>(data.constData())))
                throw XlsError(QStringLiteral("Excelファイルを組み立てられません (%1)。")
                                   .arg(QString::fromUtf8(entry.name)));
        }
        // Closed explicitly, before the parent, because releasing the pointer would discard a
        // failure reported at this stage.
        if (!gsf_output_close(child.get()))
            throw XlsError(QStringLiteral("Excelファイルを組み立てられません (%1)。")
                               .arg(QString::fromUtf8(entry.name)));
    }
}

} // namespace

OleContainer OleContainer::read(const QString &path)
{
    ensureGsf();
    const QFileInfo info(path);
    if (!info.exists())
        throw XlsError(QStringLiteral("%1 が見つかりません。").arg(path));
    if (!info.isFile())
        throw XlsError(QStringLiteral("%1 はファイルではありません。").arg(path));

    // Must start as null for GLib. It can be passed to the second call as well, because a
    // successful first call leaves it null.
    GError *error = nullptr;
    GsfPtr<GsfInput> input(gsf_input_stdio_new(QFile::encodeName(path).constData(), &error));
    if (!input)
        throw XlsError(QStringLiteral("%1 を読み込めません: %2").arg(path, takeMessage(error)));

    GsfPtr<GsfInfile> ole(gsf_infile_msole_new(input.get(), &error));
    if (!ole) {
        // The library's text is dropped in favour of a plainer message, but the error still has to
        // be freed.
        if (error)
            g_error_free(error);
        throw XlsError(
            QStringLiteral("%1 は Excel 97-2003 形式 (.xls) のファイルではありません。").arg(path));
    }

    // The root is not among its own children, so its class id is copied separately.
    OleContainer container;
    container.m_root.storage = true;
    container.m_root.classId = classIdOf(ole.get());
    readChildren(ole.get(), container.m_root, path);
    return container;
}

// Names are compared byte for byte, including case. The pointer refers into this container and
// must not outlive it.
const OleContainer::Entry *OleContainer::child(const QByteArray &name) const
{
    for (const Entry &entry : m_root.children) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

QByteArray OleContainer::write(const QByteArray &streamName, const QByteArray &streamData) const
{
    ensureGsf();
    GsfPtr<GsfOutput> sink(gsf_output_memory_new());
    QByteArray bytes;
    {
        // The block ends the root's life before the sink is read; the sink is declared outside so
        // that it survives.
        GsfPtr<GsfOutfile> ole(gsf_outfile_msole_new(sink.get()));
        if (!ole)
            throw XlsError(QStringLiteral("Excelファイルを組み立てられません。"));
        if (m_root.classId.size() == 16)
            gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(ole.get()),
                                           reinterpret_cast<const guint8 *>(m_root.classId.constData()));
        writeChildren(ole.get(), m_root, streamName, streamData, true);
        // Closing the root writes the directory and the allocation tables.
        if (!gsf_output_close(GSF_OUTPUT(ole.get())))
            throw XlsError(QStringLiteral("Excelファイルを組み立てられません。"));
    }
    const gsf_off_t size = gsf_output_size(sink.get());
    const guint8 *data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.get()));
    if (size <= 0 || !data)
        throw XlsError(QStringLiteral("Excelファイルを組み立てられません。"));
    // Makes a copy, because the buffer belongs to the sink, which is released on return.
    bytes = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
    return bytes;
}
