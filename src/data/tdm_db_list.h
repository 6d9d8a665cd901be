#pragma once

#include "recordset.h"
#include "sqlstatement.h"

#include <QObject>

class TDM_db_m;

// A further employee record set and statement, kept for lists that need a set of their own.
class TDM_db_list final : public QObject
{
    Q_OBJECT

public:
    explicit TDM_db_list(TDM_db_m &dm, QObject *parent = nullptr);
    Q_DISABLE_COPY_MOVE(TDM_db_list)

    RecordSet CDS_SYAIN_LIST;
    SqlStatement SQLQ_LIST;
};
