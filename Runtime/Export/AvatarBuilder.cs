// Avatars built by scripts from a hierarchy of game objects, and the description of how that
// hierarchy maps onto the humanoid.
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
    // One transform of the reference pose. The engine reads and writes these records in place, so
    // the fields keep this order.
    [StructLayout(LayoutKind.Sequential)]
    public struct SkeletonBone
    {
        public string name;
        public Vector3 position;
        public Quaternion rotation;
        public Vector3 scale;
        public int transformModified;
    }

    // Joint limits of one humanoid bone, in degrees; useDefaultValues 1 keeps the model's own.
    [StructLayout(LayoutKind.Sequential)]
    public struct HumanLimit
    {
        public Vector3 min;
        public Vector3 max;
        public Vector3 center;
        public float axisLength;
        public int useDefaultValues;
    }

    // The transform that plays one humanoid bone.
    [StructLayout(LayoutKind.Sequential)]
    public struct HumanBone
    {
        public string boneName;
        public string humanName;
        public HumanLimit limit;
    }

    // The bone mapping, the reference pose and the humanoid's shape parameters.
    [StructLayout(LayoutKind.Sequential)]
    public struct HumanDescription
    {
        public HumanBone[] human;
        public SkeletonBone[] skeleton;
        public float armTwist;
        public float foreArmTwist;
        public float upperLegTwist;
        public float legTwist;
        public float armStretch;
        public float legStretch;
        public float feetSpacing;
    }

    public class AvatarBuilder
    {
        // A failed build is logged and still gives an avatar, one that is not valid.
        public static Avatar BuildHumanAvatar(GameObject go, HumanDescription description)
        {
            return INTERNAL_CALL_BuildHumanAvatar(go, ref description);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern Avatar INTERNAL_CALL_BuildHumanAvatar(GameObject go, ref HumanDescription description);
        // Every transform under go; rootMotionTransformName names the root-motion bone ("" none).
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Avatar BuildGenericAvatar(GameObject go, string rootMotionTransformName);
    }
}
