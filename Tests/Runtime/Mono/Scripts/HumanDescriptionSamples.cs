using System;
using OrvexEngine;

namespace OrvexTests
{
    // Human descriptions as scripts make them, and what scripts see of the avatars built from them.
    public static class HumanDescriptionSamples
    {
        static HumanBone Bone(string bone, string human, int useDefaultValues)
        {
            HumanBone b = new HumanBone();
            b.boneName = bone;
            b.humanName = human;
            b.limit.min = new Vector3(-10, -20, -30);
            b.limit.max = new Vector3(10, 20, 30);
            b.limit.center = new Vector3(1, 2, 3);
            b.limit.axisLength = 0.25f;
            b.limit.useDefaultValues = useDefaultValues;
            return b;
        }

        static HumanDescription Parameters(HumanDescription d)
        {
            d.armTwist = 1; d.foreArmTwist = 2; d.upperLegTwist = 3; d.legTwist = 4;
            d.armStretch = 5; d.legStretch = 6; d.feetSpacing = 7;
            return d;
        }

        public static HumanDescription WithoutArrays()
        {
            return Parameters(new HumanDescription());
        }

        public static HumanDescription Full()
        {
            HumanDescription d = Parameters(new HumanDescription());
            d.human = new HumanBone[] { Bone("Hüfte", "Hips", 0), Bone("Knie", "LeftLowerLeg", 1), Bone(null, "Head", 2) };
            SkeletonBone s = new SkeletonBone();
            s.name = "Wurzel€";
            s.position = new Vector3(1, 2, 3);
            s.rotation = new Quaternion(0, 0.6f, 0, 0.8f);
            s.scale = new Vector3(2, 2, 2);
            s.transformModified = 5;
            d.skeleton = new SkeletonBone[] { s };
            return d;
        }

        public static string Describe(HumanDescription d)
        {
            string text = d.human.Length + " " + d.skeleton.Length;
            foreach (HumanBone b in d.human)
                text += " | " + b.boneName + " " + b.humanName + " " + b.limit.useDefaultValues + " " + b.limit.min.z + " " + b.limit.axisLength;
            foreach (SkeletonBone s in d.skeleton)
                text += " | " + s.name + " " + s.position.y + " " + s.rotation.w + " " + s.scale.x + " " + s.transformModified;
            return text + " | " + d.armTwist + " " + d.feetSpacing;
        }

        public static string Generic()
        {
            GameObject stage = new GameObject("Stage");
            GameObject child = new GameObject("Child");
            child.transform.parent = stage.transform;
            Avatar nowhere = AvatarBuilder.BuildGenericAvatar(stage, "Nowhere");
            Avatar plain = AvatarBuilder.BuildGenericAvatar(stage, "");
            Avatar rooted = AvatarBuilder.BuildGenericAvatar(stage, "Child");
            return nowhere.isValid + " " + plain.isValid + " " + plain.isHuman + " " + rooted.isValid;
        }

        public static string NullGameObject()
        {
            try
            {
                AvatarBuilder.BuildHumanAvatar(null, new HumanDescription());
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().Name;
            }
        }
    }
}
