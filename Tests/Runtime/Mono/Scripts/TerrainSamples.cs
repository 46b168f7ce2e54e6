using System;
using System.Reflection;
using System.Text;
using OrvexEngine;

namespace OrvexTests
{
    // The terrain data, terrain, tree and terrain collider calls as scripts make them.
    public static class TerrainSamples
    {
        static string F(float v) { return v.ToString("F4"); }

        static string Raises(Action call)
        {
            try
            {
                call();
                return "none";
            }
            catch (Exception e)
            {
                if (e is TargetInvocationException && e.InnerException != null)
                    e = e.InnerException;
                return e.GetType().Name + ": " + e.Message;
            }
        }

        public static TerrainData Create() { return new TerrainData(); }

        // A new data's 33 × 33 heightmap set to 0.5 and read back, regions out of bounds, the
        // [height, width] order, and a 4 × 4 region handed a 10-element array.
        public static string Heights(TerrainData data)
        {
            StringBuilder t = new StringBuilder();
            t.Append(data.heightmapResolution).Append(" ").Append(data.heightmapWidth).Append(" ")
             .Append(data.heightmapHeight).Append(" | ");
            float[,] half = new float[33, 33];
            for (int y = 0; y < 33; ++y)
                for (int x = 0; x < 33; ++x)
                    half[y, x] = 0.5f;
            data.SetHeights(0, 0, half);
            float[,] all = data.GetHeights(0, 0, 33, 33);
            float min = 1, max = 0;
            foreach (float h in all)
            {
                min = Math.Min(min, h);
                max = Math.Max(max, h);
            }
            t.Append(F(min)).Append(" ").Append(F(max)).Append(" | ");
            t.Append(Raises(() => data.GetHeights(1, 0, 33, 33))).Append(" | ");
            float[,] part = data.GetHeights(0, 0, 4, 2);
            t.Append(part.GetLength(0)).Append(" ").Append(part.GetLength(1)).Append(" | ");
            MethodInfo set = typeof(TerrainData).GetMethod("Internal_SetHeights", BindingFlags.NonPublic | BindingFlags.Instance);
            t.Append(Raises(() => set.Invoke(data, new object[] { 0, 0, 4, 4, new float[2, 5] }))).Append(" ");
            t.Append(F(data.GetHeight(1, 1))).Append(" | ");
            t.Append(Raises(() => data.SetHeights(31, 0, new float[1, 4])));
            return t.ToString();
        }

        public static string DestroyedHeights(TerrainData gone)
        {
            return Raises(() => gone.GetHeights(-1, 0, 1, 1)) + " | " + Raises(() => gone.GetHeights(0, 0, 1, 1)) +
                   " | " + Raises(() => gone.treeInstances = null);
        }

        // Prototype lists written and read back; a null element raises and changes nothing.
        public static string Prototypes(TerrainData data, Texture2D texture, GameObject prefab)
        {
            StringBuilder t = new StringBuilder();
            SplatPrototype splat = new SplatPrototype();
            splat.texture = texture;
            splat.tileSize = new Vector2(4, 8);
            splat.tileOffset = new Vector2(1, 2);
            data.splatPrototypes = new SplatPrototype[] { splat, new SplatPrototype() };
            SplatPrototype[] splats = data.splatPrototypes;
            t.Append(splats.Length).Append(" ").Append(splats[0].texture == texture).Append(" ")
             .Append(splats[0].normalMap == null).Append(" ").Append(splats[0].tileSize.y).Append(" ")
             .Append(splats[0].tileOffset.x).Append(" ").Append(data.alphamapLayers).Append(" ");
            // A new first layer covers everything; weights written come back.
            float[,,] weights = data.GetAlphamaps(0, 0, 2, 1);
            t.Append(weights.GetLength(2)).Append(" ").Append(weights[0, 1, 0]).Append(" ").Append(weights[0, 1, 1]);
            weights[0, 1, 0] = 0.25f;
            weights[0, 1, 1] = 0.75f;
            data.SetAlphamaps(0, 0, weights);
            t.Append(" ").Append(data.GetAlphamaps(1, 0, 1, 1)[0, 0, 1].ToString("F2")).Append(" | ");
            t.Append(Raises(() => data.splatPrototypes = new SplatPrototype[] { splat, splat, null, splat })).Append(" ")
             .Append(data.splatPrototypes.Length).Append(" | ");
            TreePrototype tree = new TreePrototype();
            tree.prefab = prefab;
            tree.bendFactor = 0.25f;
            data.treePrototypes = new TreePrototype[] { tree };
            t.Append(data.treePrototypes[0].prefab == prefab).Append(" ").Append(data.treePrototypes[0].bendFactor)
             .Append(" | ");
            DetailPrototype[] details = data.detailPrototypes;
            details[0].minWidth = 3;
            data.detailPrototypes = details;
            DetailPrototype back = data.detailPrototypes[0];
            t.Append(back.minWidth).Append(" ").Append(back.renderMode).Append(" ").Append(back.usePrototypeMesh)
             .Append(" ").Append(F(back.healthyColor.g)).Append(" ").Append(back.prototype == null);
            return t.ToString();
        }

        // Trees added (their height from the ground), moved by new heights, removed; a record
        // round trip; detail, splat and waving-grass fields.
        public static string Trees(TerrainData data)
        {
            StringBuilder t = new StringBuilder();
            data.treePrototypes = new TreePrototype[] { new TreePrototype() };
            TreeInstance tree = new TreeInstance();
            tree.position = new Vector3(0.5f, 0.9f, 0.5f);
            tree.widthScale = 2;
            tree.prototypeIndex = 0;
            Terrain.activeTerrain.AddTreeInstance(tree);
            tree.prototypeIndex = 5;
            Terrain.activeTerrain.AddTreeInstance(tree);
            TreeInstance[] trees = data.treeInstances;
            t.Append(trees.Length).Append(" ").Append(F(trees[0].position.y)).Append(" ")
             .Append(trees[0].widthScale).Append(" | ");
            float[,] ground = new float[33, 33];
            for (int y = 0; y < 33; ++y)
                for (int x = 0; x < 33; ++x)
                    ground[y, x] = 0.25f;
            data.SetHeights(0, 0, ground);
            t.Append(F(data.treeInstances[0].position.y)).Append(" ");
            // The delayed form leaves the trees until the terrain applies it.
            for (int y = 0; y < 33; ++y)
                for (int x = 0; x < 33; ++x)
                    ground[y, x] = 0.5f;
            data.SetHeightsDelayLOD(0, 0, ground);
            t.Append(F(data.treeInstances[0].position.y)).Append(" ");
            Terrain.activeTerrain.ApplyDelayedHeightmapModification();
            t.Append(F(data.treeInstances[0].position.y)).Append(" | ");
            TreeInstance[] two = new TreeInstance[] { trees[0], trees[0] };
            two[1].position = new Vector3(0.1f, 0, 0.1f);
            data.treeInstances = two;
            t.Append(data.treeInstanceCount).Append(" ");
            typeof(Terrain).GetMethod("RemoveTrees", BindingFlags.NonPublic | BindingFlags.Instance)
                .Invoke(Terrain.activeTerrain, new object[] { new Vector2(0.5f, 0.5f), 0.01f, -1 });
            t.Append(data.treeInstanceCount).Append(" ").Append(F(data.GetTreeInstance(0).position.x)).Append(" | ");
            data.SetDetailResolution(64, 16);
            t.Append(data.detailWidth).Append(" ").Append(data.detailHeight).Append(" ").Append(data.detailResolution)
             .Append(" ");
            int[,] layer = data.GetDetailLayer(0, 0, 5, 3, 0);
            t.Append(layer.GetLength(0)).Append(" ").Append(layer.GetLength(1)).Append(" ")
             .Append(data.GetSupportedLayers(0, 0, 64, 64).Length).Append(" ");
            t.Append(Raises(() => data.GetDetailLayer(0, 0, -1, 3, 0))).Append(" | ");
            // A written layer reads back clamped to a byte, with the region's other samples empty.
            data.detailPrototypes = new DetailPrototype[] { new DetailPrototype() };
            data.SetDetailLayer(1, 2, 0, new int[,] { { 3, 300 } });
            int[,] written = data.GetDetailLayer(0, 0, 4, 3, 0);
            t.Append(written[2, 1]).Append(" ").Append(written[2, 2]).Append(" ").Append(written[0, 0]).Append(" ")
             .Append(data.GetSupportedLayers(0, 0, 64, 64).Length).Append(" | ");
            float[,,] maps = data.GetAlphamaps(0, 0, 0, 0);
            t.Append(maps.GetLength(0)).Append(" ").Append(maps.GetLength(1)).Append(" ").Append(maps.GetLength(2))
             .Append(" ").Append(Raises(() => data.GetAlphamaps(0, 0, -1, 2))).Append(" ")
             .Append(Raises(() => data.GetDetailLayer(0, 0, 70000, 70000, 0))).Append(" | ");
            data.wavingGrassStrength = 0.75f;
            data.wavingGrassTint = new Color(1, 0, 0, 1);
            t.Append(data.wavingGrassStrength).Append(" ").Append(data.wavingGrassTint.r);
            return t.ToString();
        }

        // Stored settings as written; the light-map index's none; the neighbours; a tree's data.
        public static string Settings(Terrain terrain, Tree tree, TerrainCollider collider, TerrainData data)
        {
            StringBuilder t = new StringBuilder();
            terrain.treeDistance = 123;
            terrain.heightmapMaximumLOD = 7;
            terrain.castShadows = true;
            terrain.detailObjectDensity = 4;
            terrain.basemapDistance = 9;
            t.Append(terrain.treeDistance).Append(" ").Append(terrain.heightmapMaximumLOD).Append(" ")
             .Append(terrain.castShadows).Append(" ").Append(terrain.detailObjectDensity).Append(" ")
             .Append(terrain.basemapDistance).Append(" ");
            terrain.lightmapIndex = -1;
            t.Append(terrain.lightmapIndex).Append(" ");
            terrain.lightmapIndex = 3;
            t.Append(terrain.lightmapIndex).Append(" | ");
            terrain.SetNeighbors(null, terrain, null, null);
            t.Append(terrain.terrainData == data).Append(" ").Append(terrain.GetPosition().x).Append(" ")
             .Append(Terrain.activeTerrains.Length).Append(" | ");
            tree.data = data;
            t.Append(tree.data == null).Append(" ").Append(tree.hasSpeedTreeWind).Append(" | ");
            collider.terrainData = data;
            t.Append(collider.terrainData == data);
            collider.terrainData = null;
            t.Append(" ").Append(collider.terrainData == null);
            return t.ToString();
        }

        public static string TreeWind(Tree tree)
        {
            return tree.hasSpeedTreeWind.ToString();
        }

        public static string NoTerrains()
        {
            return Terrain.activeTerrains.Length + " " + (Terrain.activeTerrain == null) + " " +
                   (Terrain.CreateTerrainGameObject(null) == null);
        }
    }
}
