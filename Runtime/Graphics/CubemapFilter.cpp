/*
 * Filters a float cube map into a mip chain: level 0 is a copy, and each further level averages a
 * cone of directions in the level above it. FilterCubeMapMipChain turns the options into a cone
 * and a power per level, has the lookup tables built and calls FilterCubeSurfaces, which splits
 * the six faces into row jobs. For each texel a job finds the boxes of source texels that cover
 * the cone and averages them. The jobs share one PrecomputeContext, so its tables must be complete
 * before filtering starts and stay unchanged until it ends.
 */
#include "Runtime/Graphics/CubemapFilter.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Threads/JobFence.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The defaults weigh all texels in the cone equally and leave the radius unlimited, as only a
// maxFilterRadius above 0 limits it.
CubemapgenOptions::CubemapgenOptions()
    : filterType(0)
    , lightingModel(0)
    , fixupType(0)
    , fixupWidth(0)
    , firstFixupMip(0)
    , maxFilterRadius(-1)
    , radiusScale(1.0f)
    , useSolidAngle(false)
    , progressCallback(nullptr)
    , progressUserData(nullptr)
{
    std::fill(coneAngles, coneAngles + kCubemapMaxConeAngles, 0.0f);
}

namespace
{
const int kMaxRowJobs = 64;

// One band of rows, [firstRow, endRow), of one destination face. The pointers are borrowed:
// source, destination and tables have to outlive the face's fence.
struct CubemapRowJob
{
    const CImageSurface* source;
    CImageSurface* destFace;
    int face;
    int firstRow;
    int endRow;
    int radiusTexels;
    int filterType;
    float dotThreshold;
    bool useSolidAngle;
    float specularPower;
    int lightingModel;
    int fixupType;
    const PrecomputeContext* ctx;
};

// A face is 2 wide at distance 1, so this is the angle of half a texel at the face centre: 45
// degrees at size 1, about 0.448 at size 128.
inline float TexelAngleDegrees(int size)
{
    return (float)atan2(1.0, (double)size) * 57.29578f;
}

// Six square faces of one size, 4 channels, with storage.
bool IsFilterableCube(const CImageSurface cube[6])
{
    const int size = cube[0].width;
    if (size <= 0)
        return false;
    for (int face = 0; face < 6; ++face)
        if (cube[face].data == nullptr || cube[face].channels != 4 || cube[face].width != size ||
            cube[face].height != size)
            return false;
    return true;
}

// A view of the surface's own storage, so a blit into it writes the surface. Rows of width * 16
// bytes require 4 float channels.
ImageReference FloatFaceImage(const CImageSurface& surface)
{
    return ImageReference(surface.width, surface.height, surface.width * 16, kTexFormatARGBFloat,
                          surface.data);
}
} // namespace

namespace
{
// Entries [first, end) of a table of count entries.
void BuildAngleWeightRange(float* table, int first, int end, int count, int filterType, float angleDegrees)
{
    const double a = angleDegrees * M_PI / 180.0;
    for (int i = first; i < end; ++i)
    {
        // Entry i stands for the cosine i / (count - 1), so the table is indexed by a dot product,
        // not by an angle. No entry depends on another, so ranges built apart equal a single pass.
        const double x = acos(count > 1 ? (double)i / (count - 1) : 1.0);
        if (filterType == 3)
        {
            // Puts the cone's edge at three sigma, where the weight is exp(-4.5), about 0.011. The
            // other kernel falls linearly: with a cone edge at 90 degrees, 60 degrees off weighs
            // 1/3.
            const double sigma = a / 3.0;
            table[i] = (float)exp(-x * x / (2.0 * sigma * sigma));
        }
        else
            table[i] = (float)std::max(0.0, (a - x) / a);
    }
}

const int kCubemapTableChunks = 8;
const int kCubemapNormalizerJobs = 64;

// One filtering pass's tables split into jobs: the first kCubemapTableChunks jobs build parts of
// the angle-weight table, the others row ranges of the normalizer.
struct CubemapTableJobs
{
    PrecomputeContext* ctx;
    int filterType;
    float angle;
    int sourceSize;
    int fixupType;
    int tableChunks;
    int rowJobs;
};

// Each range ends where the next begins, without gap or overlap: 100 rows in 64 jobs give row job
// 1 the rows 1 and 2. The jobs write separate parts, so they need no lock.
void CubemapTableJob(void* data, unsigned index)
{
    const CubemapTableJobs& jobs = *static_cast<const CubemapTableJobs*>(data);
    const int i = (int)index;
    if (i < jobs.tableChunks)
    {
        const int count = PrecomputeContext::lutSize;
        BuildAngleWeightRange(jobs.ctx->angleWeightLUT, count * i / jobs.tableChunks,
                              count * (i + 1) / jobs.tableChunks, count, jobs.filterType, jobs.angle);
        return;
    }
    const int row = i - jobs.tableChunks, size = jobs.sourceSize;
    BuildNormalizerSolidAngleRows(size, jobs.ctx->normalizer, jobs.fixupType, size * row / jobs.rowJobs,
                                  size * (row + 1) / jobs.rowJobs);
}

// PrecomputeFilterLookupTables on the job queue, the same tables, into jobs.ctx; the caller waits
// for fence before reading them, and keeps jobs alive until then.
void ScheduleFilterLookupTables(CubemapTableJobs& jobs, JobFence& fence, PrecomputeContext* ctx, int filterType,
                                int sourceSize, float coneAngle, int fixupType)
{
    jobs.ctx = ctx;
    jobs.filterType = filterType;
    jobs.angle = GetEffectiveFilterAngle(sourceSize, coneAngle);
    jobs.sourceSize = sourceSize;
    jobs.fixupType = fixupType;
    // AccumulateBox reads the angle table only for kernels 1 and 3, so the others get no jobs for
    // it.
    jobs.tableChunks = filterType == 1 || filterType == 3 ? kCubemapTableChunks : 0;
    jobs.rowJobs = std::min(sourceSize, kCubemapNormalizerJobs);
    // Storage is set up before the jobs start, because they share these six surfaces.
    for (int face = 0; face < 6; ++face)
        ctx->normalizer[face].Init(sourceSize, sourceSize, 4);
    ScheduleForEach(fence, CubemapTableJob, &jobs, jobs.tableChunks + jobs.rowJobs, nullptr, kHighJobPriority);
}
} // namespace

void BuildAngleWeightLUT(float* table, int count, int filterType, float angleDegrees)
{
    if (filterType != 1 && filterType != 3)
        return;
    BuildAngleWeightRange(table, 0, count, count, filterType, angleDegrees);
}

// Turns a full cone angle into a half angle. At size 128, a cone of 20 gives 10, 0 gives about
// 0.448 and 200 gives 90. The lower bound also keeps the angle above 0, since the weight tables
// divide by it.
float GetEffectiveFilterAngle(int sourceSize, float coneAngle)
{
    return std::min(90.0f, std::max(TexelAngleDegrees(sourceSize), coneAngle * 0.5f));
}

void PrecomputeFilterLookupTables(PrecomputeContext* ctx, int filterType, int sourceSize, float coneAngle,
                                  int fixupType)
{
    BuildAngleWeightLUT(ctx->angleWeightLUT, PrecomputeContext::lutSize, filterType,
                        GetEffectiveFilterAngle(sourceSize, coneAngle));
    BuildNormalizerSolidAngleCubemap(sourceSize, ctx->normalizer, fixupType);
}

// DetermineFilterExtents only grows boxes, so they are emptied before each destination texel.
void ClearFilterExtents(CBBoxInt32 boxes[6])
{
    for (int face = 0; face < 6; ++face)
        boxes[face].Clear();
}

// Covers a square of r texels around the one dir hits, carrying what passes an edge to the
// neighbouring face. Boxes may hold texels outside the cone, which AccumulateBox drops. Parts that
// reach one face over two edges merge into one box, so no texel counts twice.
void DetermineFilterExtents(const float dir[3], int size, int r, CBBoxInt32 boxes[6])
{
    int face, u, v;
    VectToTexelCoord(dir, size, &face, &u, &v);
    const int last = size - 1;
    CBBoxInt32& box = boxes[face];
    box.Augment(u - r, v - r, 0);
    box.Augment(u + r, v + r, 0);
    box.ClampMin(0, 0, 0);
    box.ClampMax(last, last, 0);

    // How far the square passes the left, right, top and bottom edges; the index doubles as the
    // edge number. Size 8, u = 1, v = 4 and r = 3 give 2, -3, -1, 0: only the left edge is passed.
    const int overflow[4] = {r - u, u + r - last, r - v, v + r - last};
    for (int edge = 0; edge < 4; ++edge)
    {
        const int o = overflow[edge];
        if (o <= 0)
            continue;
        const bool alongY = edge == kCubeEdgeLeft || edge == kCubeEdgeRight;
        int spanMin = alongY ? box.minY : box.minX;
        int spanMax = alongY ? box.maxY : box.maxX;
        const CubeNeighbour across = sg_CubeNgh[face][edge];
        // The neighbour counts along this edge the other way: at size 8, a span of 1..5 becomes
        // 2..6.
        if (CubeEdgeReversed(edge, across.edge))
        {
            const int mirroredMin = last - spanMax;
            spanMax = last - spanMin;
            spanMin = mirroredMin;
        }
        CBBoxInt32& other = boxes[across.face];
        // The strip is o + 1 texels deep from the shared edge inwards: at size 8, o = 2 takes
        // columns 0..2 beside a left edge and 5..7 beside a right one.
        switch (across.edge)
        {
        case kCubeEdgeLeft:
            other.Augment(0, spanMin, 0);
            other.Augment(o, spanMax, 0);
            break;
        case kCubeEdgeRight:
            other.Augment(last - o, spanMin, 0);
            other.Augment(last, spanMax, 0);
            break;
        case kCubeEdgeTop:
            other.Augment(spanMin, 0, 0);
            other.Augment(spanMax, o, 0);
            break;
        default:
            other.Augment(spanMin, last - o, 0);
            other.Augment(spanMax, last, 0);
            break;
        }
        other.ClampMin(0, 0, 0);
        other.ClampMax(last, last, 0);
        // The square reaches across the whole neighbour, so the far face is taken entire. Opposite
        // faces are numbered in pairs, 0 and 1, 2 and 3, 4 and 5, hence face ^ 1.
        if (o > size)
        {
            CBBoxInt32& opposite = boxes[face ^ 1];
            opposite.Augment(0, 0, 0);
            opposite.Augment(last, last, 0);
        }
    }
}

namespace
{
// Running totals handed from face to face; double keeps small weights from being lost beside a
// large sum.
struct FilterSums
{
    double sum[4];
    double total;
};

// One face's box into the sums. The kernel and the channel count are template arguments so that
// the inner loop carries no per-texel decisions besides the cone test.
template <int kFilterType, bool kSolidAngle, int kChannels>
void AccumulateBox(const CBBoxInt32& box, const CImageSurface& normalizer, const CImageSurface& source,
                   const float dir[3], float dotThreshold, float exponent, const float* lut, FilterSums& sums)
{
    const int channels = kChannels > 0 ? kChannels : source.channels;
    const int used = std::min(channels, 4);
    const float lutScale = (float)(PrecomputeContext::lutSize - 1);
    const float dx = dir[0], dy = dir[1], dz = dir[2];
    double s0 = sums.sum[0], s1 = sums.sum[1], s2 = sums.sum[2], s3 = sums.sum[3], total = sums.total;
    for (int v = box.minY; v <= box.maxY; ++v)
    {
        // A normalizer texel holds the direction in its first three floats and the solid angle in
        // the fourth.
        const float* n = normalizer.GetSurfaceTexelPtr(box.minX, v);
        const float* s = source.GetSurfaceTexelPtr(box.minX, v);
        for (int u = box.minX; u <= box.maxX; ++u, n += 4, s += channels)
        {
            const float d = n[0] * dx + n[1] * dy + n[2] * dz;
            // The cosine shrinks as the angle grows, so a value below the threshold lies outside
            // the cone.
            if (d < dotThreshold)
                continue;
            float weight;
            if (kFilterType == 4)
            {
                if (!(d > 0.0f))
                    continue;
                weight = n[3] * powf(d, exponent); // always by solid angle
            }
            else
            {
                const float base = kSolidAngle ? n[3] : 1.0f;
                if (kFilterType == 1 || kFilterType == 3)
                {
                    // The cosine of a unit pair can round just past 1 or below 0.
                    const int index =
                        std::max(0, std::min((int)(d * lutScale), PrecomputeContext::lutSize - 1));
                    weight = base * lut[index];
                }
                else if (kFilterType == 2)
                    weight = d > 0.0f ? d * base : 0.0f;
                else
                    weight = base;
            }
            if (kChannels == 4)
            {
                s0 += s[0] * weight;
                s1 += s[1] * weight;
                s2 += s[2] * weight;
                s3 += s[3] * weight;
            }
            else
            {
                double* sum = sums.sum;
                for (int c = 0; c < used; ++c)
                    sum[c] += s[c] * weight;
            }
            total += weight;
        }
    }
    // Only the four-channel variant summed in the locals. In the other they still hold the
    // starting values, and writing them back would undo what it added.
    if (kChannels == 4)
    {
        sums.sum[0] = s0;
        sums.sum[1] = s1;
        sums.sum[2] = s2;
        sums.sum[3] = s3;
    }
    sums.total = total;
}

typedef void AccumulateBoxFunc(const CBBoxInt32&, const CImageSurface&, const CImageSurface&, const float*,
                               float, float, const float*, FilterSums&);

template <int kFilterType, bool kSolidAngle> AccumulateBoxFunc* PickAccumulate(int channels)
{
    return channels == 4 ? AccumulateBox<kFilterType, kSolidAngle, 4>
                         : AccumulateBox<kFilterType, kSolidAngle, 0>;
}

// Kernel 4 has just the solid-angle form, as its weight uses n[3] in any case; an unlisted type
// gets equal weights.
AccumulateBoxFunc* PickAccumulate(int filterType, bool useSolidAngle, int channels)
{
    switch (filterType)
    {
    case 1:
        return useSolidAngle ? PickAccumulate<1, true>(channels) : PickAccumulate<1, false>(channels);
    case 2:
        return useSolidAngle ? PickAccumulate<2, true>(channels) : PickAccumulate<2, false>(channels);
    case 3:
        return useSolidAngle ? PickAccumulate<3, true>(channels) : PickAccumulate<3, false>(channels);
    case 4:
        return PickAccumulate<4, true>(channels);
    default:
        return useSolidAngle ? PickAccumulate<0, true>(channels) : PickAccumulate<0, false>(channels);
    }
}
} // namespace

// Writes a weighted mean: texels 1 and 3 with weights 3 and 1 give 6 / 4 = 1.5. Dividing by the
// summed weights keeps a uniform source unchanged, up to rounding, whatever the kernel.
void ProcessFilterExtents(const float dir[3], float dotThreshold, const CBBoxInt32 boxes[6],
                          const CImageSurface normalizer[6], const CImageSurface source[6], float* out,
                          int filterType, bool useSolidAngle, float specularPower, int lightingModel,
                          const PrecomputeContext& ctx)
{
    const int channels = std::min(source[0].channels, 4);
    const float exponent = (lightingModel == 1 || lightingModel == 3) ? specularPower + 1.0f : specularPower;
    AccumulateBoxFunc* accumulate = PickAccumulate(filterType, useSolidAngle, source[0].channels);
    FilterSums sums = {{0, 0, 0, 0}, 0};
    for (int face = 0; face < 6; ++face)
        if (!boxes[face].Empty())
            accumulate(boxes[face], normalizer[face], source[face], dir, dotThreshold, exponent,
                       ctx.angleWeightLUT, sums);
    if (sums.total != 0.0)
    {
        for (int c = 0; c < channels; ++c)
            out[c] = (float)(sums.sum[c] / sums.total);
        return;
    }
    // No texel had weight, as when a narrow cone falls between texel centres: the texel dir hits
    // stands in, so out is always written.
    const float* nearest = GetCubeMapTexelPtr(dir, const_cast<CImageSurface*>(source));
    for (int c = 0; c < channels; ++c)
        out[c] = nearest[c];
}

// Directions use the destination's size, boxes the source's. Only the given rows are written and
// the boxes are local, so bands can run side by side.
void FilterRows(const CImageSurface source[6], CImageSurface& destFace, int face, int firstRow, int endRow,
                int radiusTexels, int filterType, float dotThreshold, bool useSolidAngle, float specularPower,
                int lightingModel, int fixupType, const PrecomputeContext& ctx)
{
    const int destSize = destFace.width;
    const int sourceSize = source[0].width;
    CBBoxInt32 boxes[6];
    float dir[3];
    for (int row = firstRow; row < endRow; ++row)
        for (int u = 0; u < destSize; ++u)
        {
            TexelCoordToVect(face, (float)u, (float)row, destSize, dir, fixupType);
            ClearFilterExtents(boxes);
            DetermineFilterExtents(dir, sourceSize, radiusTexels, boxes);
            ProcessFilterExtents(dir, dotThreshold, boxes, ctx.normalizer, source,
                                 destFace.GetSurfaceTexelPtr(u, row), filterType, useSolidAngle,
                                 specularPower, lightingModel, ctx);
        }
}

void CubemapConvolutionJob(void* jobs, unsigned index)
{
    const CubemapRowJob& job = static_cast<const CubemapRowJob*>(jobs)[index];
    FilterRows(job.source, *job.destFace, job.face, job.firstRow, job.endRow, job.radiusTexels,
               job.filterType, job.dotThreshold, job.useSolidAngle, job.specularPower, job.lightingModel,
               job.fixupType, *job.ctx);
}

void FilterCubeSurfaces(CImageSurface source[6], CImageSurface dest[6], float coneAngle, int filterType,
                        bool useSolidAngle, float specularPower, int lightingModel, int fixupType,
                        int maxFilterRadius, float radiusScale, PrecomputeContext& ctx,
                        ProgressContext& progress)
{
    const int sourceSize = source[0].height;
    const float angle = GetEffectiveFilterAngle(sourceSize, coneAngle);
    const float texelAngle = TexelAngleDegrees(sourceSize);
    // Beyond two face sizes every box already covers its whole face and the opposite one, so the
    // limit changes no result; it keeps a tiny or broken radius scale from overflowing the int.
    double radius = ceil((double)angle / ((double)texelAngle * radiusScale));
    // Written as a negated less-than so that NaN, too, takes the limit.
    if (!(radius < 2.0 * sourceSize + 2.0))
        radius = 2.0 * sourceSize + 2.0;
    // At size 128, a cone of 20 and a scale of 1 give 10 / 0.448, rounded up to 23 texels.
    int radiusTexels = (int)radius;
    if (maxFilterRadius > 0 && radiusTexels > maxFilterRadius)
        radiusTexels = maxFilterRadius;
    if (radiusTexels < 1)
        radiusTexels = 1;
    const float dotThreshold = cosf(angle * 0.0174533f);

    const int height = dest[0].height;
    const int jobCount = std::min(height, kMaxRowJobs);
    if (jobCount <= 0)
        return;
    const int rowsPerJob = height / jobCount;
    // Every face's jobs are queued before the first face is waited for, so workers move on to the
    // next face while the last rows of one finish; faces are still completed and reported in order.
    std::vector<CubemapRowJob> jobs(6 * jobCount);
    JobFence fences[6];
    for (int face = 0; face < 6; ++face)
    {
        int row = 0;
        for (int i = 0; i < jobCount; ++i)
        {
            CubemapRowJob& job = jobs[face * jobCount + i];
            job.source = source;
            job.destFace = &dest[face];
            job.face = face;
            job.firstRow = row;
            // The first job takes the remainder: 100 rows in 64 jobs give it 37 and the others 1
            // each.
            row = i == 0 ? height - (jobCount - 1) * rowsPerJob : row + rowsPerJob;
            job.endRow = row;
            job.radiusTexels = radiusTexels;
            job.filterType = filterType;
            job.dotThreshold = dotThreshold;
            job.useSolidAngle = useSolidAngle;
            job.specularPower = specularPower;
            job.lightingModel = lightingModel;
            job.fixupType = fixupType;
            job.ctx = &ctx;
        }
        ScheduleForEach(fences[face], CubemapConvolutionJob, &jobs[face * jobCount], jobCount, nullptr,
                        kHighJobPriority);
    }
    for (int face = 0; face < 6; ++face)
    {
        // All six waits finish before the function returns, because the jobs point into the local
        // vector.
        SyncFence(fences[face]);
        // Runs on the calling thread. With start 0.25 and end 0.5, the third face reports 0.375.
        if (progress.callback != nullptr)
            progress.callback(progress.start + (float)(face + 1) / 6.0f * (progress.end - progress.start),
                              progress.userData);
    }
}

// For kernel 4 the level's entry is a specular power and the cone follows from it; for the others
// it is the cone angle and the power follows. AccumulateBox uses the power in kernel 4 alone.
void GetMipLevelConeAndPower(const CubemapgenOptions& options, int level, float& coneAngle,
                             float& specularPower)
{
    // Only 16 levels carry an angle of their own; deeper ones (faces above 32768 texels) get 0.
    const float p = level >= 0 && level < kCubemapMaxConeAngles ? options.coneAngles[level] : 0.0f;
    if (options.filterType == 4)
    {
        // An entry of 10 gives a half angle of about 60 degrees, so a full cone of about 120. An
        // entry of 0 gives power 0 and a cone of 180.
        specularPower = std::min(p, 4096.0f);
        // The angle at which the lobe falls to 0.001.
        coneAngle = (float)(2.0 * acos(pow(0.001, 1.0 / p)) * 180.0 / M_PI);
    }
    else
    {
        coneAngle = p;
        // A cone of 90 gives about 31. The small added term keeps a cone of 0 from dividing by 0.
        specularPower = (float)(2.0 / (double)powf(p / 180.0f + 0.00001f, 4.0f) - 1.0);
    }
    // Comes after the cone is set, so only the power changes. Model 3 also gets the + 1 in
    // ProcessFilterExtents: 64 becomes 16, then 17.
    if (options.lightingModel == 2 || options.lightingModel == 3)
        specularPower *= 0.25f;
}

// chain holds levels * 6 surfaces, six faces per level. Everything is checked before anything is
// written, so false means chain is untouched. Level 0 needs the source's size because it is a
// plain copy.
bool FilterCubeMapMipChain(CImageSurface source[6], CImageSurface* chain, int levels,
                           const CubemapgenOptions& options)
{
    if (levels <= 0 || !IsFilterableCube(source))
        return false;
    for (int level = 0; level < levels; ++level)
        if (!IsFilterableCube(chain + level * 6))
            return false;
    if (chain[0].width != source[0].width)
        return false;

    // Each level's tables depend only on the sizes and the options, so the next level's are built
    // by jobs running beside this level's filtering, into the other of two contexts.
    PrecomputeContext contexts[2];
    CubemapTableJobs tableJobs[2];
    JobFence tableFences[2];
    for (int level = 0; level < levels; ++level)
    {
        ProgressContext progress;
        progress.callback = options.progressCallback;
        progress.userData = options.progressUserData;
        progress.start = (float)level / (float)levels;
        progress.end = progress.start + 1.0f / (float)levels;

        float coneAngle, specularPower;
        GetMipLevelConeAndPower(options, level, coneAngle, specularPower);
        // With firstFixupMip at 2, level 1 goes without fixup and level 2 gets it.
        const int levelFixup = level < options.firstFixupMip ? 0 : options.fixupType;
        CImageSurface* faces = chain + level * 6;
        // The next level's tables are sized by this level's faces, which are its source. The last
        // level schedules nothing, so no table job is left running on return.
        if (level + 1 < levels)
        {
            float nextCone, nextPower;
            GetMipLevelConeAndPower(options, level + 1, nextCone, nextPower);
            const int next = (level + 1) & 1;
            ScheduleFilterLookupTables(tableJobs[next], tableFences[next], &contexts[next], options.filterType,
                                       faces[0].width, nextCone,
                                       level + 1 < options.firstFixupMip ? 0 : options.fixupType);
        }
        // The copy reports no progress; with 4 levels the first report comes from level 1, at
        // about 0.29.
        if (level == 0)
        {
            for (int face = 0; face < 6; ++face)
            {
                ImageReference dest = FloatFaceImage(faces[face]);
                dest.BlitImage(FloatFaceImage(source[face]));
            }
            continue;
        }
        PrecomputeContext& ctx = contexts[level & 1];
        // Waits for the tables scheduled one pass earlier; the jobs started in this pass fill the
        // other context meanwhile.
        SyncFence(tableFences[level & 1]);
        // The previous level, already filtered and edge-fixed, not the original source, so the
        // blur adds up from level to level.
        CImageSurface* above = faces - 6;
        FilterCubeSurfaces(above, faces, coneAngle, options.filterType, options.useSolidAngle, specularPower,
                           options.lightingModel, levelFixup, options.maxFilterRadius, options.radiusScale,
                           ctx, progress);
        // Has to precede the next pass, which reads these faces as its source.
        FixupCubeEdges(faces, levelFixup, options.fixupWidth);
    }
    return true;
}
