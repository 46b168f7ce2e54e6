/*
 * Connects the canvas and sprite classes to the engine through callbacks. InstallUIModule fills
 * the slots for module registration, the two sprite classes and the sprite queries;
 * RegisterModule_UI then hands the module manager the callbacks that register classes and script
 * bindings. The binding registrars sit in one static struct, which SetUIBindingRegistrars must
 * fill before RegisterModuleICalls_UI reads it.
 */
#include "Runtime/UI/UIModule.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Graphics/RectTransform/RectTransform.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Modules/ModuleManager.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace
{
// Value-initialised, so each slot is null until SetUIBindingRegistrars replaces the whole struct.
// A slot left null in the new struct clears the earlier one.
UIBindingRegistrars s_BindingRegistrars = {};

void RegisterClass_SpriteReal()
{
    RegisterInitializeClassCallback(Sprite::GetClassIDStatic(), Sprite::RegisterClass,
                                    Sprite::InitializeClass, nullptr, Sprite::CleanupClass);
}

void RegisterClass_SpriteRendererReal()
{
    RegisterInitializeClassCallback(SpriteRenderer::GetClassIDStatic(), SpriteRenderer::RegisterClass,
                                    SpriteRenderer::InitializeClass, nullptr, SpriteRenderer::CleanupClass);
}

// What a rect transform's reset reads of a sprite renderer and its sprite.
int RendererSpriteInstanceID(const Orvex::Component& renderer)
{
    // The casts in these four functions are unchecked: the caller must pass an object of the class
    // named in the cast.
    return static_cast<const SpriteRenderer&>(renderer).GetSprite().GetInstanceID();
}
Rectf SpriteRect(const Object& sprite)
{
    return static_cast<const Sprite&>(sprite).m_Rect;
}
float SpritePixelsToUnits(const Object& sprite)
{
    return static_cast<const Sprite&>(sprite).m_PixelsToUnits;
}
AABB SpriteBounds(const Object& sprite, const Vector2f& offset)
{
    return static_cast<const Sprite&>(sprite).GetBounds(offset);
}

void CallIfSet(void (*registrar)())
{
    if (registrar != nullptr)
        registrar();
}
} // namespace

void SetUIBindingRegistrars(const UIBindingRegistrars& registrars)
{
    s_BindingRegistrars = registrars;
}

void RegisterModuleClasses_UI(ClassRegistrationContext&)
{
    RegisterInitializeClassCallback(UI::CanvasRenderer::GetClassIDStatic(), UI::CanvasRenderer::RegisterClass,
                                    UI::CanvasRenderer::InitializeClass, nullptr,
                                    UI::CanvasRenderer::CleanupClass);
    RegisterInitializeClassCallback(UI::CanvasGroup::GetClassIDStatic(), UI::CanvasGroup::RegisterClass,
                                    UI::CanvasGroup::InitializeClass, nullptr, UI::CanvasGroup::CleanupClass);
    RegisterInitializeClassCallback(UI::Canvas::GetClassIDStatic(), UI::Canvas::RegisterClass,
                                    UI::Canvas::InitializeClass, nullptr, UI::Canvas::CleanupClass);
}

void RegisterModuleICalls_UI()
{
    // The slots are read at this moment, so registrars set afterwards take effect only if this
    // function runs again.
    CallIfSet(s_BindingRegistrars.canvasGroup);
    CallIfSet(s_BindingRegistrars.canvasRenderer);
    CallIfSet(s_BindingRegistrars.canvas);
    // The rect transform utilities' calls live with the bindings; unset, they stand in.
    if (s_BindingRegistrars.rectTransformUtil != nullptr)
        s_BindingRegistrars.rectTransformUtil();
    else
        RunStandInBindingRegistrar("ExportRectTransformUtilBindings");
}

// The canvas manager lives with the canvas class, not the module.
void InitializeModule_UI() {}
// Empty, but still needed as the fourth callback that RegisterModule_UI passes.
void CleanupModule_UI() {}

void RegisterModule_UI()
{
    ModuleManager::Get().RegisterModuleOnce(RegisterModuleClasses_UI, RegisterModuleICalls_UI,
                                            InitializeModule_UI, CleanupModule_UI);
}

void InstallUIModule()
{
    g_UIModuleRegistration = RegisterModule_UI;
    g_RegisterClassSprite = RegisterClass_SpriteReal;
    g_RegisterClassSpriteRenderer = RegisterClass_SpriteRendererReal;
    // The functions must follow the member order of SpriteQueries, since aggregate initialisation
    // matches them by position.
    const UI::SpriteQueries queries = {RendererSpriteInstanceID, SpriteRect, SpritePixelsToUnits,
                                       SpriteBounds};
    UI::SetSpriteQueries(&queries);
    // The slots and sprite queries are set first because, with a manager that has already loaded,
    // registration runs right here.
    if (ModuleManager::Get().IsLoaded())
        RegisterModule_UI();
}
