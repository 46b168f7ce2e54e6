#include "Runtime/Misc/CaptureScreenshot.h"

void UpdateCaptureScreenshot() {}
void FinishAllCaptureScreenshot() {}
