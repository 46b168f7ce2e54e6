#pragma once

// Suspends the calling thread for ms milliseconds; 0 yields.
void RakSleep(unsigned int ms);
