// Declarations the host resolves by name after every assembly load. Their members come with the
// parts of the scripting API that use them; until then they are empty.
using System;

namespace OrvexEngine
{
    public struct Vector2 {}
    public struct Vector3 {}
    public struct Vector4 {}
    public struct Rect {}
    public struct Quaternion {}
    public struct Matrix4x4 {}
    public struct Bounds {}
    public struct Resolution {}
    public struct Particle {}
    public struct Color {}
    public struct Color32 {}
    public struct RaycastHit {}
    public struct RaycastHit2D {}
    public struct LayerMask {}
    public struct CharacterInfo {}
    public struct ContactPoint {}
    public struct ContactPoint2D {}
    public struct NetworkPlayer {}
    public struct NetworkViewID {}
    public struct NetworkMessageInfo {}
    public struct Keyframe {}
    public struct BoneWeight {}
    public struct TreeInstance {}
    public struct CacheIndex {}
    public struct GradientColorKey {}
    public struct GradientAlphaKey {}
    public struct AnimatorStateInfo {}
    public struct AnimatorTransitionInfo {}
    public struct AnimatorClipInfo {}
    public struct SkeletonBone {}
    public struct HumanBone {}
    public struct UIVertex {}
    public struct UICharInfo {}
    public struct UILineInfo {}
    public struct WebCamDevice {}
    public struct ReflectionProbeBlendInfo {}
    public sealed class SerializeField : Attribute {}
    public sealed class HideInInspector : Attribute {}
    public sealed class SerializePrivateVariables : Attribute {}
    public sealed class RPC : Attribute {}
    public sealed class ImageEffectOpaque : Attribute {}
    public sealed class ImageEffectTransformsToLDR : Attribute {}
    public sealed class AssemblyIsEditorAssembly : Attribute {}
    public sealed class SharedBetweenAnimatorsAttribute : Attribute {}
    public class Camera : Behaviour
    {
        internal static void FireOnPreCull() {}
        internal static void FireOnPreRender() {}
        internal static void FireOnPostRender() {}
    }
    public class Collider : Component {}
    public class Mesh : Object {}
    public class RenderTexture : Object {}
    public class Terrain : Behaviour {}
    public class Animator : Behaviour {}
    public class Font : Object
    {
        internal static void InvokeTextureRebuilt_Internal() {}
    }
    public class StateMachineBehaviour : ScriptableObject {}
    public class RectOffset {}
    public class AnimationState {}
    public class AssetBundleCreateRequest {}
    public class WWW {}
    public class Collision {}
    public class ControllerColliderHit {}
    public class Collision2D {}
    public class Event
    {
        internal static void Internal_MakeMasterEventCurrent() {}
    }
    public class HostData {}
    public class BitStream {}
    public class GUIStyle {}
    public class TextGenerator {}
    public class AnimationCurve {}
    public class DetailPrototype {}
    public class TreePrototype {}
    public class SplatPrototype {}
    public class AnimationEvent {}
    public class AssetBundleRequest {}
    public class CachedFile {}
    public class Gradient {}
    public class ProceduralPropertyDescription {}
    public class GUI
    {
        internal static void CallWindowDelegate() {}
    }
    public class SendMouseEvents
    {
        internal static void DoSendMouseEvents() {}
    }
    public class Display
    {
        internal static void RecreateDisplayList() {}
        internal static void FireDisplaysUpdated() {}
    }
    public interface ISerializationCallbackReceiver
    {
        void OnBeforeSerialize();
        void OnAfterDeserialize();
    }
}

namespace OrvexEngine.Rendering
{
    public struct SphericalHarmonicsL2 {}
    public class CommandBuffer {}
}

namespace OrvexEngine.Serialization
{
    public class FormerlySerializedAsAttribute : Attribute {}
}

namespace OrvexEngine.SocialPlatforms.GameCenter
{
    public class GameCenterPlatform {}
    public struct GcScoreData {}
    public struct GcAchievementData {}
    public struct GcAchievementDescriptionData {}
    public struct GcUserProfileData {}
}
