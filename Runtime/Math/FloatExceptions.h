#pragma once

// Enables the floating-point exceptions the engine wants trapped. Called once at engine start;
// the player on this platform runs with the default (masked) exceptions, so it does nothing.
void InitFloatExceptions();
