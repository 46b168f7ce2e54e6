#pragma once

// A billboard: a flat, camera-facing stand-in for a distant object (a tree, typically), drawn as a
// small 2D outline whose texture is picked per view angle from a set of pre-rendered images. The
// asset holds the size, the outline, the images' atlas rectangles and the material; renderers and
// the terrain draw it through the billboard batch manager.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace Orvex
{
class Material;
}

// The shape of one billboard. The batch manager keeps a deep copy that a threaded device reads
// after the main thread has moved on.
struct Billboard
{
    explicit Billboard(MemLabelId label)
        : imageTexCoords(label)
        , rotated(label)
        , vertices(label)
        , indices(label)
    {
    }

    float width = 0.0f;
    float bottom = 0.0f; // the lower edge's height above the object's origin
    float height = 0.0f;
    dynamic_array<Vector4f> imageTexCoords; // one atlas rectangle per image
    dynamic_array<UInt8> rotated;           // per image: non-zero when stored rotated
    dynamic_array<Vector2f> vertices;       // the outline, x across and y up, normalised
    dynamic_array<UInt16> indices;          // a triangle list over vertices
    PPtr<Orvex::Material> material;
};

class BillboardAsset : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(BillboardAsset, NamedObject, 226)
    BillboardAsset(MemLabelId label, ObjectCreationMode mode);
    ~BillboardAsset() override;

    // The byte-swapped write stays the base's.
    using NamedObject::VirtualRedirectTransfer;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    // After the named part: "width", "bottom", "height", "imageTexCoords", "rotated" (aligned),
    // "vertices" (aligned), "indices" (aligned), "material".
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    const Billboard& GetBillboard() const { return m_Billboard; }
    // The batch manager notices edits by itself before the next camera renders.
    Billboard& GetBillboardForEdit() { return m_Billboard; }

    float GetWidth() const { return m_Billboard.width; }
    void SetWidth(float width) { m_Billboard.width = width; }
    float GetHeight() const { return m_Billboard.height; }
    void SetHeight(float height) { m_Billboard.height = height; }
    float GetBottom() const { return m_Billboard.bottom; }
    void SetBottom(float bottom) { m_Billboard.bottom = bottom; }
    PPtr<Orvex::Material> GetMaterial() const { return m_Billboard.material; }
    void SetMaterial(PPtr<Orvex::Material> material) { m_Billboard.material = material; }
    int GetImageCount() const { return (int)m_Billboard.imageTexCoords.size(); }
    int GetVertexCount() const { return (int)m_Billboard.vertices.size(); }
    int GetIndexCount() const { return (int)m_Billboard.indices.size(); }

  private:
    Billboard m_Billboard;
};

// The remapping pass visits the named part and the material only.
template <> void BillboardAsset::Transfer(RemapPPtrTransfer& transfer);
