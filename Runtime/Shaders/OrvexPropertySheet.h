#pragma once

// A material's saved properties: its authored values, from which the runtime sheet is rebuilt.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Shaders/FastPropertyNameTransfer.h"

#include <map>
#include <utility>
#include <string>

class Texture;
namespace Glintwork
{
class PropertySheet;
}

// A float colour: "ColorRGBA" of "r", "g", "b", "a".
template <> struct SerializeTraits<ColorRGBAf>
{
    static const bool kIsBasicType = false;
    static const bool kMightContainPPtr = false;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction> static void Transfer(ColorRGBAf& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.r, "r");
        transfer.Transfer(data.g, "g");
        transfer.Transfer(data.b, "b");
        transfer.Transfer(data.a, "a");
    }
};

// A saved colour's pair: the colour node carries the value-node flag.
template <> struct SerializeTraits<std::pair<Glintwork::FastPropertyName, ColorRGBAf>>
{
    static const bool kIsBasicType = false;
    static const bool kMightContainPPtr = false;
    static const char* GetTypeString() { return Orvex::CommonString::gLiteral_pair; }
    template <class TransferFunction>
    static void Transfer(std::pair<Glintwork::FastPropertyName, ColorRGBAf>& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second", 0x200000);
    }
};

struct OrvexTexEnv
{
    Vector2f m_Scale = Vector2f(1.0f, 1.0f);
    Vector2f m_Offset = Vector2f(0.0f, 0.0f);
    PPtr<Texture> m_Texture;

    static const char* GetTypeString() { return "OrvexTexEnv"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.TransferWithTypeString(m_Texture, "m_Texture", "PPtr<Texture>");
        transfer.Transfer(m_Scale, "m_Scale", kValueNodeFlag);
        transfer.Transfer(m_Offset, "m_Offset", kValueNodeFlag);
    }
    bool operator==(const OrvexTexEnv& o) const
    {
        return m_Scale == o.m_Scale && m_Offset == o.m_Offset && m_Texture == o.m_Texture;
    }
    enum
    {
        kValueNodeFlag = 0x200000
    };
};

class OrvexPropertySheet
{
  public:
    typedef std::map<Glintwork::FastPropertyName, OrvexTexEnv> TexEnvMap;
    typedef std::map<Glintwork::FastPropertyName, float> FloatMap;
    typedef std::map<Glintwork::FastPropertyName, ColorRGBAf> ColorMap;

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;

    static const char* GetTypeString() { return "OrvexPropertySheet"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_TexEnvs, "m_TexEnvs");
        transfer.Transfer(m_Floats, "m_Floats");
        transfer.Transfer(m_Colors, "m_Colors");
    }

    // Saved values onto the properties the sheet already holds.
    void AssignDefinedPropertiesTo(Glintwork::PropertySheet& sheet);
    // Adds the shader's declared properties missing here; true when anything was added.
    bool AddNewGlintworkProps(const Glintwork::PropertySheet& defaults);
    // Adds other's entries whose names are missing here.
    void AddNewSerializedProps(const OrvexPropertySheet& other);
};
