#pragma once

#include "fbcolumn.h"

#include <QString>
#include <Qt>

// One field of a record set: a stored column, or a calculated value that the record set's
// calculation handler fills for every row.
struct FieldDef
{
    QString name;
    FieldKind kind = FieldKind::Text;
    // Texts: the most bytes the field takes in Windows-31J; 0 for no limit.
    int byteSize = 0;
    bool calculated = false;
    bool required = false;
    // Table the stored value comes from; only these columns are ever written back.
    QString relation;
    // How the field is shown: "m/d", "h:mm", "yyyy/mm/dd", "0.00 h", ",0.00", "00" or empty.
    QString displayFormat;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // Caption used where no column title is set.
    QString displayLabel;
};
