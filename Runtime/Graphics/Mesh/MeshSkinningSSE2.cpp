// The vectorised bone step. Streams are laid out position, normal at byte 12, tangent at byte 24;
// each channel is read as 16 bytes, so the last vertex goes through scratch. The (write-combined)
// destination is never read. Where vertices lie apart, positions and normals are written as exactly
// 12 bytes, so bytes beyond a channel are never written; where they are contiguous, as 16, the
// spare 4 overwritten by the next channel. The bone matrices are not prefetched: a skeleton's
// matrices stay in the first-level cache, and prefetching them measured slower. Streaming stores
// (whole lines staged in the first-level cache) measured slower too: they send to memory lines the
// next reader would find in the last-level cache.

#include "Runtime/Graphics/Mesh/MeshSkinning.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"

#include <emmintrin.h>

#include <cstring>

namespace
{
struct BlendedMatrix
{
    __m128 c0, c1, c2, c3;
};

inline void LoadBone(const Matrix4x4f& m, BlendedMatrix& out)
{
    out.c0 = _mm_load_ps(m.m_Data);
    out.c1 = _mm_load_ps(m.m_Data + 4);
    out.c2 = _mm_load_ps(m.m_Data + 8);
    out.c3 = _mm_load_ps(m.m_Data + 12);
}

inline void AddWeighted(const Matrix4x4f& m, __m128 w, BlendedMatrix& out)
{
    out.c0 = _mm_add_ps(out.c0, _mm_mul_ps(_mm_load_ps(m.m_Data), w));
    out.c1 = _mm_add_ps(out.c1, _mm_mul_ps(_mm_load_ps(m.m_Data + 4), w));
    out.c2 = _mm_add_ps(out.c2, _mm_mul_ps(_mm_load_ps(m.m_Data + 8), w));
    out.c3 = _mm_add_ps(out.c3, _mm_mul_ps(_mm_load_ps(m.m_Data + 12), w));
}

inline void SetWeighted(const Matrix4x4f& m, __m128 w, BlendedMatrix& out)
{
    out.c0 = _mm_mul_ps(_mm_load_ps(m.m_Data), w);
    out.c1 = _mm_mul_ps(_mm_load_ps(m.m_Data + 4), w);
    out.c2 = _mm_mul_ps(_mm_load_ps(m.m_Data + 8), w);
    out.c3 = _mm_mul_ps(_mm_load_ps(m.m_Data + 12), w);
}

template <int bones> inline void Form(const Matrix4x4f* matrices, const UInt8* influence, BlendedMatrix& m)
{
    if (bones == 1)
    {
        SInt32 index;
        memcpy(&index, influence, 4);
        LoadBone(matrices[index], m);
    }
    else if (bones == 2)
    {
        const __m128 weights = _mm_loadu_ps(reinterpret_cast<const float*>(influence));
        SInt32 index[2];
        memcpy(index, influence + 8, 8);
        SetWeighted(matrices[index[0]], _mm_shuffle_ps(weights, weights, _MM_SHUFFLE(0, 0, 0, 0)), m);
        AddWeighted(matrices[index[1]], _mm_shuffle_ps(weights, weights, _MM_SHUFFLE(1, 1, 1, 1)), m);
    }
    else
    {
        const __m128 weights = _mm_loadu_ps(reinterpret_cast<const float*>(influence));
        SInt32 index[4];
        memcpy(index, influence + 16, 16);
        SetWeighted(matrices[index[0]], _mm_shuffle_ps(weights, weights, _MM_SHUFFLE(0, 0, 0, 0)), m);
        AddWeighted(matrices[index[1]], _mm_shuffle_ps(weights, weights, _MM_SHUFFLE(1, 1, 1, 1)), m);
        AddWeighted(matrices[index[2]], _mm_shuffle_ps(weights, weights, _MM_SHUFFLE(2, 2, 2, 2)), m);
        AddWeighted(matrices[index[3]], _mm_shuffle_ps(weights, weights, _MM_SHUFFLE(3, 3, 3, 3)), m);
    }
}

// Exactly 12 bytes, never reading the destination. Byte-masked streaming stores
// (_mm_maskmoveu_si128) measured two to forty times slower here, worst where they share a line
// with the tangent's ordinary store.
inline void Store12(__m128 v, UInt8* to)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(to), v);
    _mm_store_ss(reinterpret_cast<float*>(to + 8), _mm_movehl_ps(v, v));
}

inline __m128 Rotate(const BlendedMatrix& m, __m128 v)
{
    const __m128 x = _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 y = _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 z = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(m.c0, x), _mm_mul_ps(m.c1, y)), _mm_mul_ps(m.c2, z));
}

// Contiguous: the destination stride is the bytes written, so a vertex's 12-byte channels may be
// stored as 16 bytes, the spare 4 overwritten by the next store (the caller runs the stream's last
// vertex through scratch).
template <int bones, bool normals, bool tangents, bool contiguous = false>
void SkinLoop(const void* source, void* dest, int count, const Matrix4x4f* matrices, const void* influences,
              int sourceStride, int destStride)
{
    static const size_t kInfluenceSize = bones == 1 ? 4 : (bones == 2 ? 16 : 32);
    const UInt8* src = static_cast<const UInt8*>(source);
    UInt8* dst = static_cast<UInt8*>(dest);
    const UInt8* influence = static_cast<const UInt8*>(influences);
    do
    {
        // Cache-resident streams are bound by the vector units here, so the prefetches the loop
        // once made only cost issue slots; sequential streams beyond the caches are left to the
        // hardware prefetchers.
        BlendedMatrix m;
        Form<bones>(matrices, influence, m);

        const __m128 position = _mm_loadu_ps(reinterpret_cast<const float*>(src));
        const __m128 p = _mm_add_ps(Rotate(m, position), m.c3);
        if (contiguous)
            _mm_storeu_ps(reinterpret_cast<float*>(dst), p);
        else
            Store12(p, dst);
        if (normals)
        {
            const __m128 normal = _mm_loadu_ps(reinterpret_cast<const float*>(src + 12));
            if (contiguous)
                _mm_storeu_ps(reinterpret_cast<float*>(dst + 12), Rotate(m, normal));
            else
                Store12(Rotate(m, normal), dst + 12);
        }
        if (tangents)
        {
            // The rotated x, y, z, then the source's w over the fourth lane: a plain copy of the sign.
            const __m128 tangent = _mm_loadu_ps(reinterpret_cast<const float*>(src + 24));
            _mm_storeu_ps(reinterpret_cast<float*>(dst + 24), Rotate(m, tangent));
            memcpy(dst + 36, src + 36, 4);
        }
        src += sourceStride;
        dst += destStride;
        influence += kInfluenceSize;
    } while (--count != 0);
}

template <int bones, bool normals, bool tangents>
void SkinLoopContiguous(const void* s, void* d, int n, const Matrix4x4f* b, const void* i, int ss, int ds)
{
    SkinLoop<bones, normals, tangents, true>(s, d, n, b, i, ss, ds);
}

SkinLoopSSE2* const kContiguousLoops[3][3] = {
    {SkinLoopContiguous<1, false, false>, SkinLoopContiguous<2, false, false>,
     SkinLoopContiguous<4, false, false>},
    {SkinLoopContiguous<1, true, false>, SkinLoopContiguous<2, true, false>,
     SkinLoopContiguous<4, true, false>},
    {SkinLoopContiguous<1, true, true>, SkinLoopContiguous<2, true, true>, SkinLoopContiguous<4, true, true>},
};

SkinLoopSSE2* const kLoops[3][3] = {
    {SkinSSE2_1Bone_Pos, SkinSSE2_2Bones_Pos, SkinSSE2_4Bones_Pos},
    {SkinSSE2_1Bone_PosNormal, SkinSSE2_2Bones_PosNormal, SkinSSE2_4Bones_PosNormal},
    {SkinSSE2_1Bone_PosNormalTan, SkinSSE2_2Bones_PosNormalTan, SkinSSE2_4Bones_PosNormalTan},
};
} // namespace

void SkinSSE2_1Bone_Pos(const void* s, void* d, int n, const Matrix4x4f* b, const void* i, int ss, int ds)
{
    SkinLoop<1, false, false>(s, d, n, b, i, ss, ds);
}
void SkinSSE2_2Bones_Pos(const void* s, void* d, int n, const Matrix4x4f* b, const void* i, int ss, int ds)
{
    SkinLoop<2, false, false>(s, d, n, b, i, ss, ds);
}
void SkinSSE2_4Bones_Pos(const void* s, void* d, int n, const Matrix4x4f* b, const void* i, int ss, int ds)
{
    SkinLoop<4, false, false>(s, d, n, b, i, ss, ds);
}
void SkinSSE2_1Bone_PosNormal(const void* s, void* d, int n, const Matrix4x4f* b, const void* i, int ss,
                              int ds)
{
    SkinLoop<1, true, false>(s, d, n, b, i, ss, ds);
}
void SkinSSE2_2Bones_PosNormal(const void* s, void* d, int n, const Matrix4x4f* b, const void* i, int ss,
                               int ds)
{
    SkinLoop<2, true, false>(s, d, n, b, i, ss, ds);
}
void SkinSSE2_4Bones_PosNormal(const void* s, void* d, int n, const Matrix4x4f* b, const void* i, int ss,
                               int ds)
{
    SkinLoop<4, true, false>(s, d, n, b, i, ss, ds);
}
void SkinSSE2_1Bone_PosNormalTan(const void* s, void* d, int n, const Matrix4x4f* b, const void* i, int ss,
                                 int ds)
{
    SkinLoop<1, true, true>(s, d, n, b, i, ss, ds);
}
void SkinSSE2_2Bones_PosNormalTan(const void* s, void* d, int n, const Matrix4x4f* b, const void* i, int ss,
                                  int ds)
{
    SkinLoop<2, true, true>(s, d, n, b, i, ss, ds);
}
void SkinSSE2_4Bones_PosNormalTan(const void* s, void* d, int n, const Matrix4x4f* b, const void* i, int ss,
                                  int ds)
{
    SkinLoop<4, true, true>(s, d, n, b, i, ss, ds);
}

bool SkinMeshOptimizedSSE2(SkinMeshInfo& record)
{
    int channels;
    if (!record.skinNormals)
        channels = record.skinTangents ? -1 : 0;
    else
        channels = record.skinTangents ? 2 : 1;
    const int bones = record.bonesPerVertex == 1   ? 0
                      : record.bonesPerVertex == 2 ? 1
                      : record.bonesPerVertex == 4 ? 2
                                                   : -1;
    if (channels < 0 || bones < 0)
        return false;
    // The loops' fixed offsets, and the scratch that takes the last vertex.
    static const int kWritten[3] = {12, 24, 40};
    if ((record.skinNormals && record.normalOffset != 12) ||
        (record.skinTangents && record.tangentOffset != 24) || record.sourceStride > 48 ||
        record.destStride < kWritten[channels])
        return false;
    SkinLoopSSE2* loop = kLoops[channels][bones];
    const int count = record.vertexCount;
    if (count <= 0)
        return true;
    static const size_t kInfluenceSize[3] = {4, 16, 32};
    const UInt8* source = static_cast<const UInt8*>(record.sourceVertices);
    UInt8* dest = static_cast<UInt8*>(record.destVertices);
    const UInt8* influences = static_cast<const UInt8*>(record.boneInfluences);
    if (count >= 2)
        (record.destStride == kWritten[channels] ? kContiguousLoops[channels][bones] : loop)(
            source, dest, count - 1, record.boneMatrices, influences, record.sourceStride, record.destStride);
    alignas(16) UInt8 in[48] = {};
    alignas(16) UInt8 out[48];
    const size_t last = (size_t)(count - 1);
    memcpy(in, source + last * (size_t)record.sourceStride, (size_t)record.sourceStride);
    loop(in, out, 1, record.boneMatrices, influences + last * kInfluenceSize[bones], record.sourceStride,
         record.destStride);
    // Only the channels written: the rest of the last vertex stays untouched as for the others.
    memcpy(dest + last * (size_t)record.destStride, out, (size_t)kWritten[channels]);
    return true;
}
