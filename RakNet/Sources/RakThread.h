#pragma once

namespace RakNet
{
class RakThread
{
  public:
    // Starts a detached thread with a 2 MiB stack running start_routine(arguments); the priority
    // goes into its attributes (the default, -99999, as 1000) and a priority the system refuses
    // leaves the default. 0 on success, else the system's error number.
    static int Create(void* (*start_routine)(void*), void* arguments, int priority = -99999);
};
} // namespace RakNet
