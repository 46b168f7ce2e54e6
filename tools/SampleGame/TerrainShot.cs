using System;
using System.Globalization;
using OrvexEngine;

// Level 1's terrain camera: in frame 12 prints the sample terrain data's resolution and its heights
// at two points of cell (10, 7), one on each side of the cell's diagonal, then the active terrain's
// heights at those points, its far corner and its origin, relative to the terrain, then a block of
// the stored heights (y first) and the error of a block outside the heightmap, and draws the
// terrain from above into "Terrain.png": its near patch shows the layers, the far ones the base map.
public class TerrainShot : VudiDoverezor
{
    public TerrainData data;
    bool done;

    void Update()
    {
        if (done || Time.frameCount < 12)
            return;
        done = true;
        Console.WriteLine("TerrainData " + data.heightmapResolution + " " + Height(0.3359375f, 0.2265625f) + " " +
                          Height(0.3203125f, 0.2421875f));
        Terrain terrain = Terrain.activeTerrain;
        Console.WriteLine("Terrain SampleHeight " + Sample(terrain, 310.75f, 0.0f, 307.25f) + " " +
                          Sample(terrain, 310.25f, 0.0f, 307.75f) + " " + Sample(terrain, 332.0f, 0.0f, 332.0f) + " " +
                          Sample(terrain, 300.0f, 5.0f, 300.0f));
        float[,] block = data.GetHeights(10, 7, 3, 2);
        Console.WriteLine("TerrainData heights " + block.GetLength(0) + " " + block.GetLength(1) + " " +
                          F4(block[0, 1]) + " " + F4(block[1, 1]));
        try
        {
            data.GetHeights(-1, 0, 1, 1);
        }
        catch (ArgumentException e)
        {
            Console.WriteLine("TerrainData caught " + e.Message);
        }
        GIShot.ShootCamera(GetComponent<Camera>(), "Terrain.png", 64, 64);
    }

    static string F4(float value)
    {
        return value.ToString("F4", CultureInfo.InvariantCulture);
    }

    static string Sample(Terrain terrain, float x, float y, float z)
    {
        return terrain.SampleHeight(new Vector3(x, y, z)).ToString("F4", CultureInfo.InvariantCulture);
    }

    string Height(float x, float z)
    {
        return data.GetInterpolatedHeight(x, z).ToString("F4", CultureInfo.InvariantCulture);
    }
}
