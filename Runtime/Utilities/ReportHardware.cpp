#include "Runtime/Utilities/ReportHardware.h"

void HardwareInfoReporter::ReportHardwareInfo() {}
