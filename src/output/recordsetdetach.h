#pragma once

#include "recordset.h"

// Detaches a record set from its displays for the lifetime of this object, so that a walk over
// many rows repaints nothing per row; the displays catch up once when it ends, also after an
// error.
class RecordSetDetach final
{
public:
    explicit RecordSetDetach(RecordSet &set) : m_set(set) { m_set.disableControls(); }
    ~RecordSetDetach() { m_set.enableControls(); }
    Q_DISABLE_COPY_MOVE(RecordSetDetach)

private:
    RecordSet &m_set;
};
