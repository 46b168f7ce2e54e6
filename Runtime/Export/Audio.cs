using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    // The audio system's settings as the running sound kit has them.
    public sealed class AudioSettings
    {
        // The mixer's output rate in Hz; 0 while audio is not running.
        public static extern int outputSampleRate { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // The mixer's block length in frames and the number of blocks it keeps queued.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void GetDSPBufferSize(out int bufferLength, out int numBuffers);
    }

    // A sound asset: its description and its samples as floats.
    public sealed class AudioClip : Object
    {
        // Seconds.
        public extern float length { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Sample frames.
        public extern int samples { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int channels { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Hz.
        public extern int frequency { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // Interleaved samples from the frame offsetSamples on, as many frames as data holds.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool GetData(float[] data, int offsetSamples);
    }
}
