#pragma once

// The sound manager: the audio manager creates it last at start-up and destroys it at shutdown;
// the module's frame update runs it after the audio manager's. Sounds, their handles and the
// channels that play them come with it.
class SoundManager
{
  public:
    void Update() {}
};
