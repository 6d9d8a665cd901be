#pragma once

#include <chrono>

// The pause after each wrong administrator password, in the windows and in clocklogctl: a
// guesser at a shared PC gets one try a second instead of thousands. Tests shorten it; nothing
// else changes it.
namespace WrongPasswordDelay {

inline constexpr std::chrono::milliseconds Default{1000};

std::chrono::milliseconds duration();
void setDuration(std::chrono::milliseconds duration);
// Blocks the calling thread for the pause: for the console only, never on a window's thread.
void wait();

} // namespace WrongPasswordDelay
