#pragma once

#include <QtGlobal>

// Ctrl-C, SIGTERM and SIGHUP for the command-line tool. Firebird's client library catches
// SIGINT and SIGTERM and only shuts its attachments down, which left the tool waiting for
// ever; with these handlers a signal ends the tool at once, as it would end any program.
//
// While a Deferral lives (a gbak run), the first signal is only noted: the run's poll sees it,
// asks gbak to end (SIGTERM, so that gbak gives up Firebird's shared locks) and cleans up (a
// half-written file, a scratch database), and the Deferral ends the tool by the same signal
// when it goes. A second signal ends it at once; gbak then gets SIGTERM as its death signal.
namespace InterruptSignals {

// Puts the handlers in place. Again after the first attachment: the client library may put
// its own in place of these when it starts.
void install();
// The signal noted during the current Deferral, 0 when none.
int received();
// Drops the noted signal: a command that ended by it, as it should, returns normally.
void forget();

class Deferral final
{
public:
    Deferral();
    // Ends the program by the noted signal, if one came.
    ~Deferral();
    Q_DISABLE_COPY_MOVE(Deferral)
};

} // namespace InterruptSignals
