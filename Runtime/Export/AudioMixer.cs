using System.Runtime.CompilerServices;

namespace OrvexEngine.Audio
{
    // A mixer asset: its groups, snapshots and exposed parameters.
    public class AudioMixer : Object
    {
        internal AudioMixer() {}

        // The group of another mixer this one plays into; null plays into the listener.
        public extern AudioMixerGroup outputAudioMixerGroup
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // The groups whose path contains subPath, depth first from the master group.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AudioMixerGroup[] FindMatchingGroups(string subPath);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AudioMixerSnapshot FindSnapshot(string name);

        // Moves towards the weighted mix of the snapshots over timeToReach seconds.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void TransitionToSnapshots(AudioMixerSnapshot[] snapshots, float[] weights, float timeToReach);

        // An exposed parameter's value; SetFloat holds it over the snapshots until ClearFloat.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool SetFloat(string name, float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool ClearFloat(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool GetFloat(string name, out float value);
    }

    // A stored set of a mixer's parameter values.
    public class AudioMixerSnapshot : Object
    {
        internal AudioMixerSnapshot() {}

        public extern AudioMixer audioMixer { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void TransitionTo(float timeToReach);
    }

    // A group of a mixer, which audio sources play into.
    public class AudioMixerGroup : Object
    {
        internal AudioMixerGroup() {}

        public extern AudioMixer audioMixer { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
