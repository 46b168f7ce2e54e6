#pragma once

// A memory barrier that runs on every running thread of the process at once. It lets a hot path
// drop its full barrier where the other side of the pairing is rare: the rare side calls
// ProcessMemoryBarrier() instead, and the hot side needs only a compiler barrier.
//
// Whether the system offers it is decided on the first call to EnableProcessMemoryBarrier, which
// also registers the process; ProcessMemoryBarrier is only for callers that were told true.
bool EnableProcessMemoryBarrier();
void ProcessMemoryBarrier();
