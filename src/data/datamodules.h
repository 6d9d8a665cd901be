#pragma once

#include "tdm_db_list.h"
#include "tdm_db_lookup.h"
#include "tdm_db_m.h"

// The three data modules, created before the main window and living as long as the program.
class DataModules final
{
public:
    explicit DataModules(const DatabaseAccount &account)
        : DM_db_m(account), DM_db_lookup(DM_db_m), DM_db_list(DM_db_m)
    {
    }
    Q_DISABLE_COPY_MOVE(DataModules)

    TDM_db_m DM_db_m;
    TDM_db_lookup DM_db_lookup;
    TDM_db_list DM_db_list;
};
