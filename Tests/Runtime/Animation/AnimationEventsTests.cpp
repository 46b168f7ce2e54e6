/*
 * Checks how a clip keeps its runtime events sorted and which of them a time step visits. Setting
 * or adding events counts as a modification, so users and the callback are told, but the muscle
 * clip stays. VisitEventWindow passes indices into the sorted list, and the tests turn them back
 * into times to compare.
 */
#include "Tests/Runtime/Animation/AnimationClipFixture.h"

#include <cmath>
#include <limits>

namespace
{
using AnimationEventsTests = AnimationClipTest;

AnimationEvent At(float time, const char* function = "")
{
    AnimationEvent event;
    event.time = time;
    event.functionName = function;
    return event;
}

std::vector<float> Times(AnimationClip& clip)
{
    std::vector<float> times;
    for (const AnimationEvent& event : clip.GetEvents())
        times.push_back(event.time);
    return times;
}

TEST_F(AnimationEventsTests, SettingAndAddingKeepTheEventsInTimeOrderAndTellTheUsers)
{
    AnimationClip::SetDidModifyClipCallback(RecordDidModifyClip);
    AnimationClip* clip = ClipWithMuscleClip("Walk");
    RecordingUser* user = New<RecordingUser>("user");
    clip->AddObjectUser(user->m_Users);

    clip->SetRuntimeEvents({At(3), At(1), At(2)});
    EXPECT_EQ(std::vector<float>({1, 2, 3}), Times(*clip));
    // The callback reports 0 because no animation state is linked to this clip.
    EXPECT_EQ(std::vector<std::string>({"notify user", "callback clip 0"}), gSeen);
    EXPECT_TRUE(std::isinf(clip->GetCachedRange().first));
    EXPECT_NE(nullptr, clip->GetRuntimeAsset()); // the muscle clip stays

    clip->SetRuntimeEvents({At(0, "first"), At(1, "old"), At(2, "last")});
    // Setting the events has just logged as well, so the log is cleared to leave only what the
    // adding does.
    gSeen.clear();
    clip->AddRuntimeEvent(At(1, "new"));
    ASSERT_EQ(4u, clip->GetEvents().size());
    EXPECT_EQ("new", clip->GetEvents()[1].functionName); // before the events of its time
    EXPECT_EQ("old", clip->GetEvents()[2].functionName);
    EXPECT_EQ(std::vector<std::string>({"notify user", "callback clip 0"}), gSeen);
    EXPECT_NE(nullptr, clip->GetRuntimeAsset());
    EXPECT_TRUE(clip->HasAnimationEvents());
}

TEST_F(AnimationEventsTests, TheWindowFiresWhatTheStepCrosses)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        std::vector<float> events;
        float last, current;
        bool first;
        std::vector<float> fired;
    };
    // A forward step leaves out its start and includes its end: 0.5 to 1.0 visits 0.75 and 1.0,
    // and the first flag adds 0.5. A step of no length visits nothing, even with the flag. A step
    // back wraps: 0.9 to 0.1 visits 0.95, then 0.05, but neither 0.9 nor 0.1 itself, with or
    // without the flag. A NaN at either end visits nothing.
    const Case cases[] = {
        {{0.5f, 0.75f, 1.0f}, 0.5f, 1.0f, false, {0.75f, 1.0f}},
        {{0.5f, 0.75f, 1.0f}, 0.5f, 1.0f, true, {0.5f, 0.75f, 1.0f}},
        {{0.5f, 0.75f, 1.0f}, 0.75f, 0.75f, true, {}},
        {{0.05f, 0.1f, 0.5f, 0.9f, 0.95f}, 0.9f, 0.1f, false, {0.95f, 0.05f}},
        {{0.05f, 0.1f, 0.5f, 0.9f, 0.95f}, 0.9f, 0.1f, true, {0.95f, 0.05f}},
        {{0.5f}, nan, 1.0f, true, {}},
        {{0.5f}, 0.0f, nan, false, {}},
    };
    for (const Case& c : cases)
    {
        AnimationClip* clip = New<AnimationClip>();
        AnimationClip::Events events;
        for (float t : c.events)
            events.push_back(At(t));
        clip->SetRuntimeEvents(events);
        std::vector<float> fired;
        clip->VisitEventWindow(c.last, c.current, c.first, [&](size_t i) { fired.push_back(clip->GetEvents()[i].time); });
        EXPECT_EQ(c.fired, fired) << c.last << " -> " << c.current << " first " << c.first;
    }
}

// A visitor may replace the list while it is being walked. Index 0 gives 0.1 and swaps four events
// for two; the walk goes on at index 1, which is now 0.6, and stops at the new count of 2. The new
// 0.5 at index 0 is not visited.
TEST_F(AnimationEventsTests, AVisitThatReplacesTheEventsEndsAtTheirNewCount)
{
    AnimationClip* clip = New<AnimationClip>();
    clip->SetRuntimeEvents({At(0.1f), At(0.2f), At(0.3f), At(0.4f)});
    std::vector<float> fired;
    clip->VisitEventWindow(0, 1, false, [&](size_t i) {
        fired.push_back(clip->GetEvents()[i].time);
        if (fired.size() == 1)
            clip->SetRuntimeEvents({At(0.5f), At(0.6f)});
    });
    EXPECT_EQ(std::vector<float>({0.1f, 0.6f}), fired);
}
} // namespace
