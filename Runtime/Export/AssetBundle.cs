// Asset bundles, their background requests and the manifest of a build's bundles.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace OrvexEngine
{
    // A bundle being made from bytes in memory.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AssetBundleCreateRequest : AsyncOperation
    {
        public extern AssetBundle assetBundle { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void DisableCompatibilityChecks();
    }

    // An asset loading from a bundle in the background.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AssetBundleRequest : AsyncOperation
    {
        internal AssetBundle m_AssetBundle;
        internal string m_Path;
        internal Type m_Type;

        public Object asset { get { return m_AssetBundle.LoadAsset(m_Path, m_Type); } }
        public Object[] allAssets { get { return m_AssetBundle.LoadAssetWithSubAssets_Internal(m_Path, m_Type); } }
    }

    public sealed class AssetBundle : Object
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AssetBundleCreateRequest CreateFromMemory(byte[] binary);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AssetBundle CreateFromMemoryImmediate(byte[] binary);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AssetBundle CreateFromFile(string path);

        public extern Object mainAsset { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool Contains(string name);

        // The old loads: they answer null.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Object Load(string name, Type type);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AssetBundleRequest LoadAsync(string name, Type type);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Object[] LoadAll(Type type);

        public Object LoadAsset(string name) { return LoadAsset(name, typeof(Object)); }
        public Object LoadAsset(string name, Type type)
        {
            if (name == null)
                throw new NullReferenceException("The input asset name cannot be null.");
            if (type == null)
                throw new NullReferenceException("The input type cannot be null.");
            return LoadAsset_Internal(name, type);
        }
        public AssetBundleRequest LoadAssetAsync(string name, Type type) { return LoadAssetAsync_Internal(name, type); }
        public Object[] LoadAssetWithSubAssets(string name, Type type) { return LoadAssetWithSubAssets_Internal(name, type); }
        public Object[] LoadAllAssets(Type type) { return LoadAssetWithSubAssets_Internal("", type); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Object LoadAsset_Internal(string name, Type type);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern AssetBundleRequest LoadAssetAsync_Internal(string name, Type type);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern Object[] LoadAssetWithSubAssets_Internal(string name, Type type);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern AssetBundleRequest LoadAssetWithSubAssetsAsync_Internal(string name, Type type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Unload(bool unloadAllLoadedObjects);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern string[] AllAssetNames();
    }

    public sealed class AssetBundleManifest : Object
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern string[] GetAllAssetBundles();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Hash128 GetAssetBundleHash(string assetBundleName);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern string[] GetDirectDependencies(string assetBundleName);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern string[] GetAllDependencies(string assetBundleName);
    }
}
