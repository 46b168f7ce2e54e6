#pragma once

// The hardware survey; posts nothing until the survey and the web requests exist.
class HardwareInfoReporter
{
  public:
    void ReportHardwareInfo();
    // Ends a survey still being posted; called by the player's clean-up.
    static void Shutdown();
};
