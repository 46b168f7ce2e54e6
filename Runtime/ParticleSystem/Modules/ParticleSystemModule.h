#pragma once

// The base of every particle module: the enabled flag, serialized first as "enabled". The modules
// held by pointer in the component (all but the initial, shape and emission modules) are destroyed
// through their virtual destructor.

#include "Runtime/Utilities/Types.h"

class ParticleSystemModule
{
  public:
    explicit ParticleSystemModule(bool enabled)
        : m_Enabled(enabled)
    {
    }

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "enabled");
        transfer.Align();
    }

  protected:
    bool m_Enabled;
};

// A module class whose serialized type name equals its class name.
#define ORVEX_PARTICLE_MODULE(Name)                                                                          \
  public:                                                                                                    \
    static const char* GetTypeString()                                                                       \
    {                                                                                                        \
        return #Name;                                                                                        \
    }
