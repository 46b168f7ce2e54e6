#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"

// Constant-initialised: every slot is null before any module initialises.
PlayerLookCallbacks gPlayerLoopCallbacks;
