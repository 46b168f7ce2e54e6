#pragma once

// The hardware survey; posts nothing until the survey and the web requests exist.
class HardwareInfoReporter
{
  public:
    void ReportHardwareInfo();
};
