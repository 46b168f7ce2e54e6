#pragma once

// Brings the engine up: the data folder, the managed runtime, the engine without and with
// graphics, batch mode or the stored screen mode, and the first level. Returns only on success;
// a failure prints its line and ends the process with exit code 1.
void SetupOrvexPlayer(bool batchMode, int argc, const char** argv);
