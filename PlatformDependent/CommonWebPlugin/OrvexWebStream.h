#pragma once

// The streamed web containers; none exist until downloads do.
class OrvexWebStream
{
  public:
    // Updates every live stream on the main thread.
    static void UpdateAllOrvexWebStreams();
};
