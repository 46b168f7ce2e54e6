#pragma once

#include "RakNet/Sources/PacketLogger.h"

#include <cstdio>

namespace RakNet
{
// The packet logger writing to a file of its own, opened by StartLog.
class PacketFileLogger : public PacketLogger
{
  public:
    PacketFileLogger();
    ~PacketFileLogger() override;
    // Opens "<prefix>_<ms>.csv" ("PacketLog_<ms>.csv" without a prefix) and writes the header.
    void StartLog(const char* filenamePrefix);
    void WriteLog(const char* str) override;

  private:
    FILE* packetLogFile;
};
} // namespace RakNet
