#pragma once

// Triangle lists to one triangle strip: strips grown face by face from the least connected faces,
// the longest of three candidates kept per start face, all joined with degenerate triangles so
// that every triangle keeps its winding.

#include "Runtime/Utilities/Types.h"

class CustomArray;
namespace Orvex
{
class Adjacencies;
}

struct STRIPERCREATE
{
    UInt32 faceCount = 0;
    const UInt32* indices32 = nullptr;
    const UInt16* indices16 = nullptr; // used instead of indices32 when set
};

struct STRIPERRESULT
{
    UInt32 stripCount = 0;
    UInt32* stripLengths = nullptr;
    UInt32* stripIndices = nullptr; // owned by the striper
};

class Striper
{
  public:
    Striper() {}
    ~Striper() { FreeUsedRam(); }
    Striper(const Striper&) = delete;
    Striper& operator=(const Striper&) = delete;

    bool Init(const STRIPERCREATE& create);
    bool Compute(STRIPERRESULT& result);
    void FreeUsedRam();

  private:
    struct BestStripCache;
    UInt32 ComputeBestStrip(UInt32 face, BestStripCache& cache);
    UInt32 TrackStrip(UInt32 face, UInt32 oldest, UInt32 middle, UInt32* strip, UInt32* faces, UInt8* tags,
                      bool reversed) const;
    bool ConnectAllStrips(STRIPERRESULT& result);

    Orvex::Adjacencies* m_Adjacency = nullptr;
    UInt8* m_Tags = nullptr;
    UInt32 m_StripCount = 0;
    CustomArray* m_StripLengths = nullptr;
    CustomArray* m_StripIndices = nullptr;
    UInt32 m_TotalLength = 0;
    CustomArray* m_SingleStrip = nullptr;
};
