/*
 * Sets up a separate employee set, ordered by id, whose changes go back to T_SYAIN by SYAIN_ID;
 * the constructor does not open it.
 */
#include "tdm_db_list.h"

#include "tdm_db_m.h"

TDM_db_list::TDM_db_list(TDM_db_m &dm, QObject *parent)
    : QObject(parent),
      CDS_SYAIN_LIST(QStringLiteral("CDS_SYAIN_LIST"), dm.SQLC_DB),
      SQLQ_LIST(dm.SQLC_DB)
{
    CDS_SYAIN_LIST.setCommandText(QStringLiteral("SELECT * FROM T_SYAIN ORDER BY SYAIN_ID"));
    CDS_SYAIN_LIST.setUpdate(RecordSet::UpdateMode::ByKey, QStringLiteral("T_SYAIN"), QStringLiteral("SYAIN_ID"));
}
