#include "RakNet/Sources/SimpleMutex.h"

SimpleMutex::SimpleMutex()
    : isInitialized(false)
{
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
