#pragma once

#include "forwardingservices.h"
#include "recordingrunner.h"

#include "datamodules.h"

// Test services whose tools run through a recording runner; everything else is the test
// services' own.
class RunnerServices final : public ForwardingServices
{
public:
    RecordingRunner runner;

    ProcessRunner &processRunner() override { return runner; }

    FbConnection &db() { return base.modules->DM_db_m.SQLC_DB; }
};
