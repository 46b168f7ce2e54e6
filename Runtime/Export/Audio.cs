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
}
