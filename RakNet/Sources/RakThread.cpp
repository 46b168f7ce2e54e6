#include "RakNet/Sources/RakThread.h"

#include <pthread.h>
#include <sched.h>

namespace RakNet
{
int RakThread::Create(void* (*start_routine)(void*), void* arguments, int priority)
{
    if (priority == -99999)
        priority = 1000;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attributes, 2097152);
    sched_param parameter;
    parameter.sched_priority = priority;
    // Ignored when refused: the ordinary policy takes only 0, and the thread then starts at the
    // default.
    (void)pthread_attr_setschedparam(&attributes, &parameter);
    pthread_t thread;
    const int result = pthread_create(&thread, &attributes, start_routine, arguments);
    pthread_attr_destroy(&attributes);
    return result;
}
} // namespace RakNet
