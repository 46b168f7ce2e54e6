/*
 * Writes the log lines of the base class to a CSV file. StartLog must open the file first; lines
 * written before that are dropped.
 */
#include "RakNet/Sources/PacketFileLogger.h"

#include "RakNet/Sources/GetTime.h"

namespace RakNet
{
PacketFileLogger::PacketFileLogger()
    : packetLogFile(nullptr)
{
}

PacketFileLogger::~PacketFileLogger()
{
    if (packetLogFile != nullptr)
    {
        fflush(packetLogFile);
        fclose(packetLogFile);
    }
}

void PacketFileLogger::StartLog(const char* filenamePrefix)
{
    // A second StartLog ends the first log and begins a new file.
    if (packetLogFile != nullptr)
    {
        fclose(packetLogFile);
        packetLogFile = nullptr;
    }
    // Only the low 32 bits are kept, so the number in the name can be negative.
    const int stamp = (int)(uint32_t)GetTime();
    char name[512];
    if (filenamePrefix != nullptr)
        snprintf(name, sizeof(name), "%s_%i.csv", filenamePrefix, stamp);
    else
        snprintf(name, sizeof(name), "PacketLog_%i.csv", stamp);
    packetLogFile = fopen(name, "w");
    if (packetLogFile == nullptr)
        return;
    LogHeader();
    fflush(packetLogFile);
}

void PacketFileLogger::WriteLog(const char* str)
{
    if (packetLogFile == nullptr)
        return;
    fprintf(packetLogFile, "%s\n", str);
    // Flushing every line keeps the log readable up to the last event if the process dies.
    fflush(packetLogFile);
}
} // namespace RakNet
