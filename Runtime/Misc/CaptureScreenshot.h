#pragma once

#include <string>

// A script's screenshot: queued, taken at the end of the next frame (after rendering, before the
// present) and written as an RGB PNG file on a writer thread. A size factor of 2 or more renders
// the frame again in factor x factor shifted tiles and interleaves them into an image that many
// times larger in each direction. Main thread only.

// The name is made absolute against the current folder (the data folder) and replaces a request
// queued earlier in the frame; the factor is clamped to 0 ... 16.
void QueueScreenshot(const std::string& fileName, int superSize);
bool IsScreenshotQueued();
// Takes the queued screenshot; nothing when none is queued.
void UpdateCaptureScreenshot();
// Waits until the writer thread has written its file, at most the quit's bound of thread waits
// (or seconds); false, with an error, when it is still writing: it is left to it.
bool FinishAllCaptureScreenshot();
bool FinishAllCaptureScreenshot(double seconds);
