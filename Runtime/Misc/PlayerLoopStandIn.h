#pragma once

// The script-facing steps of one frame in the player loop's order, until the player runtime has
// its frame loop: the start-of-frame delayed calls, each fixed step with FixedUpdate and its
// delayed calls, Update and its delayed calls, LateUpdate and its delayed calls, and the end of
// the frame. Time advances on the time manager first. Main thread.
struct FrameStandInTiming
{
    double frameTime;      // the new frame's time, in seconds
    int fixedSteps;        // fixed steps this frame; the last ends at frameTime
    double fixedDeltaTime; // seconds between fixed steps
};
void RunScriptFrameStandIn(const FrameStandInTiming& timing);
// One frame at frameTime with one fixed step ending there.
void RunScriptFrameStandIn(double frameTime);
