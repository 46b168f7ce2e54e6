// A crowd of 1,000 humanoids of 50 nodes stepped in the animator's order: one layer whose 1D tree
// blends two looping clips at 0.5/0.5, feet IK and look-at off. The runtime beside the same
// arithmetic written as flat loops over plain arrays, beside those loops with the rest of the step
// the pose does not need (root motion, goals, feet speeds and pivot, hints, the kept records), and
// the runtime on eight workers beside one with oneTBB's floor: the loops with the rest of the step,
// one task per avatar, on two threads and on nine.
#include "Runtime/Threads/JobQueue.h"
#include "Tests/Runtime/kinetra/animation/AnimatorDriver.h"
#include "Tests/Runtime/kinetra/animation/MuscleClipFixture.h"

#include "Runtime/kinetra/animation/Clip.h"
#include "Runtime/kinetra/human/Human.h"
#include "Runtime/kinetra/human/HumanCollider.h"
#include "Runtime/kinetra/generic/crc32.h"

#include <benchmark/benchmark.h>
#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using namespace kinetra;
using math::float4;

const int kAvatars = 1000;
const int kBodyNodes = 25; // the root and the 24 body bones
const int kNodes = 50;
const int kGenericNodes = kNodes - kBodyNodes;
const int kMuscleCurves = animation::kMuscleClipCurveCount;
const int kGenericCurves = 10 * kGenericNodes; // T, Q, S per node
const int kCurves = kMuscleCurves + kGenericCurves;
const float kClipLength = 2;
const int kFrames = 60; // keys at 30 per second, the last at 2 s
// Half the spacing of the keys: at speed 1 an avatar crosses a key about every second step, at
// speed 0.5 every fourth.
const float kStep = 1.0f / 60;

// The body: bone, parent bone (-1: the root), reference position.
struct BodyBone
{
    int bone, parent;
    float x, y, z;
};
// The order of the rows does not matter to the set-up, since each row names its own bone and
// parent. Positions are in the space of the whole body, not relative to the parent.
const BodyBone kBody[human::kLastBone] = {
    {human::kHips, -1, 0, 1, 0},
    {human::kLeftUpperLeg, human::kHips, -0.1f, 1, 0},
    {human::kRightUpperLeg, human::kHips, 0.1f, 1, 0},
    {human::kLeftLowerLeg, human::kLeftUpperLeg, -0.1f, 0.55f, 0},
    {human::kRightLowerLeg, human::kRightUpperLeg, 0.1f, 0.55f, 0},
    {human::kLeftFoot, human::kLeftLowerLeg, -0.1f, 0.1f, 0},
    {human::kRightFoot, human::kRightLowerLeg, 0.1f, 0.1f, 0},
    {human::kSpine, human::kHips, 0, 1.1f, 0},
    {human::kChest, human::kSpine, 0, 1.25f, 0},
    {human::kNeck, human::kChest, 0, 1.5f, 0},
    {human::kHead, human::kNeck, 0, 1.6f, 0},
    {human::kLeftShoulder, human::kChest, -0.05f, 1.42f, 0},
    {human::kRightShoulder, human::kChest, 0.05f, 1.42f, 0},
    {human::kLeftUpperArm, human::kLeftShoulder, -0.2f, 1.4f, 0},
    {human::kRightUpperArm, human::kRightShoulder, 0.2f, 1.4f, 0},
    {human::kLeftLowerArm, human::kLeftUpperArm, -0.5f, 1.4f, 0},
    {human::kRightLowerArm, human::kRightUpperArm, 0.5f, 1.4f, 0},
    {human::kLeftHand, human::kLeftLowerArm, -0.8f, 1.4f, 0},
    {human::kRightHand, human::kRightLowerArm, 0.8f, 1.4f, 0},
    {human::kLeftToes, human::kLeftFoot, -0.1f, 0.02f, 0.12f},
    {human::kRightToes, human::kRightFoot, 0.1f, 0.02f, 0.12f},
    {human::kLeftEye, human::kHead, -0.03f, 1.68f, 0.08f},
    {human::kRightEye, human::kHead, 0.03f, 1.68f, 0.08f},
    {human::kJaw, human::kHead, 0, 1.58f, 0.05f},
};

// Generic node k hangs below body node 1 + k (the last one below the first generic node).
int GenericParent(int k)
{
    return k < kBodyNodes - 1 ? 1 + k : kBodyNodes;
}

// Curve c of clip `which` is a smooth wave; its keys are cubic pieces through it.
float Wave(int which, int c, float t, float* slope)
{
    // Pi radians a second over 2 s is one full turn, so the value and slope at the end equal those
    // at the start and the loop has no jump.
    const float w = 3.14159265f; // one period per clip
    const float phase = 0.37f * c + 1.3f * which;
    float base = 0, amplitude = 0.3f;
    if (c < kMuscleCurves)
    {
        if (c < animation::kRootCurveFirst)
            base = c == 6 ? 1 : 0, amplitude = 0; // motion: still
        else if (c < animation::kGoalCurveFirst)
        {
            // Offsets 0 to 2 are the translation, 3 to 6 the rotation with w last. A base of 1 for
            // y and w gives a root about 1 up with a rotation near identity; w itself does not
            // swing.
            const int k = c - animation::kRootCurveFirst;
            base = k == 1 ? 1 : k == 6 ? 1 : 0;
            amplitude = k < 3 ? 0.05f : k < 6 ? 0.1f : 0;
        }
        else if (c < animation::kMuscleCurveFirst)
            base = (c - animation::kGoalCurveFirst) % 7 == 6 ? 1 : 0, amplitude = 0.05f;
        else
            amplitude = 0.4f;
    }
    else
    {
        // Ten curves a node: 0 to 2 translation, 3 to 6 rotation, 7 to 9 scale. The base is 0.1
        // up, identity rotation and unit scale, which is the offset that Humanoid gives its
        // generic nodes.
        const int k = (c - kMuscleCurves) % 10;
        base = k == 1 ? 0.1f : k == 6 ? 1 : k >= 7 ? 1 : 0;
        amplitude = k < 3 ? 0.05f : k < 6 ? 0.2f : k == 6 ? 0 : 0.1f;
    }
    *slope = amplitude * w * std::cos(w * t + phase);
    return base + amplitude * std::sin(w * t + phase);
}

// The key stream of one clip: frames at f/30, every curve keyed, a Hermite piece per frame.
std::vector<UInt32> KeyStream(int which, std::vector<float>& coefficients)
{
    std::vector<UInt32> words;
    coefficients.assign((size_t)kFrames * kCurves * 4, 0);
    const float h = kClipLength / kFrames;
    for (int f = 0; f <= kFrames; ++f)
    {
        const float t0 = f * h;
        words.push_back(test::MuscleClipFixture::Word(t0));
        // The frame at 2 s keys just curve 0. The other curves carry on with the piece that began
        // at frame 59, which reaches its end value there.
        words.push_back(f < kFrames ? kCurves : 1);
        for (int c = 0; c < (f < kFrames ? kCurves : 1); ++c)
        {
            float d0, d1;
            const float p0 = Wave(which, c, t0, &d0), p1 = Wave(which, c, t0 + h, &d1);
            // The cubic runs in seconds since the key, not in a 0 to 1 parameter, so the powers of
            // h are divided out here. At u = 0 it gives p0 with slope d0, at u = h it gives p1
            // with slope d1.
            float k[4] = {(d0 + d1) / (h * h) - 2 * (p1 - p0) / (h * h * h),
                          3 * (p1 - p0) / (h * h) - (2 * d0 + d1) / h, d0, p0};
            if (f == kFrames) // the last key holds the end value
                k[0] = k[1] = k[2] = 0;
            else
                memcpy(&coefficients[((size_t)f * kCurves + c) * 4], k, sizeof(k));
            words.push_back((UInt32)c);
            for (float v : k)
                words.push_back(test::MuscleClipFixture::Word(v));
        }
    }
    // A closing frame at infinite time with no curves: a reader comparing frame times with the
    // sample time stops in front of it.
    words.push_back(test::MuscleClipFixture::Word(INFINITY));
    words.push_back(0);
    return words;
}

// The 50-node humanoid: a human of the root and the 24 body bones inside an avatar skeleton that
// adds 25 generic nodes.
struct Humanoid
{
    memory::Allocator& allocator;
    skeleton::Skeleton* body;
    skeleton::SkeletonPose* bodyLocal;
    skeleton::SkeletonPose* bodyGlobal;
    human::Human* human;
    skeleton::Skeleton* avatar;
    skeleton::SkeletonPose* avatarLocal;

    explicit Humanoid(memory::Allocator& a)
        : allocator(a)
    {
        // One set of axes a node, so that below each bone's node can use its own index as its axes
        // id.
        body = skeleton::CreateSkeleton(kBodyNodes, kBodyNodes, allocator);
        bodyLocal = skeleton::CreateSkeletonPose(body, allocator);
        bodyGlobal = skeleton::CreateSkeletonPose(body, allocator);
        body->m_ID[0] = 1000;
        human = human::CreateHuman(body, bodyLocal, 0, human::kLastBone, allocator);
        for (const BodyBone& b : kBody)
        {
            // Node 0 is the root and bone b sits at node b + 1. The same shift turns the parent -1
            // of the hips into node 0.
            const int node = b.bone + 1;
            body->m_Node[node].m_ParentId = b.parent + 1;
            body->m_Node[node].m_AxesId = node;
            body->m_ID[node] = 1000 + node;
            bodyGlobal->m_X[node].t = float4(b.x, b.y, b.z, 0);
            human->m_HumanBoneIndex[b.bone] = node;
        }
        // These calls come after the loop because they work from the parents, the bone indices and
        // the global positions it fills in.
        human::HumanAdjustMass(human);
        human::HumanSetupAxes(human, bodyGlobal);
        human::HumanSetupCollider(human, bodyGlobal);

        avatar = skeleton::CreateSkeleton(kNodes, 0, allocator);
        avatarLocal = skeleton::CreateSkeletonPose(avatar, allocator);
        for (int i = 0; i < kNodes; ++i)
        {
            // A body node has the same id and the same index in both skeletons, so body node i can
            // be copied to avatar node i. The generic nodes follow from 25 on.
            avatar->m_ID[i] = 1000 + i;
            if (i < kBodyNodes)
            {
                avatar->m_Node[i].m_ParentId = body->m_Node[i].m_ParentId;
                avatarLocal->m_X[i] = bodyLocal->m_X[i];
            }
            else
            {
                avatar->m_Node[i].m_ParentId = GenericParent(i - kBodyNodes);
                avatarLocal->m_X[i].t = float4(0, 0.1f, 0, 0);
            }
        }
    }
    ~Humanoid()
    {
        // Everything goes in the reverse order of its creation, so the human is freed before the
        // body skeleton and pose it was made from.
        skeleton::DestroySkeletonPose(avatarLocal, allocator);
        skeleton::DestroySkeleton(avatar, allocator);
        human::DestroyHuman(human, allocator);
        skeleton::DestroySkeletonPose(bodyGlobal, allocator);
        skeleton::DestroySkeletonPose(bodyLocal, allocator);
        skeleton::DestroySkeleton(body, allocator);
    }
};

// One streamed clip of 137 muscle curves and 250 generic ones, looping over 2 s.
struct StreamedMuscleClip
{
    memory::Allocator& allocator;
    std::vector<UInt32> words;
    std::vector<float> coefficients; // [frame][curve][4], for the plain loop
    animation::Clip clip;
    animation::ClipMuscleConstant* constant;

    StreamedMuscleClip(memory::Allocator& a, int which)
        : allocator(a)
    {
        words = KeyStream(which, coefficients);
        // The clip points into the words vector instead of copying it, and the constant is created
        // from the address of the member clip. The object must therefore stay where it was built,
        // which is why Crowd holds it through a pointer.
        clip.m_StreamedClip.data = words.data();
        clip.m_StreamedClip.dataSize = (UInt32)words.size();
        clip.m_StreamedClip.curveCount = kCurves;
        constant = animation::CreateClipMuscleConstant(&clip, allocator);
        // Muscle curve k is simply curve k of the stream. The generic curves after them are not
        // listed here; the clip bindings in BlendKind find those.
        for (int k = 0; k < kMuscleCurves; ++k)
            constant->m_IndexArray[k] = k;
        constant->m_StopTime = kClipLength;
        constant->m_LoopTime = true;
        test::MuscleClipFixture::Initialise(*constant);
    }
    ~StreamedMuscleClip() { animation::DestroyClipMuscleConstant(constant, allocator); }
};

// The controller: one layer, one state, its tree blending the two clips by a parameter of 0.5;
// the generic nodes' T, Q and S are the dynamic values.
class BlendKind : public test::CharacterKind
{
  public:
    BlendKind(memory::Allocator& allocator, const animation::ClipMuscleConstant* clips[2], const Humanoid& body)
        : CharacterKind(allocator)
    {
        using namespace animation;
        m_Avatar = CreateAvatarConstant(body.avatar, body.avatarLocal, body.avatarLocal, body.human, nullptr,
                                        -1, math::xform(), allocator);
        // The parameter of 0.5 lies midway between the thresholds 0 and 1, so both children get
        // half the weight. The plain loops have these halves written in as constants and must be
        // changed along with this tree.
        const UInt32 children[2] = {1, 2};
        const float thresholds[2] = {0, 1};
        BlendTreeNodeConstant* nodes[3] = {CreateBlendTreeNodeConstant(0, 2, children, thresholds, allocator),
                                           CreateBlendTreeNodeConstant(1, 1, false, 0, allocator),
                                           CreateBlendTreeNodeConstant(2, 1, false, 0, allocator)};
        m_Tree = CreateBlendTreeConstant(nodes, 3, allocator);
        ValueArrayConstant* parameters = CreateValueArrayConstant(kFloatType, 1, allocator);
        m_ParameterDefaults = CreateValueArray(parameters, allocator);
        m_ParameterDefaults->m_FloatValues[0] = 0.5f;
        BuildController(false, parameters, m_ParameterDefaults);
        m_Set = CreateAnimationSet(m_Controller, 2, allocator);
        std::vector<UInt32> types;
        // The values are laid out as 25 positions, 25 rotations and 25 scales, so generic node k
        // is entry k of each kind. The defaults and the node map below count on that.
        for (UInt32 type : {kPositionType, kQuaternionType, kScaleType})
            types.insert(types.end(), kGenericNodes, type);
        m_Set->m_DynamicFullValuesConstant = CreateValueArrayConstant(types.data(), (UInt32)types.size(), allocator);
        for (int s = 0; s < 2; ++s)
        {
            AnimationSetClip& record = m_Set->m_ClipConstant[s];
            record.m_Clip = clips[s];
            record.m_ClipIndex = s;
            record.m_UsedCurveCount = kCurves;
            SInt16** indices[3] = {&record.m_Bindings.m_PositionIndex, &record.m_Bindings.m_QuaternionIndex,
                                   &record.m_Bindings.m_ScaleIndex};
            for (int kind = 0; kind < 3; ++kind)
            {
                SInt16* index = (SInt16*)allocator.Allocate(kGenericNodes * sizeof(SInt16), 4);
                // The stream curve where this node's translation, rotation or scale starts: for
                // the rotation of node 2 that is 137 + 20 + 3 = 160.
                for (int k = 0; k < kGenericNodes; ++k)
                    index[k] = (SInt16)(kMuscleCurves + 10 * k + (kind == 0 ? 0 : kind == 1 ? 3 : 7));
                *indices[kind] = index;
            }
        }
        m_Defaults = CreateValueArray(m_Set->m_DynamicFullValuesConstant, allocator);
        for (int k = 0; k < kGenericNodes; ++k)
        {
            m_Defaults->m_PositionValues[k] = body.avatarLocal->m_X[kBodyNodes + k].t;
            m_Defaults->m_QuaternionValues[k] = body.avatarLocal->m_X[kBodyNodes + k].q;
            m_Defaults->m_ScaleValues[k] = body.avatarLocal->m_X[kBodyNodes + k].s;
        }
        m_Map.resize(kNodes);
        // One number serves for all three, since values are counted within their kind. Body nodes
        // keep the map entry they got from the resize, because their pose comes from the muscles.
        for (int k = 0; k < kGenericNodes; ++k)
            m_Map[kBodyNodes + k].m_TIndex = m_Map[kBodyNodes + k].m_QIndex = m_Map[kBodyNodes + k].m_SIndex = k;
        // Comes last, after the avatar, the tree, the set, the defaults and the map have been
        // filled in.
        Bind();
    }
    ~BlendKind() override { DestroyValueArray(m_ParameterDefaults, m_Allocator); }

    ValueArray* m_ParameterDefaults;
};

// ---- The plain loop: flat arrays, nothing of the runtime. ----
struct Q
{
    float x, y, z, w;
};
struct V
{
    float x, y, z;
};
struct X
{
    V t;
    Q q;
    V s;
};

inline V Add(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V Sub(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V Mul(V a, float k) { return {a.x * k, a.y * k, a.z * k}; }
inline V Mul(V a, V b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline V Cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float Dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A vector of length zero gives zero instead of dividing by it.
inline V Normalize(V a)
{
    const float l = std::sqrt(Dot(a, a));
    return l > 0 ? Mul(a, 1 / l) : V{0, 0, 0};
}
// The product turns by b first and by a second, so a parent's rotation stands on the left.
inline Q QMul(Q a, Q b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
inline Q Conj(Q q) { return {-q.x, -q.y, -q.z, q.w}; }
inline Q QNormalize(Q q)
{
    const float k = 1 / std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x * k, q.y * k, q.z * k, q.w * k};
}
// Works without building a matrix, for unit quaternions: with c = 2 (u x v) the result is v + w c
// + u x c. A quarter turn about z, (0, 0, 0.7071, 0.7071), takes (1, 0, 0) to (0, 1, 0).
inline V Rotate(Q q, V v)
{
    const V u{q.x, q.y, q.z};
    const V c = Mul(Cross(u, v), 2);
    return Add(Add(v, Mul(c, q.w)), Cross(u, c));
}
// Puts b, given in the frame of a, into the frame that a is given in. Scales multiply component by
// component, so scaling unevenly across a rotated child does not shear it.
inline X Compose(const X& a, const X& b)
{
    return {Add(a.t, Rotate(a.q, Mul(a.s, b.t))), QNormalize(QMul(a.q, b.q)), Mul(a.s, b.s)};
}
// The sine of r turns, by a polynomial that holds for r from -0.25 to 0.25; r = 0.25 gives 1. SinA
// and CosA fold their angle into that range first.
inline float SinP(float r)
{
    const float r2 = r * r;
    return r * (6.28318548f - 41.2831841f * r2 + 76.0354614f * r2 * r2);
}
// Nearest integer, ties to even, inline (the runtime's rounding).
inline float Round(float x)
{
    // Floats from 2^23 up have no fraction bits, so adding 2^23 rounds the value and subtracting
    // it again leaves the integer: 2.5 gives 2 and 3.5 gives 4. The compiler must not cancel the
    // two operations. Larger values are whole already, and copysign puts the sign back.
    const float a = std::fabs(x);
    return a < 8388608.0f ? std::copysign((a + 8388608.0f) - 8388608.0f, x) : x;
}
inline float SinA(float a)
{
    // The angle is turned into turns and its distance from the nearest crest of the wave is
    // measured. For pi/2, u is 0.25, the distance is 0 and SinP(0.25) gives 1; for 0 the distance
    // is 0.25 and the result 0.
    const float u = a * 0.159154937f;
    return SinP(0.25f - std::fabs(u - 0.25f - Round(u - 0.25f)));
}
inline float CosA(float a)
{
    const float u = a * 0.159154937f;
    return SinP(0.25f - std::fabs(u - Round(u)));
}

// Takes the sine part first. The smaller magnitude over the larger keeps t within 0 to 1, where
// the cubic is close; the steps after it undo the swap and the reflection. For n = 1 and d = -1
// the cubic gives 0.7810 and the result is 2.3605, against 2.3562 exactly.
float Atan2A(float n, float d)
{
    const float an = std::fabs(n), ad = std::fabs(d);
    float big = an > ad ? an : ad;
    // The floor keeps 0 / 0 out: with both arguments zero t is 0, so the angle is 0 or, for a
    // negative-zero n, minus zero.
    if (big < 1.17549435e-38f)
        big = 1.17549435e-38f;
    const float t = (an < ad ? an : ad) / big;
    float p = t * (0.970562756f - 0.18951416f * t * t);
    if (ad < an)
        p = 1.57079633f - p;
    if (d < 0)
        p = 3.14159265f - p;
    return std::copysign(p, n);
}
inline float AsinA(float v)
{
    // Needs a magnitude of at most 1, or the root has no real value. AllDoF calls it only for 2s
    // with s inside 0.499998987 either way. At 0.5 it gives about 0.5233, against 0.5236 exactly.
    const float a = std::fabs(v);
    const float p = 1.57046f - std::sqrt(1.0f - a) * (1.57046f - 0.202755f * a + 0.0472596f * v * v);
    return std::copysign(p, v);
}

// A body node's degrees of freedom: the frame around them and their limits.
struct Joint
{
    Q pre, post;
    float sgn[3], min[3], max[3];
    // Selects how the three angles combine: 3 is a product of three axis turns, 1 a twist about x
    // followed by the swing, 2 the swing followed by the twist, and other values take the tangents
    // as they are.
    int type;
    int muscle[3]; // -1: none
};

struct PlainAvatar
{
    float time = 0; // normalised
    float speed = 1;
    // For each clip and curve, the time of the key last read and its four coefficients. Neither
    // this nor frame and lastTime has an initial value, so ResetCursor has to run for both clips
    // before the first Sample.
    float cache[2][kCurves][5];
    int frame[2]; // the next frame to read
    float lastTime[2];
    // Kept by the motion step: the avatar's place, the feet pivot, the feet the IK pass stored and
    // the hints it computed.
    X avatarX{{0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}};
    V pivot{0, 0, 0};
    float pivotWeight = 0.5f;
    X feet[2];
    V hints[human::kLastGoal];
};

// What every plain avatar shares, copied out of the runtime's records at set-up.
struct PlainKind
{
    // Points into the coefficient vectors of the two StreamedMuscleClip objects, which have to
    // outlive it.
    const float* coefficients[2];
    int parent[kNodes];
    X reference[kNodes]; // local
    // Filled for the nodes of the 24 bones; entry 0, the root, has no joint and is not read.
    Joint joint[kBodyNodes];
    int node[human::kLastBone]; // body node of each bone
    float mass[human::kLastBone];
    Q rootOrientation;
    float scale;
    float twist[4]; // arm, forearm, upper leg, leg
    float footHeight[2];
};

// The records an animator keeps and hands on besides the global pose: the layer's blended state
// (kept for a transition that interrupts it), the human pose and its base, the values output.
struct PlainHumanPose
{
    X root;
    X goals[human::kLastGoal];
    float muscles[human::kLastDoF];
    float fingers[animation::kPivotCurveFirst - animation::kLeftFingerCurveFirst];
};
// Written with Motion and not read back by the pose passes: the records stand for the cost of
// keeping and handing on this data.
struct PlainRecords
{
    X keptValues[kGenericNodes];
    PlainHumanPose keptPose;
    V keptMotion[3]; // delta translation, velocity, angular velocity
    Q keptMotionQ;
    X rootInMotion[2]; // previous, current
    V previousPivot;
    PlainHumanPose pose, basePose;
    X values[kGenericNodes];
};

void ResetCursor(PlainAvatar& a, int c)
{
    a.frame[c] = 0;
    // Minus infinity lets the next sample pass the going-back test whatever its time is. The key
    // at time 0 is then read at once, so the zeroed cache does not reach the output.
    a.lastTime[c] = -INFINITY;
    memset(a.cache[c], 0, sizeof(a.cache[c]));
}

// The cubic of every curve at time t, the cursor walking the keys forward.
void Sample(const PlainKind& k, PlainAvatar& a, int c, float t, float* out)
{
    // A time earlier than the last one means that the clip has looped. The keys can only be walked
    // forward, so the cursor starts again at frame 0 and runs up to t.
    if (t < a.lastTime[c])
        ResetCursor(a, c);
    // Afterwards the cache holds the last key at or before t. For t = 0.05 frames 0 and 1 are
    // read, frame is 2 and the cubic runs from 1/30 s with u = 0.0167. Each key crossed costs a
    // copy of 387 curves, even when the next one overwrites it at once.
    while (a.frame[c] < kFrames && a.frame[c] * (kClipLength / kFrames) <= t)
    {
        const float frameTime = a.frame[c] * (kClipLength / kFrames);
        const float* keys = k.coefficients[c] + (size_t)a.frame[c] * kCurves * 4;
        for (int i = 0; i < kCurves; ++i)
        {
            float* cache = a.cache[c][i];
            cache[0] = frameTime;
            memcpy(cache + 1, keys + i * 4, 4 * sizeof(float));
        }
        ++a.frame[c];
    }
    a.lastTime[c] = t;
    for (int i = 0; i < kCurves; ++i)
    {
        const float* cache = a.cache[c][i];
        const float u = t - cache[0];
        out[i] = ((cache[1] * u + cache[2]) * u + cache[3]) * u + cache[4];
    }
}

float FromDoFPlain(float dof, float min, float max)
{
    if (dof >= 0)
        return max > 0 ? dof * max : max < 0 ? dof : 0.0f;
    return min < 0 ? -dof * min : min > 0 ? dof : 0.0f;
}
// The inverse of FromDoFPlain on a side with a proper limit. A side locked at zero gives 0 here
// too, so an angle on that side is dropped.
float ToDoFPlain(float a, float min, float max)
{
    if (a >= 0)
        return max > 0 ? a / max : max < 0 ? a : 0.0f;
    return min < 0 ? a / -min : min > 0 ? a : 0.0f;
}

Q SetDoF(const Joint& j, const float dof[3])
{
    Q r;
    if (j.type == 3)
    {
        const float sx = SinA(0.5f * dof[0]), cx = CosA(0.5f * dof[0]);
        const float sy = SinA(0.5f * dof[1]), cy = CosA(0.5f * dof[1]);
        const float sz = SinA(0.5f * dof[2]), cz = CosA(0.5f * dof[2]);
        r = {sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz,
             cx * cy * cz + sx * sy * sz};
    }
    else
    {
        float t[3];
        for (int i = 0; i < 3; ++i)
        {
            float half = 0.5f * FromDoFPlain(dof[i], j.min[i], j.max[i]);
            // The half angle is held close to a quarter turn, because beyond it the cosine changes
            // sign and the tangent would jump to the other end.
            half = half < -1.57079542f ? -1.57079542f : half > 1.57079732f ? 1.57079732f : half;
            const float tangent = SinA(half) / CosA(half);
            t[i] = std::signbit(j.sgn[i]) ? -tangent : tangent;
        }
        // A quaternion (t, 1) of half-angle tangents needs no sines of its own, just a
        // normalisation. Type 1 is the swing (0, t1, t2, 1) times the twist (t0, 0, 0, 1), type 2
        // the same two factors the other way round.
        if (j.type == 1)
            r = {t[0], t[1] + t[0] * t[2], t[2] - t[0] * t[1], 1};
        else if (j.type == 2)
            r = {t[0], t[1] - t[0] * t[2], t[0] * t[1] + t[2], 1};
        else
            r = {t[0], t[1], t[2], 1};
        r = QNormalize(r);
    }
    // The joint's rotation is expressed in its own axes, pre on the parent's side and post on the
    // bone's. AllDoF takes these two off again before reading the angles.
    return QNormalize(QMul(QMul(j.pre, r), Conj(j.post)));
}

// The three degrees of freedom of a local rotation.
void AllDoF(const Joint& j, Q q, float dof[3])
{
    const Q r = QNormalize(QMul(QMul(Conj(j.pre), q), j.post));
    float angles[3];
    if (j.type == 3)
    {
        const float s = r.x * r.z - r.w * r.y;
        // Near s = 0.5 or -0.5 the middle angle is a quarter turn and the outer two turn about the
        // same line. The third is set to 0 and the first takes the whole turn.
        if (s >= 0.499998987f)
            angles[0] = Atan2A(r.w * r.x - r.z * r.y, -(r.x * r.z + r.w * r.y)), angles[1] = -1.57079633f,
            angles[2] = 0;
        else if (s <= -0.499998987f)
            angles[0] = Atan2A(r.x * r.y - r.z * r.w, r.y * r.y + r.w * r.w - 0.5f), angles[1] = 1.57079633f,
            angles[2] = 0;
        else
        {
            angles[0] = Atan2A(r.x * r.w + r.y * r.z, r.z * r.z + r.w * r.w - 0.5f);
            angles[1] = -AsinA(2.0f * s);
            angles[2] = Atan2A(r.x * r.y + r.w * r.z, r.x * r.x + r.w * r.w - 0.5f);
        }
    }
    else
    {
        const float w = r.w != 0 ? r.w : 0.000001f;
        const float t[3] = {r.x / w, r.y / w, r.z / w};
        const float d = 1.0f + t[0] * t[0];
        float v[3] = {t[0], t[1], t[2]};
        // Solves the products in SetDoF for the two swing tangents. With t0 = 1, t1 = 0.5 and t2 =
        // 0.25, type 1 builds 0.75 and -0.25; here d = 2, and (0.75 + 0.25) / 2 = 0.5 and (0.75 -
        // 0.25) / 2 = 0.25 come back.
        if (j.type == 1)
            v[1] = (t[1] - t[2] * t[0]) / d, v[2] = (t[1] * t[0] + t[2]) / d;
        else if (j.type == 2)
            v[1] = (t[2] * t[0] + t[1]) / d, v[2] = (t[2] - t[1] * t[0]) / d;
        for (int i = 0; i < 3; ++i)
            angles[i] = 2.0f * std::atan(std::signbit(j.sgn[i]) ? -v[i] : v[i]);
    }
    for (int i = 0; i < 3; ++i)
        dof[i] = ToDoFPlain(angles[i], j.min[i], j.max[i]);
}

V XAxisOf(Q q) { return Rotate(q, V{1, 0, 0}); }

// The twist share between a bone and its child: the bone keeps `share` of its twist, the child
// keeps its global rotation.
void Twist(const PlainKind& k, X* local, int bone, int child, float share)
{
    const int a = k.node[bone], c = k.node[child];
    const Joint& j = k.joint[a];
    const Q kept = local[a].q;
    // Taken before the bone changes, in the frame of the bone's parent. The last line divides the
    // new bone rotation out of it, so the child takes over whatever twist the bone gives up.
    const Q childGlobal = QNormalize(QMul(kept, local[c].q));
    float dof[3];
    AllDoF(j, kept, dof);
    // The first degree of freedom is the twist about the bone's x axis. A share of 1 leaves it as
    // it was, a share of 0 passes the whole twist to the child.
    dof[0] *= share;
    Q q = SetDoF(j, dof);
    const V from = XAxisOf(QNormalize(QMul(kept, j.post)));
    const V to = XAxisOf(QNormalize(QMul(q, j.post)));
    const V cr = Cross(to, from);
    // The shortest turn that brings the new bone axis back onto the old one: the cross product
    // with 1 plus the cosine, for unit vectors, is twice a half-angle quaternion times its cosine,
    // and the normalisation after it removes that factor. Without it, scaling the twist could tilt
    // the bone and move the child.
    const Q turn{cr.x, cr.y, cr.z, std::sqrt(Dot(from, from)) * std::sqrt(Dot(to, to)) + Dot(from, to)};
    q = QNormalize(QMul(turn, q));
    local[a].q = q;
    local[c].q = QNormalize(QMul(Conj(q), childGlobal));
}

V Position(const PlainKind& k, const X* global, int bone) { return global[k.node[bone]].t; }
V Mid(const PlainKind& k, const X* global, int a, int b)
{
    return Mul(Add(Position(k, global, a), Position(k, global, b)), 0.5f);
}

// The mean of the bones' centres weighted by mass. A bone with no case of its own counts at its
// node, as the hands, feet and head do. The division by the summed mass means that the masses need
// not add up to 1.
V MassCentre(const PlainKind& k, const X* g)
{
    using namespace human;
    V sum{0, 0, 0};
    float mass = 0;
    for (int b = 0; b < kLastBone; ++b)
    {
        V c;
        switch (b)
        {
        case kHips:
            c = Mul(Add(Add(Position(k, g, kLeftUpperLeg), Position(k, g, kRightUpperLeg)), Position(k, g, kSpine)),
                    0.33333334f);
            break;
        case kSpine: c = Mid(k, g, kSpine, kChest); break;
        case kChest:
            c = Mul(Add(Add(Position(k, g, kChest), Position(k, g, kNeck)),
                        Add(Position(k, g, kLeftShoulder), Position(k, g, kRightShoulder))),
                    0.25f);
            break;
        case kLeftUpperLeg: c = Mid(k, g, kLeftUpperLeg, kLeftLowerLeg); break;
        case kRightUpperLeg: c = Mid(k, g, kRightUpperLeg, kRightLowerLeg); break;
        case kLeftLowerLeg: c = Mid(k, g, kLeftLowerLeg, kLeftFoot); break;
        case kRightLowerLeg: c = Mid(k, g, kRightLowerLeg, kRightFoot); break;
        case kNeck: c = Mid(k, g, kNeck, kHead); break;
        case kLeftShoulder: c = Mid(k, g, kLeftShoulder, kLeftUpperArm); break;
        case kRightShoulder: c = Mid(k, g, kRightShoulder, kRightUpperArm); break;
        case kLeftUpperArm: c = Mid(k, g, kLeftUpperArm, kLeftLowerArm); break;
        case kRightUpperArm: c = Mid(k, g, kRightUpperArm, kRightLowerArm); break;
        case kLeftLowerArm: c = Mid(k, g, kLeftUpperArm, kLeftHand); break;
        case kRightLowerArm: c = Mid(k, g, kRightLowerArm, kRightHand); break;
        default: c = Position(k, g, b);
        }
        sum = Add(sum, Mul(c, k.mass[b]));
        mass += k.mass[b];
    }
    return Mul(sum, 1 / mass);
}

Q Orientation(const PlainKind& k, const X* g)
{
    using namespace human;
    const V hips = Mid(k, g, kLeftUpperLeg, kRightUpperLeg);
    const V shoulders = Mid(k, g, kLeftUpperArm, kRightUpperArm);
    const V up = Normalize(Sub(shoulders, hips));
    const V right = Normalize(Add(Sub(Position(k, g, kRightUpperLeg), Position(k, g, kLeftUpperLeg)),
                                  Sub(Position(k, g, kRightUpperArm), Position(k, g, kLeftUpperArm))));
    const V forward = Cross(right, up);
    // The line through the limbs need not be at right angles to the spine. Forward is
    // perpendicular to both, and crossing up with it gives a side axis that completes a
    // right-angled frame.
    const V side = Cross(up, forward);
    Q f;
    // Four ways to read a quaternion from the axes, chosen by the signs of the diagonal so that
    // the component built from it stays well away from zero. For axes along x, y and z the first
    // branch gives (0, 0, 0, 4), which normalises to identity.
    if (side.x >= 0)
    {
        if (up.y + forward.z >= 0)
            f = {up.z - forward.y, forward.x - side.z, side.y - up.x, 1 + side.x + up.y + forward.z};
        else
            f = {1 + side.x - up.y - forward.z, side.y + up.x, forward.x + side.z, up.z - forward.y};
    }
    else if (up.y - forward.z >= 0)
        f = {side.y + up.x, 1 - side.x + up.y - forward.z, up.z + forward.y, forward.x - side.z};
    else
        f = {forward.x + side.z, up.z + forward.y, 1 - side.x - up.y + forward.z, side.y - up.x};
    return QNormalize(QMul(QNormalize(f), Conj(k.rootOrientation)));
}

// ---- What the animator's step does beyond the pose: root motion, goals, feet and hints. ----

// The cubic of one curve at time t read straight from the key table.
float CubicAt(const PlainKind& k, int clip, int curve, float t)
{
    int f = (int)(t * (kFrames / kClipLength));
    f = f < 0 ? 0 : f >= kFrames ? kFrames - 1 : f;
    const float* c = k.coefficients[clip] + ((size_t)f * kCurves + curve) * 4;
    const float u = t - f * (kClipLength / kFrames);
    return ((c[0] * u + c[1]) * u + c[2]) * u + c[3];
}
// Seven curves from v: a translation and a normalised rotation.
X ReadX(const float* v)
{
    return X{{v[0], v[1], v[2]}, QNormalize(Q{v[3], v[4], v[5], v[6]}), {1, 1, 1}};
}
// b in the frame of a.
X Relative(const X& a, const X& b)
{
    const Q inverse = Conj(a.q);
    return X{Rotate(inverse, Sub(b.t, a.t)), QNormalize(QMul(inverse, b.q)), {1, 1, 1}};
}
V AngleVector(Q r)
{
    const float w = r.w != 0 ? r.w : 0.000001f;
    return V{2 * std::atan(r.x / w), 2 * std::atan(r.y / w), 2 * std::atan(r.z / w)};
}
// A quaternion and its negative are the same rotation, yet they cancel when summed. The sign is
// therefore matched to the running sum first. The result is not of unit length, so callers
// normalise after the last input.
Q QAligned(Q sum, Q q, float w)
{
    if (std::signbit(sum.x * q.x + sum.y * q.y + sum.z * q.z + sum.w * q.w))
        q = Q{-q.x, -q.y, -q.z, -q.w};
    return Q{sum.x + w * q.x, sum.y + w * q.y, sum.z + w * q.z, sum.w + w * q.w};
}

// The motion of one step: each clip's delta from the previous time, velocities, feet speeds,
// goals and pivot, blended; the avatar moved, the pivot placed and the goals retargeted.
void PlainMotion(const PlainKind& k, PlainAvatar& a, float previous, float clipDelta,
                 const float (&values)[2][kCurves], X goals[human::kLastGoal], PlainRecords& records)
{
    // Motion, root and the two feet goals, then the pivot.
    const int kPrevCurves[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                               22, 23, 24, 25, 26, 27, animation::kPivotCurveFirst,
                               animation::kPivotCurveFirst + 1, animation::kPivotCurveFirst + 2};
    const float w[2] = {0.5f, 0.5f};
    V deltaT{0, 0, 0}, velocity{0, 0, 0}, angular{0, 0, 0}, pivot{0, 0, 0}, previousPivot{0, 0, 0};
    X roots[2] = {};
    Q deltaQ{0, 0, 0, 0};
    float speeds[2][2] = {}; // foot, linear / angular
    for (int g = 0; g < human::kLastGoal; ++g)
        goals[g] = X{{0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1}};
    for (int c = 0; c < 2; ++c)
    {
        // Only the curves listed above are filled in. Code that reads another curve at the
        // previous time has to add its number to kPrevCurves first.
        float p[kMuscleCurves];
        for (int curve : kPrevCurves)
            p[curve] = CubicAt(k, c, curve, previous);
        const float* v = values[c];
        const X prevMotion = ReadX(p), curMotion = ReadX(v);
        X delta = Relative(prevMotion, curMotion);
        const float dw = delta.q.w == 0 ? 0.000001f : delta.q.w;
        // Dividing by w makes w positive, so the deltas of both clips point the same way round
        // before they are blended. The motion curves of these clips are constant, so the step
        // across a loop adds no jump here.
        delta.q = QNormalize(Q{delta.q.x / dw, delta.q.y / dw, delta.q.z / dw, 1});
        const float inverse = clipDelta != 0 ? 1 / clipDelta : 0.0f;
        deltaT = Add(deltaT, Mul(delta.t, w[c]));
        deltaQ = QAligned(deltaQ, delta.q, w[c]);
        velocity = Add(velocity, Mul(delta.t, inverse * w[c]));
        angular = Add(angular, Mul(AngleVector(delta.q), inverse * w[c]));
        for (int f = 0; f < 2; ++f)
        {
            const X previousFoot = ReadX(p + animation::kGoalCurveFirst + 7 * f);
            const X foot = ReadX(v + animation::kGoalCurveFirst + 7 * f);
            // The current foot is moved into the previous step's motion frame, so the speed
            // includes the motion of the body and not just the foot's movement within it. The
            // faster clip's speed is kept.
            const V moved = Add(delta.t, Rotate(delta.q, foot.t));
            const V local = Rotate(Conj(previousFoot.q), Sub(moved, previousFoot.t));
            const float linear = std::sqrt(Dot(local, local)) * inverse;
            const V turn = AngleVector(QNormalize(QMul(Conj(previousFoot.q), QMul(delta.q, foot.q))));
            const float turnSpeed = std::sqrt(Dot(turn, turn)) * inverse;
            speeds[f][0] = std::max(speeds[f][0], linear);
            speeds[f][1] = std::max(speeds[f][1], turnSpeed);
        }
        for (int g = 0; g < human::kLastGoal; ++g)
        {
            const X goal = ReadX(v + animation::kGoalCurveFirst + 7 * g);
            goals[g].t = Add(goals[g].t, Mul(goal.t, w[c]));
            goals[g].q = QAligned(goals[g].q, goal.q, w[c]);
        }
        const int pc = animation::kPivotCurveFirst;
        const V cur{v[pc], v[pc + 1], v[pc + 2]}, before{p[pc], p[pc + 1], p[pc + 2]};
        pivot = Add(pivot, Mul(Rotate(Conj(curMotion.q), Sub(cur, curMotion.t)), w[c]));
        previousPivot = Add(previousPivot, Mul(Rotate(Conj(prevMotion.q), Sub(before, prevMotion.t)), w[c]));
        // The roots in motion space.
        const X previousRoot = Relative(prevMotion, ReadX(p + animation::kRootCurveFirst));
        const X root = Relative(curMotion, ReadX(v + animation::kRootCurveFirst));
        roots[0].t = Add(roots[0].t, Mul(previousRoot.t, w[c]));
        roots[1].t = Add(roots[1].t, Mul(root.t, w[c]));
        roots[0].q = QAligned(roots[0].q, previousRoot.q, w[c]);
        roots[1].q = QAligned(roots[1].q, root.q, w[c]);
    }
    records.rootInMotion[0] = roots[0];
    records.rootInMotion[1] = roots[1];
    records.previousPivot = previousPivot;
    deltaQ = QNormalize(deltaQ);

    // The avatar's step with the feet pivot: the pivot weight from the feet speeds.
    const float sum = speeds[0][0] + speeds[1][0];
    // The share of the left foot's speed pulls the point towards the right foot, the slower one:
    // speeds 3 and 1 give 0.75, three quarters of the way from goal 0 to goal 1. With both feet
    // still it lies midway.
    a.pivotWeight = sum > 0 ? std::max(0.0f, std::min(1.0f, speeds[0][0] / sum)) : 0.5f;
    const V feet = Add(goals[0].t, Mul(Sub(goals[1].t, goals[0].t), a.pivotWeight));
    const float clipPivotWeight = 1; // the clips carry pivot curves
    a.pivot = Add(feet, Mul(Sub(pivot, feet), clipPivotWeight));
    const X step{Mul(deltaT, k.scale), deltaQ, {1, 1, 1}};
    // The avatar is moved before the goals are placed below, because they are composed with its
    // new position.
    a.avatarX = Compose(a.avatarX, step);
    records.keptMotion[0] = deltaT;
    records.keptMotion[1] = velocity;
    records.keptMotion[2] = angular;
    records.keptMotionQ = deltaQ;

    // The goals scaled and put where the avatar stands; the feet goals lowered to the soles.
    for (int g = 0; g < human::kLastGoal; ++g)
    {
        X goal{Mul(goals[g].t, k.scale), QNormalize(goals[g].q), {1, 1, 1}};
        goal = Compose(a.avatarX, goal);
        if (g < 2)
            goal.t = Add(goal.t, Rotate(goal.q, V{-k.footHeight[g] * goal.s.x, 0, 0}));
        goals[g] = goal;
    }
}

// What one avatar's step hands from one pass to the next: the blended pose, then its local body.
struct PlainHandOver
{
    float muscles[human::kLastDoF];
    V rootT;
    Q rootQ;
    X generic[kGenericNodes];
    // Filled only with Motion; without it the contents are undefined and PlainEnd<false> does not
    // read them. One avatar's passes must therefore use the same Motion.
    X goals[human::kLastGoal];
    X local[kBodyNodes];
};

// The layer pass: the clips sampled and blended at 0.5/0.5 (muscles and positions weighted,
// rotations sign-aligned and normalised). With Motion, also the rest of the step the pose does not
// need (PlainMotion, the fingers and the records).
template <bool Motion>
void PlainLayers(const PlainKind& k, PlainAvatar& a, float deltaTime, PlainHandOver& h, PlainRecords* records)
{
    // Read before the time moves on, because PlainMotion needs both ends of the step. Time counts
    // clip lengths and just its fraction is used: at speed 1 a step adds 1/120, which is 1/60 s
    // into the clip.
    const float previous = kClipLength * (a.time - std::trunc(a.time));
    a.time += a.speed * deltaTime / kClipLength;
    const float t = kClipLength * (a.time - std::trunc(a.time));
    float values[2][kCurves];
    Sample(k, a, 0, t, values[0]);
    Sample(k, a, 1, t, values[1]);
    // Without Motion the records pointer is not followed, so it may be null.
    if (Motion)
        PlainMotion(k, a, previous, a.speed * deltaTime, values, h.goals, *records);

    const float w[2] = {0.5f, 0.5f};
    float* muscles = h.muscles;
    for (int m = 0; m < human::kLastDoF; ++m)
        muscles[m] = 0;
    V rootT{0, 0, 0};
    Q rootQ{0, 0, 0, 0};
    X* generic = h.generic;
    // Sums start from zero, scale and rotation included. A unit scale or an identity here would be
    // added to the weighted inputs.
    for (int n = 0; n < kGenericNodes; ++n)
        generic[n] = X{{0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0}};
    for (int c = 0; c < 2; ++c)
    {
        const float* v = values[c];
        const int r = animation::kRootCurveFirst;
        rootT = Add(rootT, Mul(V{v[r], v[r + 1], v[r + 2]}, w[c]));
        Q q = QNormalize(Q{v[r + 3], v[r + 4], v[r + 5], v[r + 6]});
        if (rootQ.x * q.x + rootQ.y * q.y + rootQ.z * q.z + rootQ.w * q.w < 0)
            q = Q{-q.x, -q.y, -q.z, -q.w};
        rootQ = Q{rootQ.x + q.x * w[c], rootQ.y + q.y * w[c], rootQ.z + q.z * w[c], rootQ.w + q.w * w[c]};
        for (int m = 0; m < human::kLastDoF; ++m)
            muscles[m] += v[animation::kMuscleCurveFirst + m] * w[c];
        for (int n = 0; n < kGenericNodes; ++n)
        {
            const float* g = v + kMuscleCurves + 10 * n;
            X& x = generic[n];
            x.t = Add(x.t, Mul(V{g[0], g[1], g[2]}, w[c]));
            Q gq{g[3], g[4], g[5], g[6]};
            if (std::signbit(x.q.x * gq.x + x.q.y * gq.y + x.q.z * gq.z + x.q.w * gq.w))
                gq = Q{-gq.x, -gq.y, -gq.z, -gq.w};
            x.q = Q{x.q.x + w[c] * gq.x, x.q.y + w[c] * gq.y, x.q.z + w[c] * gq.z, x.q.w + w[c] * gq.w};
            x.s = Add(x.s, Mul(V{g[7], g[8], g[9]}, w[c]));
        }
    }
    h.rootT = rootT;
    // Normalised once after both clips are in; two aligned halves add up to a length of at most 1.
    h.rootQ = rootQ = QNormalize(rootQ);
    for (int n = 0; n < kGenericNodes; ++n)
        generic[n].q = QNormalize(generic[n].q);
    if (Motion)
    {
        // The fingers blend with the muscles; the records are written.
        PlainHumanPose& pose = records->pose;
        const int f0 = animation::kLeftFingerCurveFirst;
        for (size_t f = 0; f < sizeof(pose.fingers) / sizeof(float); ++f)
            pose.fingers[f] = values[0][f0 + f] * w[0] + values[1][f0 + f] * w[1];
        pose.root = X{rootT, rootQ, {1, 1, 1}};
        memcpy(pose.goals, h.goals, sizeof(pose.goals));
        memcpy(pose.muscles, muscles, sizeof(pose.muscles));
        records->keptPose = pose;
        records->basePose = pose;
        memcpy(records->keptValues, generic, sizeof(records->keptValues));
        memcpy(records->values, generic, sizeof(records->values));
    }
}

// The retarget pass: muscles to the 23 local rotations, the body's global pose, the hips placed by
// the mass centre and the orientation, the root from the blended root.
void PlainRetarget(const PlainKind& k, PlainHandOver& h)
{
    X* local = h.local;
    memcpy(local, k.reference, sizeof(h.local));
    // Starts at 2 because the root and the hips are not driven by muscles; both are placed at the
    // end of this pass.
    for (int node = 2; node < kBodyNodes; ++node)
    {
        const Joint& j = k.joint[node];
        const float dof[3] = {j.muscle[0] >= 0 ? h.muscles[j.muscle[0]] : 0.0f,
                              j.muscle[1] >= 0 ? h.muscles[j.muscle[1]] : 0.0f,
                              j.muscle[2] >= 0 ? h.muscles[j.muscle[2]] : 0.0f};
        local[node].q = SetDoF(j, dof);
    }
    // Built on the reference root, so it describes the body's shape without the blended root. The
    // mass centre and the orientation are measured in this pose, and so it has to be finished
    // before the hips and node 0 are rewritten.
    X body[kBodyNodes];
    body[0] = local[0];
    for (int node = 1; node < kBodyNodes; ++node)
        body[node] = Compose(body[k.parent[node]], local[node]);
    const V centre = MassCentre(k, body);
    const Q inverse = Conj(Orientation(k, body));
    const int hips = k.node[human::kHips];
    // Puts the hips where the mass centre falls on the root and the body's orientation becomes
    // identity. With no turn, hips at height 1.05 and a centre at 1.0 they get a local height of
    // 0.05. The blended root then carries the whole body.
    local[hips].t = Rotate(inverse, Sub(body[hips].t, centre));
    local[hips].q = QNormalize(QMul(inverse, body[hips].q));
    local[0] = X{Mul(h.rootT, k.scale), h.rootQ, {1, 1, 1}};
}

// The IK, end and write pass: with Motion the IK pass without weights (the feet stored and the
// hints from the body's global pose); the eight twist shares (lower before upper, left before
// right, arms before legs); local to global over the 50 nodes (the avatar stands at the origin).
template <bool Motion> void PlainEnd(const PlainKind& k, PlainAvatar& a, PlainHandOver& h, X* global)
{
    using namespace human;
    X* local = h.local;
    const int hips = k.node[kHips];
    // Bone, child and index into the twist shares. The order matters: the upper limb's pass
    // rewrites the lower limb's local rotation, which the lower limb's own pass has to have
    // finished with.
    const int shares[8][3] = {{kLeftLowerArm, kLeftHand, 1},        {kLeftUpperArm, kLeftLowerArm, 0},
                              {kRightLowerArm, kRightHand, 1},      {kRightUpperArm, kRightLowerArm, 0},
                              {kLeftLowerLeg, kLeftFoot, 3},        {kLeftUpperLeg, kLeftLowerLeg, 2},
                              {kRightLowerLeg, kRightFoot, 3},      {kRightUpperLeg, kRightLowerLeg, 2}};
    // Taken before the twist passes below change the local rotations.
    if (Motion)
    {
        X placed[kBodyNodes];
        placed[0] = local[0];
        for (int node = 1; node < kBodyNodes; ++node)
            placed[node] = Compose(placed[k.parent[node]], local[node]);
        const int mids[kLastGoal] = {kLeftLowerLeg, kRightLowerLeg, kLeftLowerArm, kRightLowerArm};
        for (int g = 0; g < kLastGoal; ++g)
            a.hints[g] = placed[k.node[mids[g]]].t;
        a.feet[0] = h.goals[0];
        a.feet[1] = h.goals[1];
    }
    for (const int* s : shares)
        Twist(k, local, s[0], s[1], k.twist[s[2]]);
    global[0] = X{{0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}};
    for (int node = 1; node < kNodes; ++node)
    {
        // Node 0 stays at identity in the output, so the blended root is folded into the hips. The
        // remaining body nodes come from the retarget and nodes from 25 on from the blended
        // generic values. Parents come before their children, so one pass is enough.
        const X& l = node == hips ? Compose(local[0], local[hips]) : node < kBodyNodes ? local[node] : h.generic[node - kBodyNodes];
        global[node] = node == hips ? l : Compose(global[k.parent[node]], l);
    }
}

// One 1/60 step of one avatar in one go; global receives its 50 nodes.
template <bool Motion>
void PlainStep(const PlainKind& k, PlainAvatar& a, float deltaTime, X* global, PlainRecords* records = nullptr)
{
    PlainHandOver h;
    PlainLayers<Motion>(k, a, deltaTime, h, records);
    PlainRetarget(k, h);
    PlainEnd<Motion>(k, a, h, global);
}

// ---- The crowd of both sides. ----
struct Crowd
{
    // Members are built from the top down and destroyed from the bottom up. The allocator comes
    // first because the body and the clips use it, and the clips come before the kind that refers
    // to them.
    memory::KinetraAllocator allocator{kMemAnimation};
    Humanoid body{allocator};
    std::unique_ptr<StreamedMuscleClip> clips[2];
    std::unique_ptr<BlendKind> kind;
    std::vector<std::unique_ptr<test::Character>> owned;
    std::vector<test::Character*> characters;
    PlainKind plain;
    std::vector<PlainAvatar> plainAvatars;
    std::vector<X> plainPoses;
    std::vector<PlainRecords> plainRecords;

    Crowd()
    {
        crc32_table::init_table();
        animation::InitializeMuscleClipTables();
        for (int s = 0; s < 2; ++s)
            clips[s].reset(new StreamedMuscleClip(allocator, s));
        const animation::ClipMuscleConstant* constants[2] = {clips[0]->constant, clips[1]->constant};
        kind.reset(new BlendKind(allocator, constants, body));
        for (int i = 0; i < kAvatars; ++i)
        {
            owned.emplace_back(new test::Character(*kind, true));
            // Speeds run from 0.5 to 1.499, so the avatars drift apart and do not all cross keys
            // or loop in the same step. SetUpPlain gives its avatars the same speeds.
            owned.back()->m_Speed = 0.5f + (float)i / kAvatars;
            characters.push_back(owned.back().get());
        }
        SetUpPlain();
        Check();
    }

    void SetUpPlain()
    {
        for (int s = 0; s < 2; ++s)
            plain.coefficients[s] = clips[s]->coefficients.data();
        // The joints, masses, scale and twists are read from the finished human instead of being
        // worked out again, so both sides start from the same numbers.
        const human::Human& h = *body.human;
        for (int i = 0; i < kNodes; ++i)
        {
            plain.parent[i] = body.avatar->m_Node[i].m_ParentId;
            const math::xform& x = body.avatarLocal->m_X[i];
            plain.reference[i] = X{{x.t.x, x.t.y, x.t.z}, {x.q.x, x.q.y, x.q.z, x.q.w}, {x.s.x, x.s.y, x.s.z}};
        }
        for (int b = 0; b < human::kLastBone; ++b)
        {
            plain.node[b] = h.m_HumanBoneIndex[b];
            plain.mass[b] = h.m_HumanBoneMass[b];
            Joint& j = plain.joint[plain.node[b]];
            const math::Axes& axes = body.body->m_AxesArray[body.body->m_Node[plain.node[b]].m_AxesId];
            j.pre = Q{axes.m_PreQ.x, axes.m_PreQ.y, axes.m_PreQ.z, axes.m_PreQ.w};
            j.post = Q{axes.m_PostQ.x, axes.m_PostQ.y, axes.m_PostQ.z, axes.m_PostQ.w};
            for (int i = 0; i < 3; ++i)
            {
                j.sgn[i] = axes.m_Sgn[i];
                j.min[i] = axes.m_Limit.m_Min[i];
                j.max[i] = axes.m_Limit.m_Max[i];
                j.muscle[i] = human::MuscleFromBone(b, i);
            }
            j.type = axes.m_Type;
        }
        plain.rootOrientation = Q{h.m_RootX.q.x, h.m_RootX.q.y, h.m_RootX.q.z, h.m_RootX.q.w};
        plain.scale = h.m_Scale;
        plain.twist[0] = h.m_ArmTwist;
        plain.twist[1] = h.m_ForeArmTwist;
        plain.twist[2] = h.m_UpperLegTwist;
        plain.twist[3] = h.m_LegTwist;
        plain.footHeight[0] = human::HumanGetFootHeight(&h, true);
        plain.footHeight[1] = human::HumanGetFootHeight(&h, false);
        plainAvatars.resize(kAvatars);
        for (int i = 0; i < kAvatars; ++i)
        {
            plainAvatars[i].speed = 0.5f + (float)i / kAvatars;
            ResetCursor(plainAvatars[i], 0);
            ResetCursor(plainAvatars[i], 1);
        }
        // One block of 50,000 transforms, in which avatar i owns the 50 from i * 50 on.
        plainPoses.resize((size_t)kAvatars * kNodes);
        plainRecords.resize(kAvatars);
    }

    // Both sides' first step must give avatar 0 the same global pose.
    void Check()
    {
        test::AnimatorDriver driver;
        driver.m_Jobs = false;
        std::vector<test::Character*> first(1, characters[0]);
        driver.Step(first, kStep);
        // A copy, so the plain avatar still stands at time 0 afterwards, while character 0 of the
        // runtime has taken one step.
        PlainAvatar a = plainAvatars[0];
        X pose[kNodes];
        PlainStep<false>(plain, a, kStep, pose);
        const skeleton::SkeletonPose& engine = *characters[0]->m_Output->m_SkeletonPoseOutput;
        float worst = 0;
        int worstNode = -1;
        for (int i = 0; i < kNodes; ++i)
        {
            const math::xform& e = engine.m_X[i];
            const X& p = pose[i];
            // Opposite signs are the same rotation, so the plain quaternion is flipped to match
            // before the components are subtracted.
            const float sign = e.q.x * p.q.x + e.q.y * p.q.y + e.q.z * p.q.z + e.q.w * p.q.w < 0 ? -1.0f : 1.0f;
            const float d[10] = {e.t.x - p.t.x, e.t.y - p.t.y, e.t.z - p.t.z, e.q.x - sign * p.q.x,
                                 e.q.y - sign * p.q.y, e.q.z - sign * p.q.z, e.q.w - sign * p.q.w,
                                 e.s.x - p.s.x, e.s.y - p.s.y, e.s.z - p.s.z};
            for (float v : d)
                if (!(std::fabs(v) <= worst))
                {
                    worst = std::fabs(v);
                    worstNode = i;
                }
        }
        // A larger difference ends the program, because timings of two sides that compute
        // different poses could not be compared.
        if (!(worst <= 1e-4f))
        {
            fprintf(stderr, "AvatarEvaluation: the plain loop differs from the runtime by %g at node %d\n",
                    worst, worstNode);
            std::abort();
        }
        fprintf(stderr, "AvatarEvaluation: avatar 0's global pose agrees within %g\n", worst);
    }
};

// Built on first use and shared by the benchmarks here. It is not deleted, so no teardown runs at
// exit, and the avatars' times carry on from one benchmark to the next.
Crowd& TheCrowd()
{
    static Crowd* crowd = new Crowd();
    return *crowd;
}

void BM_AvatarEvaluationOrvex(benchmark::State& state)
{
    Crowd& crowd = TheCrowd();
    test::AnimatorDriver driver;
    driver.m_Jobs = false;
    for (auto _ : state)
    {
        driver.Step(crowd.characters, kStep);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kAvatars);
}

template <bool Motion> void BM_AvatarEvaluationPlainLoop(benchmark::State& state)
{
    Crowd& crowd = TheCrowd();
    for (auto _ : state)
    {
        for (int i = 0; i < kAvatars; ++i)
            PlainStep<Motion>(crowd.plain, crowd.plainAvatars[i], kStep, &crowd.plainPoses[(size_t)i * kNodes],
                              &crowd.plainRecords[i]);
        benchmark::DoNotOptimize(crowd.plainPoses.data());
        benchmark::DoNotOptimize(crowd.plainRecords.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kAvatars);
}

// The loops with the rest of the step in the animator's passes over the whole crowd (the layers,
// the retarget, then IK with the end and the write), each avatar's hand-over kept between them as
// the animator's records are: what the order costs beside one pass an avatar.
void BM_AvatarEvaluationPlainLoopInPasses(benchmark::State& state)
{
    Crowd& crowd = TheCrowd();
    // Allocated once outside the timed loop. Splitting the step works because an avatar writes
    // only its own state and its own slots, so one pass over the crowd can finish before the next
    // begins.
    std::vector<PlainHandOver> handOver(kAvatars);
    for (auto _ : state)
    {
        for (int i = 0; i < kAvatars; ++i)
            PlainLayers<true>(crowd.plain, crowd.plainAvatars[i], kStep, handOver[i], &crowd.plainRecords[i]);
        for (int i = 0; i < kAvatars; ++i)
            PlainRetarget(crowd.plain, handOver[i]);
        for (int i = 0; i < kAvatars; ++i)
            PlainEnd<true>(crowd.plain, crowd.plainAvatars[i], handOver[i], &crowd.plainPoses[(size_t)i * kNodes]);
        benchmark::DoNotOptimize(crowd.plainPoses.data());
        benchmark::DoNotOptimize(crowd.plainRecords.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kAvatars);
}

void BM_AvatarEvaluationWorkers(benchmark::State& state)
{
    Crowd& crowd = TheCrowd();
    // The queue is created and destroyed outside the loop, so starting and stopping the workers is
    // not timed. Unlike the benchmark above, the driver keeps its own setting for jobs.
    CreateJobQueue((int)state.range(0));
    test::AnimatorDriver driver;
    for (auto _ : state)
        driver.Step(crowd.characters, kStep);
    DestroyJobQueue();
    state.SetItemsProcessed(state.iterations() * kAvatars);
}

// The library's floor of the scaling: the loops with the rest of the step, one task per avatar,
// on an arena of as many threads as the job queue runs (the caller and one worker; the caller and
// eight).
void BM_AvatarEvaluationTbbFloor(benchmark::State& state)
{
    Crowd& crowd = TheCrowd();
    oneapi::tbb::task_arena arena((int)state.range(0));
    auto step = [&crowd]
    {
        oneapi::tbb::parallel_for(
            oneapi::tbb::blocked_range<int>(0, kAvatars, 1),
            [&crowd](const oneapi::tbb::blocked_range<int>& range)
            {
                for (int i = range.begin(); i != range.end(); ++i)
                    PlainStep<true>(crowd.plain, crowd.plainAvatars[i], kStep,
                                    &crowd.plainPoses[(size_t)i * kNodes], &crowd.plainRecords[i]);
            },
            oneapi::tbb::simple_partitioner());
    };
    arena.execute(step); // the arena's threads started before the timing
    for (auto _ : state)
    {
        arena.execute(step);
        benchmark::DoNotOptimize(crowd.plainPoses.data());
        benchmark::DoNotOptimize(crowd.plainRecords.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kAvatars);
}
} // namespace

BENCHMARK(BM_AvatarEvaluationOrvex)->Name("AvatarEvaluation/Orvex")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AvatarEvaluationPlainLoop<false>)->Name("AvatarEvaluation/PlainLoop")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AvatarEvaluationPlainLoop<true>)
    ->Name("AvatarEvaluation/PlainLoopWithMotion")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AvatarEvaluationPlainLoopInPasses)
    ->Name("AvatarEvaluation/PlainLoopInPasses")
    ->Unit(benchmark::kMillisecond);
// Wall-clock time, since the processor time of the calling thread would leave out the work done on
// the workers.
BENCHMARK(BM_AvatarEvaluationWorkers)
    ->Name("AvatarEvaluationScaling/OneWorker")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_AvatarEvaluationWorkers)
    ->Name("AvatarEvaluationScaling/Orvex8Workers")
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_AvatarEvaluationTbbFloor)
    ->Name("AvatarEvaluationScaling/TbbFloor2Threads")
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Nine threads stand beside the eight workers and the caller of the run above.
BENCHMARK(BM_AvatarEvaluationTbbFloor)
    ->Name("AvatarEvaluationScaling/TbbFloor9Threads")
    ->Arg(9)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
