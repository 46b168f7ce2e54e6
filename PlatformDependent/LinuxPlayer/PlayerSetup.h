#pragma once

// The player's set-up until the platform shell lands: picks the data folder and starts the
// managed runtime on it. False when there is no data folder (nothing is started then).
bool SetupOrvexPlayer(int argc, const char** argv);
// The full cleanup's share of the set-up: stops the runtime when the set-up started it.
void CleanupOrvexPlayer();
