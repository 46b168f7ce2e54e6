#include "Runtime/Utilities/ReportHardware.h"

void HardwareInfoReporter::ReportHardwareInfo() {}
void HardwareInfoReporter::Shutdown() {}
