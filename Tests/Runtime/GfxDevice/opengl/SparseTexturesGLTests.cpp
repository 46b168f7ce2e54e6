/*
 * Runs the OpenGL device's sparse texture calls against a table of fake driver functions that
 * write down storage, commit and upload requests as text. SetUp switches the capability on and
 * installs the table, so the paths run on a driver without the extension; TearDown puts both back,
 * since they are global. The tests create a texture, take the recorded lines and compare them with
 * the exact calls expected, which shows page sizes, the mip tail and refusals without a pixel
 * being drawn.
 */
#include "Runtime/GfxDevice/opengl/SparseTexturesGL.h"

#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"

#include <GL/glew.h>

#include <string>
#include <vector>

namespace
{
// A driver with the extension: fixed page size and sparse-level count, every call recorded.
struct FakeSparseDriver
{
    static int s_PageX, s_PageY, s_SparseLevels;
    static std::vector<std::string> s_Calls;

    static void Record(const std::string& call) { s_Calls.push_back(call); }
    static std::string Args(std::initializer_list<int> values)
    {
        std::string text;
        for (int v : values)
            text += (text.empty() ? "" : ",") + std::to_string(v);
        return text;
    }
    static const SparseTextureFunctionsGL& Table()
    {
        // The entries are matched to the table's fields by position, so their order is fixed by
        // SparseTextureFunctionsGL. They capture nothing and share the static members.
        static const SparseTextureFunctionsGL table = {
            [](unsigned, int) {},
            [](unsigned, unsigned name, int value) {
                // Other texture parameters pass unrecorded, which keeps the expected lists to the
                // sparse switch.
                if (name == GL_TEXTURE_SPARSE_ARB)
                    Record("sparse(" + Args({value}) + ")");
            },
            [](unsigned, unsigned, unsigned name, int, int* values) {
                *values = name == GL_VIRTUAL_PAGE_SIZE_X_ARB ? s_PageX : s_PageY;
            },
            [](unsigned, int levels, unsigned, int width, int height) {
                Record("storage(" + Args({levels, width, height}) + ")");
            },
            [](unsigned, unsigned, int* values) { *values = s_SparseLevels; },
            [](unsigned, int level, int x, int y, int, int width, int height, int, unsigned char commit) {
                Record("commit(" + Args({level, x, y, width, height, commit}) + ")");
            },
            [](unsigned, int level, int x, int y, int width, int height, unsigned, unsigned, const void*) {
                Record("upload(" + Args({level, x, y, width, height}) + ")");
            },
        };
        return table;
    }
};
int FakeSparseDriver::s_PageX, FakeSparseDriver::s_PageY, FakeSparseDriver::s_SparseLevels;
std::vector<std::string> FakeSparseDriver::s_Calls;

class SparseTexturesGLTest : public GLTestFixture
{
  protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        ASSERT_NE(MakeDevice(), nullptr);
        // Kept before the flag is overwritten, and read again by the last test to learn what the
        // driver offered.
        m_DriverHasSparse = gGraphicsCaps.hasSparseTextures;
        gGraphicsCaps.hasSparseTextures = 1;
        FakeSparseDriver::s_PageX = 256;
        FakeSparseDriver::s_PageY = 128;
        FakeSparseDriver::s_SparseLevels = 3;
        FakeSparseDriver::s_Calls.clear();
        SetSparseTextureFunctionsGL(&FakeSparseDriver::Table());
    }
    void TearDown() override
    {
        // Deleted while the fake table is still installed. A test that has already deleted the
        // texture, or was refused it, comes here too, so the call must also do for an id without a
        // record.
        m_Device->DeleteTexture(kTexture);
        SetSparseTextureFunctionsGL(nullptr);
        gGraphicsCaps.hasSparseTextures = m_DriverHasSparse;
        GLTestFixture::TearDown();
    }
    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> calls;
        // The swap leaves the log empty, so the next check sees just the calls made after this
        // one.
        calls.swap(FakeSparseDriver::s_Calls);
        return calls;
    }

    const TextureID kTexture = TextureID(4242);
    int m_DriverHasSparse = 0;
    const unsigned char m_Tile[256 * 128 * 4] = {};
};

typedef std::vector<std::string> Calls;

TEST_F(SparseTexturesGLTest, CreationTakesTheDriversPageSizeAndCommitsTheMipTail)
{
    const RectT<int> tile =
        m_Device->CreateSparseTexture(kTexture, 1024, 1024, kTexFormatRGBA32, 11, kTexColorSpaceLinear);
    EXPECT_EQ(tile.width, 256);
    EXPECT_EQ(tile.height, 128);
    // With 3 sparse levels, 0 to 2 are paged and the tail starts at 3, where 1024 has shrunk to
    // 128 x 128: less than a page wide, and committed in one call.
    EXPECT_EQ(TakeCalls(), (Calls{"sparse(1)", "storage(11,1024,1024)", "commit(3,0,0,128,128,1)"}));
    EXPECT_NE(TextureIdMapGL_Query(kTexture), 0u);
}

TEST_F(SparseTexturesGLTest, RefusedCreationsAnswerOneByOneAndLeaveNoRecord)
{
    struct Case
    {
        int width, height;
        TextureFormat format;
        const char* message; // logged text
    } cases[] = {
        {1000, 1024, kTexFormatRGBA32,
         "Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is 256x128; trying "
         "to create texture of size 1000x1024"},
        {1024, 1024, kTexFormatAlpha8, "Sparse textures on OpenGL can't use Alpha8 format"},
    };
    // 1000 is no multiple of the 256 wide page, so the first case fails on size; the second has a
    // good size and fails on format. The upload afterwards must find no record and reach no driver
    // function.
    for (const Case& c : cases)
    {
        ConsoleCapture capture;
        const RectT<int> tile = m_Device->CreateSparseTexture(kTexture, c.width, c.height, c.format, 11,
                                                              kTexColorSpaceLinear);
        EXPECT_EQ(tile.width, 1);
        EXPECT_EQ(tile.height, 1);
        EXPECT_NE(capture.Text().find(c.message), std::string::npos) << capture.Text();
        m_Device->UploadSparseTextureTile(kTexture, 0, 0, 0, m_Tile, sizeof(m_Tile), 1024);
        EXPECT_EQ(TakeCalls(), Calls{});
    }
}

TEST_F(SparseTexturesGLTest, TilesAreCommittedOnSparseLevelsOnlyAndClippedToTheLevel)
{
    m_Device->CreateSparseTexture(kTexture, 1024, 1024, kTexFormatRGBA32, 11, kTexColorSpaceLinear);
    TakeCalls();
    struct Case
    {
        // Tile numbers count pages: tile (1, 2) at level 0 starts at 1 * 256, 2 * 128 = (256,
        // 256). Null data takes the page back without an upload; in the tail nothing is committed
        // or taken back.
        int tileX, tileY, mip;
        bool withData;
        Calls calls; // what reaches the driver
    } cases[] = {
        {1, 2, 0, true, {"commit(0,256,256,256,128,1)", "upload(0,256,256,256,128)"}},
        {1, 2, 0, false, {"commit(0,256,256,256,128,0)"}},
        // Level 2 is 256 x 256: a full tile still, level 3 (the tail) is 128 wide.
        {0, 1, 2, true, {"commit(2,0,128,256,128,1)", "upload(2,0,128,256,128)"}},
        {0, 0, 3, true, {"upload(3,0,0,128,128)"}},
        {0, 0, 3, false, {}},
        {0, 0, 10, true, {"upload(10,0,0,1,1)"}},
        {0, 0, 40, true, {}}, // no such level
    };
    for (const Case& c : cases)
    {
        m_Device->UploadSparseTextureTile(kTexture, c.tileX, c.tileY, c.mip, c.withData ? m_Tile : nullptr,
                                          sizeof(m_Tile), 1024);
        EXPECT_EQ(TakeCalls(), c.calls) << "tile " << c.tileX << "," << c.tileY << " mip " << c.mip;
    }
}

TEST_F(SparseTexturesGLTest, DeletingTheTextureForgetsTheRecord)
{
    m_Device->CreateSparseTexture(kTexture, 512, 512, kTexFormatRGBA32, 10, kTexColorSpaceLinear);
    m_Device->DeleteTexture(kTexture);
    TakeCalls();
    // The id is known to the caller still, but with its record gone the upload has to be dropped.
    m_Device->UploadSparseTextureTile(kTexture, 0, 0, 0, m_Tile, sizeof(m_Tile), 1024);
    EXPECT_EQ(TakeCalls(), Calls{});
}

TEST_F(SparseTexturesGLTest, WithoutTheExtensionsTheDeviceAnswersOneByOne)
{
    EXPECT_EQ(m_DriverHasSparse, 0) << "Mesa's software rasteriser offers no sparse textures";
    // The fake table stays installed, so an empty log shows that the capability flag alone stops
    // the creation.
    gGraphicsCaps.hasSparseTextures = 0;
    const RectT<int> tile =
        m_Device->CreateSparseTexture(kTexture, 1024, 1024, kTexFormatRGBA32, 11, kTexColorSpaceLinear);
    EXPECT_EQ(tile.width, 1);
    EXPECT_EQ(tile.height, 1);
    EXPECT_EQ(TakeCalls(), Calls{});
}
} // namespace
