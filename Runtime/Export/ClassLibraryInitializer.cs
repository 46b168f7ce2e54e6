using System;

namespace OrvexEngine
{
    // Run by the host after every assembly load.
    internal static class ClassLibraryInitializer
    {
        // How many times the host ran Init in this domain.
        internal static int s_InitCount;

        static void Init()
        {
            s_InitCount++;
        }
    }
}
