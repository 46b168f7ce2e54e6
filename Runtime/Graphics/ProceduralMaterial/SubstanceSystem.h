#pragma once

// The procedural-material system as the loads of bundles see it. The system itself does not
// exist in this player yet, so GetSubstanceSystemPtr() answers null and callers skip it.
class SubstanceSystem
{
  public:
    // Advanced by one by each bundle load before it reads.
    int m_LoadCounter = 0;
    // False while a queued, generating or integrating material carries the current load counter.
    bool AreIntegratingQueuesEmpty() { return true; }
    void Update(bool stopping) {}
};

SubstanceSystem* GetSubstanceSystemPtr();
