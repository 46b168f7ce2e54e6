#pragma once

// Takes the queued screenshots; nothing is queued until screenshots exist.
void UpdateCaptureScreenshot();
