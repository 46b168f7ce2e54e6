#pragma once

#include <utility>

// A fixed table of 16 listener functions for one engine event. Registration takes the first free
// slot; invocation runs the slots in order 0 to 15 and reads each slot just before calling it, so
// a listener that unregisters itself is not called again, and one registered into a later slot
// during the invocation is called in the same pass. Main thread only.
template <class F> class CallbackArrayBase
{
  public:
    enum
    {
        kMaxCallback = 16
    };

    // All slots null. Constant, so a static array is ready before any static constructor runs.
    constexpr CallbackArrayBase()
        : m_Callbacks()
    {
    }

    // Stores f in the first null slot; dropped silently when all 16 are taken. The same function
    // may be registered more than once.
    void Register(F f)
    {
        for (int i = 0; i < kMaxCallback; ++i)
            if (m_Callbacks[i] == nullptr)
            {
                m_Callbacks[i] = f;
                return;
            }
    }

    // Clears every slot that holds f.
    void Unregister(F f)
    {
        for (int i = 0; i < kMaxCallback; ++i)
            if (m_Callbacks[i] == f)
                m_Callbacks[i] = nullptr;
    }

    // Calls every non-null slot in slot order with the given arguments.
    template <class... Args> void Invoke(Args&&... args) const
    {
        for (int i = 0; i < kMaxCallback; ++i)
            if (F f = m_Callbacks[i])
                f(args...);
    }

    F GetCallback(int slot) const { return m_Callbacks[slot]; }

  private:
    F m_Callbacks[kMaxCallback];
};

// The array of plain void() listeners.
class CallbackArray : public CallbackArrayBase<void (*)()>
{
};
