#include "Runtime/TextRendering/TextMesh.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/IMGUI/UTF16String.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/TextRendering/DynamicFontData.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"

namespace TextRenderingPrivate
{
namespace
{
const int kTextMeshHideFlags = 61;
const int kTextMeshRendererClassID = 23;

void DidAddComponentHandler(void* receiver, int, MessageData&)
{
    static_cast<TextMesh*>(static_cast<Orvex::Component*>(receiver))->SetupMeshRenderer();
}

MeshRenderer* ExactMeshRenderer(Orvex::GameObject* go)
{
    if (go == nullptr)
        return nullptr;
    Orvex::Component* component = go->QueryComponentExactTypeImplementation(kTextMeshRendererClassID);
    return component != nullptr && component->GetClassID() == kTextMeshRendererClassID
               ? static_cast<MeshRenderer*>(component)
               : nullptr;
}
} // namespace

TextMesh::TextMesh(MemLabelId label, ObjectCreationMode mode)
    : Orvex::Component(label, mode)
    , m_OffsetZ(0.0f)
    , m_Alignment(0)
    , m_Anchor(0)
    , m_CharacterSize(1.0f)
    , m_LineSpacing(1.0f)
    , m_TabSize(4.0f)
    , m_FontSize(0)
    , m_FontStyle(0)
    , m_Color(255, 255, 255, 255)
    , m_RichText(true)
    , m_Mesh(0)
{
}

TextMesh::~TextMesh() {}

void TextMesh::MainThreadCleanup()
{
    DestroySingleObject(Object::IDToPointer(m_Mesh));
    m_Mesh = 0;
    Super::MainThreadCleanup();
}

void TextMesh::Reset()
{
    Super::Reset();
    m_OffsetZ = 0.0f;
    m_CharacterSize = 1.0f;
    m_Anchor = 0;
    m_Alignment = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
}

template <class TransferFunction> void TextMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.Align();
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Color, "m_Color");
}

template <> void TextMesh::Transfer(RemapPPtrTransfer& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Font, "m_Font");
}

#define ORVEX_TEXTMESH_REDIRECT(TransferType)                                                                \
    void TextMesh::VirtualRedirectTransfer(TransferType& transfer)                                           \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void TextMesh::Transfer<TransferType>(TransferType&);
ORVEX_TEXTMESH_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_TEXTMESH_REDIRECT(StreamedBinaryRead<false>)
ORVEX_TEXTMESH_REDIRECT(StreamedBinaryRead<true>)
ORVEX_TEXTMESH_REDIRECT(SafeBinaryRead)
ORVEX_TEXTMESH_REDIRECT(ProxyTransfer)
#undef ORVEX_TEXTMESH_REDIRECT

void TextMesh::VirtualRedirectTransfer(RemapPPtrTransfer& transfer){ORVEX_TRANSFER_OBJECT(transfer)}

Font* TextMesh::GetFont() const
{
    if (Font* font = ResolveFontObject<Font>(m_Font.GetInstanceID()))
        return font;
    return TextMeshGenerator::GetDefaultFont();
}

Mesh* TextMesh::GetMesh()
{
    if (Mesh* mesh = ResolveFontObject<Mesh>(m_Mesh))
        return mesh;
    Mesh* mesh = static_cast<Mesh*>(
        Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    if (mesh == nullptr)
        return nullptr;
    mesh->Reset();
    mesh->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    mesh->SetHideFlags(kTextMeshHideFlags);
    m_Mesh = mesh->GetInstanceID();
    return mesh;
}

void TextMesh::ApplyToMesh()
{
    Mesh* target = GetMesh();
    Font* font = GetFont();
    if (target == nullptr || font == nullptr)
        return;
    UTF16String text(m_Text.c_str());
    TextMeshGenerator* generator =
        TextMeshGenerator::Get(text, font, m_Anchor, m_Alignment, 0.0f, m_TabSize, m_LineSpacing, m_RichText,
                               false, m_Color, m_FontSize, m_FontStyle);
    if (generator == nullptr || generator->GetMesh() == nullptr)
        return;
    const float w = generator->GetRect().width, h = generator->GetRect().height;
    const Vector2f offset = generator->GetTextOffset(RectT<float>(0.0f, 0.0f, -w, 2.0f * h));
    float x = offset.x;
    if (m_Alignment == 1)
        x += w / 2.0f;
    else if (m_Alignment == 2)
        x += w;
    const float s = m_CharacterSize * font->GetPixelScale();
    Matrix4x4f translate, scale;
    translate.SetTranslate(Vector3f(s * x, s * offset.y, m_OffsetZ));
    scale.SetScale(Vector3f(s, -s, s));
    const Matrix4x4f matrix = translate * scale;
    target->CopyTransformed(*generator->GetMesh(), matrix);
    // The source's bounds carried through the same placement.
    const AABB& source = generator->GetMesh()->GetBounds();
    MinMaxAABB box;
    for (int corner = 0; corner < 8; ++corner)
    {
        const Vector3f c = source.GetCenter(), e = source.GetExtent();
        const Vector3f p(c.x + ((corner & 1) ? e.x : -e.x), c.y + ((corner & 2) ? e.y : -e.y),
                         c.z + ((corner & 4) ? e.z : -e.z));
        box.Encapsulate(matrix.MultiplyPoint3(p));
    }
    target->SetBounds(AABB(box));
    if (MeshRenderer* renderer = ExactMeshRenderer(GetGameObjectPtr()))
        renderer->SetSharedMesh(PPtr<Mesh>(target));
}

void TextMesh::SetupMeshRenderer()
{
    Orvex::GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    MeshRenderer* renderer = ExactMeshRenderer(go);
    if (renderer == nullptr)
        return;
    renderer->SetSharedMesh(PPtr<Mesh>(GetMesh()));
    if (renderer->GetMaterialCount() > 0 && renderer->ResolveMaterial(0) == nullptr)
        if (Font* font = GetFont())
            renderer->SetMaterial(font->GetMaterial(), 0);
}

void TextMesh::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Orvex::GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActive())
    {
        SetupMeshRenderer();
        ApplyToMesh();
    }
}

void TextMesh::SetText(const std::string& text)
{
    if (text == m_Text)
        return;
    m_Text = text;
    ApplyToMesh();
}

void TextMesh::SetFont(PPtr<Font> font)
{
    if (font.GetInstanceID() == m_Font.GetInstanceID())
        return;
    m_Font = font;
    ApplyToMesh();
}

#define ORVEX_TEXTMESH_SETTER(Name, Type, field)                                                             \
    void TextMesh::Set##Name(Type value)                                                                     \
    {                                                                                                        \
        if (value == field)                                                                                  \
            return;                                                                                          \
        field = value;                                                                                       \
        ApplyToMesh();                                                                                       \
    }
ORVEX_TEXTMESH_SETTER(FontSize, int, m_FontSize)
ORVEX_TEXTMESH_SETTER(FontStyle, int, m_FontStyle)
ORVEX_TEXTMESH_SETTER(Alignment, short, m_Alignment)
ORVEX_TEXTMESH_SETTER(OffsetZ, float, m_OffsetZ)
ORVEX_TEXTMESH_SETTER(Anchor, short, m_Anchor)
ORVEX_TEXTMESH_SETTER(CharacterSize, float, m_CharacterSize)
ORVEX_TEXTMESH_SETTER(LineSpacing, float, m_LineSpacing)
ORVEX_TEXTMESH_SETTER(TabSize, float, m_TabSize)
ORVEX_TEXTMESH_SETTER(RichText, bool, m_RichText)
ORVEX_TEXTMESH_SETTER(Color, ColorRGBA32, m_Color)
#undef ORVEX_TEXTMESH_SETTER

void TextMesh::InitializeClass()
{
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kDidAddComponent, DidAddComponentHandler,
                                              Orvex::Component::GetClassIDStatic());
}

ORVEX_IMPLEMENT_OBJECT_CLASS(TextMesh, "TextMesh", false)
} // namespace TextRenderingPrivate
