/*
 * Turns a short list of cubic and constant curves into an evaluated humanoid clip for the
 * animation tests. The curve calls only collect data; Build encodes it into the clip's streamed
 * and constant parts, maps the muscle indices to clip curves, applies the settings and computes
 * the derived values. Step then samples that clip and runs the muscle evaluation on the result.
 * The order is therefore curves, Build, Step.
 */
#pragma once

// A humanoid clip built in code: each muscle-clip curve it carries is either one cubic over the
// whole clip (a streamed key at time 0) or a constant; the builder's steps run in its order.

#include "Runtime/kinetra/animation/MotionOutput.h"
#include "Runtime/kinetra/animation/MuscleClip.h"
#include "Runtime/kinetra/generic/crc32.h"

#include <cstring>
#include <functional>
#include <vector>

namespace kinetra
{
namespace test
{
// Owns the constant, the clip memory and the output values, all created and released through
// m_Allocator. The clip itself only points into the fixture's vectors, so they must stay unchanged
// while it is in use.
class MuscleClipFixture
{
  public:
    MuscleClipFixture()
        : m_Allocator(kMemAnimation)
    {
        // The CRC table is set up first, because muscle curves are looked up by the CRC32 of their
        // names.
        crc32_table::init_table();
        animation::InitializeMuscleClipTables();
    }
    // A copy would release the same three objects a second time, and its clip would point into the
    // other fixture's vectors.
    MuscleClipFixture(const MuscleClipFixture&) = delete;
    ~MuscleClipFixture()
    {
        // These stay null until Build has run. The constant needs no such check, as its destroy
        // function accepts null.
        if (m_Memory != nullptr)
            animation::DestroyClipMemory(m_Memory, m_Allocator);
        if (m_Values != nullptr)
            animation::DestroyClipOutput(m_Values, m_Allocator);
        animation::DestroyClipMuscleConstant(m_Constant, m_Allocator);
    }

    // value(t) = ((a t + b) t + c) t + d
    void Cubic(int muscle, float a, float b, float c, float d) { m_Cubics.push_back({muscle, {a, b, c, d}}); }
    void Line(int muscle, float slope, float start = 0) { Cubic(muscle, 0, 0, slope, start); }
    void Constant(int muscle, float value) { m_Constants.push_back({muscle, value}); }

    animation::ClipMuscleConstant& Build(float stop, const std::function<void(animation::ClipMuscleConstant&)>& settings = {})
    {
        // Layout of a key: time, number of curves, then for each curve its index and four
        // coefficients. One cubic makes 2 + 5 words, plus 2 for the closing key, 9 in all.
        m_Stream.clear();
        m_Stream.push_back(Word(0));
        m_Stream.push_back((UInt32)m_Cubics.size());
        for (size_t k = 0; k < m_Cubics.size(); ++k)
        {
            m_Stream.push_back((UInt32)k);
            for (float c : m_Cubics[k].c)
                m_Stream.push_back(Word(c));
        }
        // The closing key lies at infinity and has no curves, so the key at time 0 stays in force
        // for any clip time.
        m_Stream.push_back(Word(INFINITY));
        m_Stream.push_back(0);
        m_Clip.m_StreamedClip.data = m_Stream.data();
        m_Clip.m_StreamedClip.dataSize = (UInt32)m_Stream.size();
        m_Clip.m_StreamedClip.curveCount = (UInt32)m_Cubics.size();
        m_ConstantValues.clear();
        for (const auto& constant : m_Constants)
            m_ConstantValues.push_back(constant.second);
        if (!m_ConstantValues.empty())
            m_Clip.m_ConstantClip.data = m_ConstantValues.data();
        m_Clip.m_ConstantClip.dataSize = (UInt32)m_ConstantValues.size();

        // The clip's curve counts must be final by now, since the constant gets one delta entry
        // for each clip curve.
        m_Constant = animation::CreateClipMuscleConstant(&m_Clip, m_Allocator);
        for (size_t k = 0; k < m_Cubics.size(); ++k)
            m_Constant->m_IndexArray[m_Cubics[k].muscle] = (SInt32)k;
        // Clip curves are numbered with the streamed ones first: after two cubics, the first
        // constant is curve 2. Muscles that were not added keep the index -1.
        for (size_t k = 0; k < m_Constants.size(); ++k)
            m_Constant->m_IndexArray[m_Constants[k].first] = (SInt32)(m_Cubics.size() + k);
        m_Constant->m_StopTime = stop;
        // Runs after the indices and the stop time, so a test can override them, and before
        // Initialise, whose results depend on them.
        if (settings)
            settings(*m_Constant);
        Initialise(*m_Constant);
        m_Memory = animation::CreateClipMemory(&m_Clip, m_Allocator);
        m_Values = animation::CreateClipOutput(&m_Clip, m_Allocator);
        return *m_Constant;
    }

    // One evaluation step as the avatar runs it: sample at the clip time, rebuild the previous
    // state, evaluate.
    animation::MotionOutput Step(const animation::ClipMuscleInput& input, human::HumanPose& pose)
    {
        const animation::ClipMuscleConstant& c = *m_Constant;
        float normalized, cycle;
        animation::ClipInput at;
        // Both cycle offsets add up, and a negative time scale plays in reverse. The normalised
        // time and the cycle are not needed here.
        at.m_Time = animation::ComputeClipTime(input.m_Time, c.m_StartTime, c.m_StopTime,
                                               c.m_CycleOffset + input.m_CycleOffset, c.m_LoopTime,
                                               input.m_TimeScale < 0, normalized, cycle);
        animation::EvaluateClip(m_Clip, at, *m_Memory, *m_Values);
        animation::MotionOutput output;
        animation::MotionOutputClear(&output);
        // Fills in the previous state that EvaluateClipMuscle needs to form the motion since then,
        // so the two calls cannot be swapped.
        animation::EvaluateClipMusclePrevTime(c, input, output, *m_Memory);
        animation::EvaluateClipMuscle(c, input, m_Values->m_Values, output, pose, *m_Memory);
        return output;
    }
    animation::MotionOutput Step(float previous, float time, float timeScale = 1)
    {
        animation::ClipMuscleInput input;
        input.m_PreviousTime = previous;
        input.m_Time = time;
        input.m_TimeScale = timeScale;
        human::HumanPose pose;
        return Step(input, pose);
    }

    memory::KinetraAllocator& Allocator() { return m_Allocator; }
    animation::ClipMemory& Memory() { return *m_Memory; }

    // The builder's last steps, once the curve indices and the settings are in place.
    static void Initialise(animation::ClipMuscleConstant& constant)
    {
        animation::InitClipMuscleDeltaPose(constant);
        // Averages over 20 samples.
        animation::InitClipMuscleAverageSpeed(constant, 20);
        animation::InitClipMuscleDeltaValues(constant);
    }

    // The stream mixes integers and floats in 32-bit words. Copying the bytes keeps the exact
    // bits, so 1.0f becomes 0x3F800000, where a cast would give 1.
    static UInt32 Word(float value)
    {
        UInt32 word;
        memcpy(&word, &value, sizeof(word));
        return word;
    }

  private:
    // Coefficients run from the cubic term down to the constant term, in the order the stream
    // stores them.
    struct CubicCurve
    {
        int muscle;
        float c[4];
    };
    memory::KinetraAllocator m_Allocator;
    std::vector<CubicCurve> m_Cubics;
    std::vector<std::pair<int, float>> m_Constants;
    std::vector<UInt32> m_Stream;
    std::vector<float> m_ConstantValues;
    animation::Clip m_Clip;
    animation::ClipMuscleConstant* m_Constant = nullptr;
    animation::ClipMemory* m_Memory = nullptr;
    animation::ClipOutput* m_Values = nullptr;
};
} // namespace test
} // namespace kinetra
