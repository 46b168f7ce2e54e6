#pragma once

// Stands for the platform's start-up clock: seconds since the first call. Backed by the
// monotonic clock, which never steps back, so no backward jump has to be absorbed.
double GetTimeSinceStartup();
