#include "RakNet/Sources/SimpleMutex.h"

SimpleMutex::SimpleMutex()
    : isInitialized(false)
{
    // Made at once: set up on first use, two threads locking a fresh mutex together would both
    // initialise it.
    Init();
}

SimpleMutex::~SimpleMutex()
{
    if (isInitialized)
        pthread_mutex_destroy(&hMutex);
}

void SimpleMutex::Init()
{
    pthread_mutex_init(&hMutex, nullptr);
    isInitialized = true;
}

void SimpleMutex::Lock()
{
    if (!isInitialized)
        Init();
    pthread_mutex_lock(&hMutex);
}

void SimpleMutex::Unlock()
{
    if (isInitialized)
        pthread_mutex_unlock(&hMutex);
}
