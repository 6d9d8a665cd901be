#pragma once

#include "clocklogerror.h"

// A spreadsheet template that cannot be used (missing, not an Excel 97-2003 workbook,
// encrypted, damaged) or an output file that cannot be written. The message names the file
// and is meant for the user as it stands.
class XlsError : public ClockLogError
{
public:
    using ClockLogError::ClockLogError;
};
