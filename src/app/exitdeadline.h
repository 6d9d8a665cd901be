#pragma once

// Bounds the end of the program. Once it is on its way out (its event loop has ended, or the
// window system's loss made Qt call exit()), a process still there after the deadline is ended
// by the kernel, whatever it waits for or loops in: the database engine's clean-up at exit is
// not this program's code and has been seen to loop. By then everything the program writes is
// written; what it waits for at the end is only the releasing of its attachments.
namespace ExitDeadline {

inline constexpr unsigned Seconds = 30;

// From now on the process ends at the latest after `seconds` (SIGALRM with its default
// action).
void arm(unsigned seconds = Seconds);

// Arms the deadline when exit() runs, before the libraries loaded earlier clean up after
// themselves. Once per process.
void armAtExit();

} // namespace ExitDeadline
