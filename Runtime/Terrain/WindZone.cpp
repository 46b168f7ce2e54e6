#include "Runtime/Terrain/WindZone.h"

#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <algorithm>

ORVEX_IMPLEMENT_OBJECT_CLASS(WindZone, "WindZone", false)

WindZone::WindZone(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Mode(kWindDirectional)
    , m_Radius(20.0f)
    , m_WindMain(1.0f)
    , m_WindTurbulence(1.0f)
    , m_WindPulseMagnitude(0.5f)
    , m_WindPulseFrequency(0.01f)
{
}

WindZone::~WindZone()
{
    WindManager::GetInstance().Remove(*this);
}

template <class TransferFunction> void WindZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_WindMain, "m_WindMain");
    transfer.Transfer(m_WindTurbulence, "m_WindTurbulence");
    transfer.Transfer(m_WindPulseMagnitude, "m_WindPulseMagnitude");
    transfer.Transfer(m_WindPulseFrequency, "m_WindPulseFrequency");
}

#define ORVEX_WIND_ZONE_REDIRECT(TransferType)                                                               \
    void WindZone::VirtualRedirectTransfer(TransferType& transfer)                                           \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void WindZone::Transfer<TransferType>(TransferType&);
ORVEX_WIND_ZONE_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_WIND_ZONE_REDIRECT(StreamedBinaryRead<false>)
ORVEX_WIND_ZONE_REDIRECT(RemapPPtrTransfer)
ORVEX_WIND_ZONE_REDIRECT(StreamedBinaryRead<true>)
ORVEX_WIND_ZONE_REDIRECT(SafeBinaryRead)
ORVEX_WIND_ZONE_REDIRECT(ProxyTransfer)
ORVEX_WIND_ZONE_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_WIND_ZONE_REDIRECT

void WindZone::AddToManager()
{
    WindManager& manager = WindManager::GetInstance();
    manager.Remove(*this);
    manager.Add(*this);
}

void WindZone::RemoveFromManager()
{
    WindManager::GetInstance().Remove(*this);
}

WindManager& WindManager::GetInstance()
{
    static WindManager manager;
    return manager;
}

void WindManager::Add(WindZone& zone)
{
    m_Zones.push_back(&zone);
}

void WindManager::Remove(WindZone& zone)
{
    WindZone** found = std::find(m_Zones.begin(), m_Zones.end(), &zone);
    if (found != m_Zones.end())
        m_Zones.erase(found);
}
