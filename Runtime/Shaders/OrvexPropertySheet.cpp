/*
 * Copies values between a material's saved maps and a runtime PropertySheet, matching entries by
 * name. AddNewGlintworkProps takes defaults from a sheet into the maps, AddNewSerializedProps does
 * the same from another saved set, and neither replaces a value that is already saved.
 * AssignDefinedPropertiesTo goes the other way and follows the sheet's names, so a saved entry the
 * sheet lacks stays in the maps without effect.
 */
#include "Runtime/Shaders/OrvexPropertySheet.h"

#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"

using Glintwork::FastPropertyName;
using Glintwork::PropertySheet;

void OrvexPropertySheet::AssignDefinedPropertiesTo(PropertySheet& sheet)
{
    for (const PropertySheet::Floats::value_type& entry : sheet.GetFloatsMap())
    {
        FloatMap::const_iterator saved = m_Floats.find(entry.first);
        if (saved != m_Floats.end())
            sheet.SetFloat(entry.first, saved->second);
    }
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    // Setting a vector never adds one here, so the sheet's map can be walked while it is written.
    for (const PropertySheet::Vectors::value_type& entry : sheet.GetVectorMap())
    {
        ColorMap::const_iterator saved = m_Colors.find(entry.first);
        if (saved == m_Colors.end())
            continue;
        // Work on a copy: the saved colour keeps its authored value, so assigning again does not
        // convert it twice. Vectors without the colour tag are passed on unconverted.
        ColorRGBAf color = saved->second;
        if (linear && sheet.GetColorTag(entry.first))
            color = GammaToLinearSpace(color);
        sheet.SetVector(entry.first, Vector4f(color.r, color.g, color.b, color.a));
    }
    for (const PropertySheet::TexEnvs::value_type& entry : sheet.GetTexEnvsMap())
    {
        TexEnvMap::const_iterator saved = m_TexEnvs.find(entry.first);
        if (saved == m_TexEnvs.end())
            continue;
        // The ID is resolved as a plain Object and then checked, so an ID that now belongs to
        // another type gives a null texture, not a wrongly typed pointer.
        Texture* texture = dynamic_cast<Texture*>(static_cast<Object*>(PPtr<Object>(saved->second.m_Texture.GetInstanceID())));
        sheet.SetTextureWithPlacement(entry.first, texture, saved->second.m_Scale, saved->second.m_Offset);
    }
}

bool OrvexPropertySheet::AddNewGlintworkProps(const PropertySheet& defaults)
{
    bool added = false;
    for (const PropertySheet::Floats::value_type& entry : defaults.GetFloatsMap())
        added |= m_Floats.insert(entry).second;

    const PropertySheet::TexEnvs& slots = defaults.GetTexEnvsMap();
    for (const PropertySheet::Vectors::value_type& entry : defaults.GetVectorMap())
    {
        // A slot's companions are the very vectors it points to; they are derived, never saved.
        bool companion = false;
        for (const PropertySheet::TexEnvs::value_type& slot : slots)
        {
            // The match is by address, not by value, so both loops must bind by reference; a
            // copied entry would never match.
            const Vector4f* value = &entry.second;
            if (slot.second.scaleOffsetValue == value || slot.second.texelSizeValue == value ||
                slot.second.hdrValue == value)
            {
                companion = true;
                break;
            }
        }
        if (companion || m_Colors.count(entry.first) != 0)
            continue;
        const Vector4f& v = entry.second;
        m_Colors[entry.first] = ColorRGBAf(v.x, v.y, v.z, v.w);
        added = true;
    }

    for (const PropertySheet::TexEnvs::value_type& slot : slots)
    {
        if (m_TexEnvs.count(slot.first) != 0)
            continue;
        // A slot without a texEnv is still saved, with scale 1, 1 and offset 0, 0.
        OrvexTexEnv saved;
        if (const Glintwork::TexEnv* texEnv = slot.second.texEnv)
        {
            saved.m_Scale = Vector2f(texEnv->GetScaleX(), texEnv->GetScaleY());
            saved.m_Offset = Vector2f(texEnv->GetOffsetX(), texEnv->GetOffsetY());
        }
        m_TexEnvs[slot.first] = saved;
        added = true;
    }
    return added;
}

void OrvexPropertySheet::AddNewSerializedProps(const OrvexPropertySheet& other)
{
    // Inserting a range into a map skips keys it already has: with A=1 here and A=2, B=3 in other,
    // the result is A=1, B=3.
    m_TexEnvs.insert(other.m_TexEnvs.begin(), other.m_TexEnvs.end());
    m_Floats.insert(other.m_Floats.begin(), other.m_Floats.end());
    m_Colors.insert(other.m_Colors.begin(), other.m_Colors.end());
}
