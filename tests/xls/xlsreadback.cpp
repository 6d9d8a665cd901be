/*
 * Runs a Python script on an .xls file in a child process and answers lookups from the JSON object
 * it prints. read() picks an interpreter, waits for the script and keeps either the parsed object
 * or an error text, never both. The lookups walk that object by sheet position, then take the
 * sheet's own "cells" list for values or its "formulas" map for formulas. A step that finds
 * nothing yields an empty value instead of an error, so isValid() has to be asked first.
 */
#include "xlsreadback.h"

#include "testenvironment.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

namespace {

bool hasXlrd(const QString &python)
{
    // A failed import ends Python with a non-zero code. waitForFinished() is also false when the
    // program cannot start or takes over 30 seconds.
    QProcess process;
    process.start(python, {QStringLiteral("-c"), QStringLiteral("import xlrd")});
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

QString XlsReadBack::python()
{
    // Searched once per process: an empty result is kept too, so xlrd installed later is not
    // noticed until a restart.
    static const QString found = [] {
        // Debian's python3-xlrd belongs to the system interpreter, which a PATH may hide.
        const QStringList candidates = {QStringLiteral("/usr/bin/python3"),
                                        QStandardPaths::findExecutable(QStringLiteral("python3"))};
        for (const QString &candidate : candidates) {
            // findExecutable() gives an empty string when PATH has no python3.
            if (!candidate.isEmpty() && QFileInfo(candidate).isExecutable() && hasXlrd(candidate))
                return candidate;
        }
        return QString();
    }();
    return found;
}

XlsReadBack XlsReadBack::read(const QString &path)
{
    XlsReadBack result;
    const QString interpreter = python();
    if (interpreter.isEmpty()) {
        result.m_error = QStringLiteral("no python3 with xlrd (install python3-xlrd)");
        return result;
    }
    const QString script = TestEnvironment::sourceDir() + QStringLiteral("/tests/xls/xlsreadback.py");
    QProcess process;
    process.start(interpreter, {script, path});
    if (!process.waitForFinished(120000)) {
        result.m_error = QStringLiteral("xlsreadback.py did not finish");
        return result;
    }
    const QByteArray output = process.readAllStandardOutput();
    // The exit code means something only after a normal exit, so a crash is tested first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        result.m_error = QStringLiteral("xlsreadback.py failed: %1")
                             .arg(QString::fromUtf8(process.readAllStandardError()));
        return result;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(output, &parseError);
    // A parse error leaves a null document, which is no object either, so one test covers broken
    // JSON and a top level that is an array.
    if (!document.isObject()) {
        result.m_error = QStringLiteral("xlsreadback.py printed no JSON: %1").arg(parseError.errorString());
        return result;
    }
    result.m_json = document.object();
    return result;
}

QJsonArray XlsReadBack::cells(int sheet) const
{
    return m_json.value(QStringLiteral("cells"))
        .toArray()
        .at(sheet)
        .toObject()
        .value(QStringLiteral("cells"))
        .toArray();
}

QJsonObject XlsReadBack::cell(int sheet, int row, int column) const
{
    for (const QJsonValue &value : cells(sheet)) {
        const QJsonObject cell = value.toObject();
        if (cell.value(QStringLiteral("r")).toInt() == row &&
            cell.value(QStringLiteral("c")).toInt() == column)
            return cell;
    }
    return {};
}

QString XlsReadBack::formula(int sheet, int row, int column) const
{
    // Formulas are keyed by "row,column": row 2, column 5 is looked up as "2,5". at() gives an
    // undefined value for a sheet out of range, and the rest of the chain turns that into an empty
    // string.
    return m_json.value(QStringLiteral("cells"))
        .toArray()
        .at(sheet)
        .toObject()
        .value(QStringLiteral("formulas"))
        .toObject()
        .value(QStringLiteral("%1,%2").arg(row).arg(column))
        .toObject()
        .value(QStringLiteral("text"))
        .toString();
}

QString XlsReadBack::formulaTokens(int sheet, int row, int column) const
{
    return m_json.value(QStringLiteral("cells"))
        .toArray()
        .at(sheet)
        .toObject()
        .value(QStringLiteral("formulas"))
        .toObject()
        .value(QStringLiteral("%1,%2").arg(row).arg(column))
        .toObject()
        .value(QStringLiteral("tokens"))
        .toString();
}

QStringList XlsReadBack::problems() const
{
    QStringList list;
    for (const QJsonValue &value : m_json.value(QStringLiteral("problems")).toArray())
        list << value.toString();
    return list;
}
