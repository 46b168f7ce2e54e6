#pragma once

// The particle module's service to the renderer update: wait until no particle job is writing.
// Null while the module is absent.
class IParticleSystem
{
  public:
    virtual void SyncJobs() = 0;

  protected:
    ~IParticleSystem() {}
};

IParticleSystem* GetIParticleSystem();
void SetIParticleSystem(IParticleSystem* particleSystem);
