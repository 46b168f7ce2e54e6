#pragma once

// Takes the queued screenshots; nothing is queued until screenshots exist.
void UpdateCaptureScreenshot();
// Waits until a screenshot being written is on disk; called at the end of the clean-up.
void FinishAllCaptureScreenshot();
