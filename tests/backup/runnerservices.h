#pragma once

#include "forwardingservices.h"
#include "recordingrunner.h"

#include "datamodules.h"
#include "tf_restore.h"

// Test services whose tools run through a recording runner; everything else is the test
// services' own.
class RunnerServices final : public ForwardingServices
{
public:
    // The restore's confirmation of the chosen backup is answered Yes: the restore tests are
    // about what follows it (tst_restorejournal asks it itself).
    RunnerServices() { script().answerStanding(TF_restore::ConfirmStart, Interaction::Yes); }

    RecordingRunner runner;

    ProcessRunner &processRunner() override { return runner; }

    FbConnection &db() { return base.modules->DM_db_m.SQLC_DB; }
};
