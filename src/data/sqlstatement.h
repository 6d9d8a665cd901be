#pragma once

#include "fbconnection.h"

#include <QString>

// A named statement object of a data module: a connection, a statement text set per use and
// its parameters.
class SqlStatement final
{
public:
    SqlStatement(FbConnection &connection, const QString &sql = {})
        : m_connection(connection), m_sql(sql)
    {
    }

    // Replaces the text and clears the parameters.
    void setSql(const QString &sql)
    {
        m_sql = sql;
        m_params.clear();
    }
    QString sql() const { return m_sql; }
    void setParam(const QString &name, const QVariant &value) { m_params.insert(name.toUpper(), value); }
    void clearParams() { m_params.clear(); }
    FbConnection &connection() const { return m_connection; }

    FbResult open() { return m_connection.query(m_sql, m_params); }
    quint64 execute() { return m_connection.execute(m_sql, m_params); }

private:
    FbConnection &m_connection;
    QString m_sql;
    FbParams m_params;
};
