/*
 * Casts integers or pointers through a per-thread POSIX key slot, so each thread reads back only
 * what it stored itself.
 */
#pragma once

#include <pthread.h>
#include <cstdint>

// A pointer-sized value per thread, on a POSIX thread key created at construction and deleted
// at destruction.
class PlatformThreadSpecificValue
{
public:
    // The null destructor means that whatever a stored pointer refers to is not freed when its
    // thread ends.
    PlatformThreadSpecificValue() { pthread_key_create(&m_Key, nullptr); }
    ~PlatformThreadSpecificValue() { pthread_key_delete(m_Key); }
    void* GetValue() const { return pthread_getspecific(m_Key); }
    void SetValue(void* value) { pthread_setspecific(m_Key, value); }

private:
    PlatformThreadSpecificValue(const PlatformThreadSpecificValue&) = delete;
    PlatformThreadSpecificValue& operator=(const PlatformThreadSpecificValue&) = delete;
    pthread_key_t m_Key;
};

template<class T>
class ThreadSpecificValue
{
public:
    // A thread that has not stored anything yet reads null, which becomes 0 for an integer T.
    T Get() const { return (T)(uintptr_t)m_Value.GetValue(); }
    void Set(T value) { m_Value.SetValue((void*)(uintptr_t)value); }
    operator T() const { return Get(); }
    ThreadSpecificValue& operator=(T value)
    {
        Set(value);
        return *this;
    }

private:
    PlatformThreadSpecificValue m_Value;
};
