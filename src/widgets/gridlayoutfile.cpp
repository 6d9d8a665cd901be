/*
 * Turns grid columns into JSON and back, and moves that text to and from disk. Reading runs from
 * read through fromJson to readColumn and its helpers, which throw ClockLogError at the first bad
 * value, so the caller gets a whole list or none. Writing runs from write through toJson and
 * reports failure as false instead of throwing. Both directions share the key constants, so
 * renaming one makes layouts already saved unreadable. Matching against the window's own columns
 * is a separate step: read does not call keepKnown, so its caller has to.
 */
#include "gridlayoutfile.h"

#include "clocklogerror.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSaveFile>

#include <algorithm>

namespace {

const QString kFormat = QStringLiteral("ClockLog grid layout");
constexpr int kVersion = 1;

const QString kFieldKey = QStringLiteral("field");
const QString kWidthKey = QStringLiteral("width");
const QString kVisibleKey = QStringLiteral("visible");
const QString kAlignmentKey = QStringLiteral("alignment");
const QString kFontKey = QStringLiteral("font");
const QString kTitleKey = QStringLiteral("title");
const QString kTitleAlignmentKey = QStringLiteral("titleAlignment");

// Vertical flags are masked off first. Whatever is neither centred nor right, such as AlignJustify
// or no flag at all, is stored as "left" and so comes back as AlignLeft.
QString alignmentName(Qt::Alignment alignment)
{
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    if (horizontal & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (horizontal & Qt::AlignRight)
        return QStringLiteral("right");
    return QStringLiteral("left");
}

QJsonObject fontObject(const QFont &font)
{
    QJsonObject object;
    // The list can be empty when the font carries just a single family name; that name is then
    // stored as a list of one, because readFont accepts nothing but an array.
    QStringList families = font.families();
    if (families.isEmpty())
        families << font.family();
    object.insert(QStringLiteral("families"), QJsonArray::fromStringList(families));
    // pixelSize() is -1 for a font sized in points. Exactly one of the two size keys is written,
    // and readFont tells the unit by which one is there.
    if (font.pixelSize() > 0)
        object.insert(QStringLiteral("pixelSize"), font.pixelSize());
    else
        object.insert(QStringLiteral("pointSize"), font.pointSizeF());
    object.insert(QStringLiteral("bold"), font.bold());
    object.insert(QStringLiteral("italic"), font.italic());
    return object;
}

// Being noreturn, it lets readAlignment end without a return value and lets the other readers go
// on after a failed check without an else.
[[noreturn]] void unreadable(const QString &detail)
{
    throw ClockLogError(detail);
}

QString columnDetail(qsizetype index, const QString &what)
{
    // Positions count from zero in the code and from one in the message: index 0 is reported as
    // column 1.
    return QStringLiteral("%1列目の %2 が正しくありません。").arg(index + 1).arg(what);
}

Qt::Alignment readAlignment(const QJsonObject &column, const QString &key, qsizetype index)
{
    // A missing or non-string value becomes an empty string here, matches none of the names and
    // ends in the throw. The comparison is case-sensitive, so "Left" is refused too.
    const QString name = column.value(key).toString();
    if (name == QLatin1String("left"))
        return Qt::AlignLeft;
    if (name == QLatin1String("center"))
        return Qt::AlignHCenter;
    if (name == QLatin1String("right"))
        return Qt::AlignRight;
    unreadable(columnDetail(index, key));
}

bool readBool(const QJsonObject &object, const QString &key, qsizetype index)
{
    const QJsonValue value = object.value(key);
    // The type is tested first because toBool() gives false for anything that is not a boolean:
    // "visible": 1 would otherwise hide the column without a word.
    if (!value.isBool())
        unreadable(columnDetail(index, key));
    return value.toBool();
}

QFont readFont(const QJsonObject &column, qsizetype index)
{
    const QJsonValue value = column.value(kFontKey);
    if (!value.isObject())
        unreadable(columnDetail(index, kFontKey));
    const QJsonObject object = value.toObject();

    QFont font;
    const QJsonValue familiesValue = object.value(QStringLiteral("families"));
    if (!familiesValue.isArray())
        unreadable(columnDetail(index, QStringLiteral("font.families")));
    QStringList families;
    for (const QJsonValue &family : familiesValue.toArray()) {
        if (!family.isString())
            unreadable(columnDetail(index, QStringLiteral("font.families")));
        families << family.toString();
    }
    // An empty families array is accepted and leaves the default font's family in place.
    if (!families.isEmpty())
        font.setFamilies(families);

    // pixelSize wins when both sizes are present, and a bad one is an error rather than a reason
    // to try pointSize. toInt(-1) gives -1 for text and for fractions, so 12.5 is refused here,
    // while a pointSize of 10.5 is fine.
    if (object.contains(QStringLiteral("pixelSize"))) {
        const int pixels = object.value(QStringLiteral("pixelSize")).toInt(-1);
        if (pixels <= 0)
            unreadable(columnDetail(index, QStringLiteral("font.pixelSize")));
        font.setPixelSize(pixels);
    } else {
        const double points = object.value(QStringLiteral("pointSize")).toDouble(-1);
        if (!(points > 0))
            unreadable(columnDetail(index, QStringLiteral("font.pointSize")));
        font.setPointSizeF(points);
    }
    font.setBold(readBool(object, QStringLiteral("bold"), index));
    font.setItalic(readBool(object, QStringLiteral("italic"), index));
    return font;
}

GridColumn readColumn(const QJsonValue &value, qsizetype index)
{
    if (!value.isObject())
        unreadable(QStringLiteral("%1列目が列の設定ではありません。").arg(index + 1));
    const QJsonObject object = value.toObject();

    GridColumn column;
    column.fieldName = object.value(kFieldKey).toString();
    if (column.fieldName.isEmpty())
        unreadable(columnDetail(index, kFieldKey));
    // Zero is a valid width. A missing width, the text "53" or the fraction 53.5 all turn into -1
    // and are refused.
    column.width = object.value(kWidthKey).toInt(-1);
    if (column.width < 0)
        unreadable(columnDetail(index, kWidthKey));
    column.visible = readBool(object, kVisibleKey, index);
    column.alignment = readAlignment(object, kAlignmentKey, index);
    column.font = readFont(object, index);
    const QJsonValue title = object.value(kTitleKey);
    // Unlike the field name, a title may be empty, so the test is for its type: "" passes, a
    // missing title does not.
    if (!title.isString())
        unreadable(columnDetail(index, kTitleKey));
    column.title = title.toString();
    column.titleAlignment = readAlignment(object, kTitleAlignmentKey, index);
    return column;
}

} // namespace

namespace GridLayoutFile {

QString filePath(const QString &folder, const QString &windowName)
{
    return QDir(folder).filePath(windowName + QStringLiteral(".grd"));
}

QByteArray toJson(const QList<GridColumn> &columns)
{
    QJsonArray array;
    for (const GridColumn &column : columns) {
        QJsonObject object;
        object.insert(kFieldKey, column.fieldName);
        object.insert(kWidthKey, column.width);
        object.insert(kVisibleKey, column.visible);
        object.insert(kAlignmentKey, alignmentName(column.alignment));
        object.insert(kFontKey, fontObject(column.font));
        object.insert(kTitleKey, column.title);
        object.insert(kTitleAlignmentKey, alignmentName(column.titleAlignment));
        array.append(object);
    }
    // QJsonObject keeps its keys sorted, so the saved text does not follow the order of these
    // inserts. Only the order of the columns array carries meaning.
    QJsonObject root;
    root.insert(QStringLiteral("format"), kFormat);
    root.insert(QStringLiteral("version"), kVersion);
    root.insert(QStringLiteral("columns"), array);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QList<GridColumn> fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        unreadable(QStringLiteral("%1 文字目: %2").arg(error.offset + 1).arg(error.errorString()));
    const QJsonObject root = document.object();
    // The format is checked before the version, so that some other JSON file is reported as not
    // being a layout rather than as an unsupported version.
    if (!document.isObject() || root.value(QStringLiteral("format")).toString() != kFormat)
        unreadable(QStringLiteral("グリッドの列設定ではありません。"));
    // Only an exact match passes: older and newer numbers are refused alike, so raising kVersion
    // shuts out existing files unless this test changes with it.
    if (root.value(QStringLiteral("version")).toInt(-1) != kVersion)
        unreadable(QStringLiteral("この版の列設定には対応していません。"));
    const QJsonValue columns = root.value(QStringLiteral("columns"));
    if (!columns.isArray())
        unreadable(QStringLiteral("列の一覧がありません。"));

    // An empty columns array is valid and gives an empty list.
    QList<GridColumn> result;
    const QJsonArray array = columns.toArray();
    for (qsizetype i = 0; i < array.size(); ++i)
        result << readColumn(array.at(i), i);
    return result;
}

QList<GridColumn> read(const QString &path)
{
    const QString heading =
        QStringLiteral("グリッドの列設定ファイル「%1」を読み込めません。\r\n\r\n").arg(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ClockLogError(heading + file.errorString());
    const QByteArray content = file.readAll();
    // readAll() returns whatever it got even when reading broke off, so only error() shows a
    // failure. Without this test a cut-off file would be reported as malformed JSON.
    if (file.error() != QFileDevice::NoError)
        throw ClockLogError(heading + file.errorString());
    try {
        return fromJson(content);
    } catch (const ClockLogError &error) {
        // fromJson knows only the text, not where it came from; the path is put in front of its
        // message here.
        throw ClockLogError(heading + error.message());
    }
}

QList<GridColumn> keepKnown(const QList<GridColumn> &loaded, const QList<GridColumn> &designed)
{
    QList<GridColumn> kept;
    for (const GridColumn &column : loaded) {
        // The first designed column with the same name wins. Repeated loaded columns are all kept
        // and absent designed ones are not added: loaded A, X, A against designed A, B gives A, A.
        const auto match = std::find_if(designed.cbegin(), designed.cend(),
                                        [&](const GridColumn &d) { return d.fieldName == column.fieldName; });
        if (match == designed.cend())
            continue;
        GridColumn known = column;
        // The designed column's own copy of the name, so that nothing taken from the file
        // travels further than the comparison above.
        known.fieldName = match->fieldName;
        known.imeMode = match->imeMode;
        kept << known;
    }
    return kept;
}

bool write(const QString &folder, const QString &windowName, const QList<GridColumn> &columns)
{
    if (folder.isEmpty())
        return false;
    // Only the last level: a missing parent means the folder setting is wrong, and
    // guessing a tree of folders into existence would hide that.
    if (!QDir(folder).exists())
        QDir().mkdir(folder);
    // Asking the disk again, instead of using mkdir's result, treats a folder that was already
    // there and one just made alike.
    if (!QDir(folder).exists())
        return false;
    // QSaveFile writes to a temporary file and replaces the real one in commit(). Each return
    // before that drops the temporary file and leaves the previous layout untouched.
    QSaveFile file(filePath(folder, windowName));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(toJson(columns)) < 0)
        return false;
    // Errors that show up only when buffered data reaches the disk surface here, so this result
    // decides whether the layout was saved.
    return file.commit();
}

} // namespace GridLayoutFile
