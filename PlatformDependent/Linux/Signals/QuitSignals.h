#pragma once

// SIGTERM and SIGINT as the player's quit request: blocked in the calling thread (so every
// thread started later inherits the block and none takes the signal) and delivered through one
// signalfd, which the batch loop reads after each frame and the windowed run loop polls. A thread
// that opens them for a moment (a wait with a mask of its own) hands what it takes back to the
// blocking thread, where the descriptor sees it.

// Blocks the two signals and opens the descriptor; later calls do nothing. Call it before any
// other thread starts. False when the descriptor cannot be made (the signals stay blocked).
bool BlockQuitSignals();
// The descriptor (non-blocking, close-on-exec); -1 before BlockQuitSignals or when it failed.
int QuitSignalDescriptor();
// Reads every pending quit signal; true when at least one had arrived (also one the blocking
// thread took itself while it had the signals open, which the descriptor does not show: poll it
// on every wake, not only when the descriptor is ready).
bool TakeQuitSignals();
