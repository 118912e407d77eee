// Cube textures: creation, faces as surfaces, locking face by face, and sampling by a 3D
// direction with the face chosen by the major axis.
#include <d3d9.h>
#include <gtest/gtest.h>

#include <string>

#include "device_fixture.h"

namespace {

// Face f is filled with this colour, except where a test writes texels of its own.
constexpr D3DCOLOR kFaceColor[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};

class CubeTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        MakeDevice(16, 16);
    }

    // An edge x edge cube, each face one colour, or texel (x, y) of face f from `texel`.
    IDirect3DCubeTexture9* MakeCube(UINT edge, UINT levels, D3DCOLOR (*texel)(int face, UINT x, UINT y) = nullptr) {
        IDirect3DCubeTexture9* cube = nullptr;
        EXPECT_EQ(D3D_OK, m_Device->CreateCubeTexture(edge, levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr));
        if (!cube) return nullptr;
        for (int f = 0; f < 6; ++f) {
            D3DLOCKED_RECT locked;
            EXPECT_EQ(D3D_OK, cube->LockRect((D3DCUBEMAP_FACES)f, 0, &locked, nullptr, 0));
            for (UINT y = 0; y < edge; ++y)
                for (UINT x = 0; x < edge; ++x)
                    reinterpret_cast<uint32_t*>(static_cast<char*>(locked.pBits) + y * locked.Pitch)[x] =
                        texel ? texel(f, x, y) : kFaceColor[f];
            EXPECT_EQ(D3D_OK, cube->UnlockRect((D3DCUBEMAP_FACES)f, 0));
        }
        return cube;
    }

    // A pre-transformed quad over the target whose corners all carry one direction.
    D3DCOLOR DrawDirection(float x, float y, float z) {
        struct V {
            float sx, sy, sz, rhw, x, y, z;
        };
        V quad[4] = {{0, 0, 0.5f, 1, x, y, z}, {16, 0, 0.5f, 1, x, y, z}, {16, 16, 0.5f, 1, x, y, z}, {0, 16, 0.5f, 1, x, y, z}};
        EXPECT_EQ(D3D_OK, m_Device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0)));
        EXPECT_EQ(D3D_OK, m_Device->BeginScene());
        EXPECT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(V)));
        EXPECT_EQ(D3D_OK, m_Device->EndScene());
        return Pixel(8, 8);
    }
};

TEST_F(CubeTest, CreationLevelsFacesAndType) {
    IDirect3DCubeTexture9* cube = MakeCube(8, 0);
    ASSERT_NE(nullptr, cube);
    EXPECT_EQ(4u, cube->GetLevelCount());  // 8, 4, 2, 1
    EXPECT_EQ(D3DRTYPE_CUBETEXTURE, cube->GetType());
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(D3D_OK, cube->GetLevelDesc(1, &desc));
    EXPECT_EQ(4u, desc.Width);
    EXPECT_EQ(4u, desc.Height);
    EXPECT_EQ(D3DFMT_A8R8G8B8, desc.Format);
    EXPECT_EQ(D3DERR_INVALIDCALL, cube->GetLevelDesc(4, &desc));
    // Each face's surface reads back what was locked into it.
    for (int f = 0; f < 6; ++f) {
        IDirect3DSurface9* surface = nullptr;
        ASSERT_EQ(D3D_OK, cube->GetCubeMapSurface((D3DCUBEMAP_FACES)f, 0, &surface));
        D3DLOCKED_RECT locked;
        ASSERT_EQ(D3D_OK, surface->LockRect(&locked, nullptr, D3DLOCK_READONLY));
        EXPECT_EQ(kFaceColor[f], static_cast<uint32_t*>(locked.pBits)[0]) << "face " << f;
        surface->UnlockRect();
        surface->Release();
    }
    IDirect3DSurface9* surface = nullptr;
    EXPECT_EQ(D3DERR_INVALIDCALL, cube->GetCubeMapSurface((D3DCUBEMAP_FACES)6, 0, &surface));
    EXPECT_EQ(D3DERR_INVALIDCALL, cube->GetCubeMapSurface(D3DCUBEMAP_FACE_POSITIVE_X, 4, &surface));
    D3DLOCKED_RECT locked;
    EXPECT_EQ(D3DERR_INVALIDCALL, cube->LockRect((D3DCUBEMAP_FACES)6, 0, &locked, nullptr, 0));
    // Bound to a stage, GetTexture gives the cube back; a 2D texture bound after it replaces it.
    ASSERT_EQ(D3D_OK, m_Device->SetTexture(2, cube));
    IDirect3DBaseTexture9* bound = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->GetTexture(2, &bound));
    EXPECT_EQ(static_cast<IDirect3DBaseTexture9*>(cube), bound);
    EXPECT_EQ(D3DRTYPE_CUBETEXTURE, bound->GetType());
    bound->Release();
    IDirect3DTexture9* flat = MakeTexture(1, 1, [](UINT, UINT) { return 0u; });
    ASSERT_EQ(D3D_OK, m_Device->SetTexture(2, flat));
    ASSERT_EQ(D3D_OK, m_Device->GetTexture(2, &bound));
    EXPECT_EQ(D3DRTYPE_TEXTURE, bound->GetType());
    bound->Release();
    ASSERT_EQ(D3D_OK, m_Device->SetTexture(2, nullptr));
    flat->Release();
    IDirect3DCubeTexture9* refused = nullptr;
    EXPECT_EQ(D3DERR_INVALIDCALL,
              m_Device->CreateCubeTexture(0, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &refused, nullptr));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->CreateCubeTexture(8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr, nullptr));
    EXPECT_EQ(0u, cube->Release());
}

TEST_F(CubeTest, TheMajorAxisPicksTheFace) {
    IDirect3DCubeTexture9* cube = MakeCube(4, 1);
    ASSERT_EQ(D3D_OK, m_Device->SetTexture(0, cube));
    ASSERT_EQ(D3D_OK, m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1));
    struct Case {
        float x, y, z;
        int face;
    };
    const Case cases[] = {
        {1, 0.2f, 0.1f, D3DCUBEMAP_FACE_POSITIVE_X},  {-2, 0.5f, -1, D3DCUBEMAP_FACE_NEGATIVE_X},
        {0.1f, 1, 0.2f, D3DCUBEMAP_FACE_POSITIVE_Y},  {0.4f, -0.9f, 0.3f, D3DCUBEMAP_FACE_NEGATIVE_Y},
        {0.2f, -0.3f, 5, D3DCUBEMAP_FACE_POSITIVE_Z}, {0.3f, 0.2f, -1, D3DCUBEMAP_FACE_NEGATIVE_Z},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kFaceColor[c.face], DrawDirection(c.x, c.y, c.z) | 0xFF000000u)
            << "direction " << c.x << ", " << c.y << ", " << c.z;
    cube->Release();
}

TEST_F(CubeTest, PositionOnTheFaceFollowsTheLayout) {
    // 2x2 faces: texel (x, y) of face f has red 40 (f + 1), green 100 x + 50, blue 100 y + 50.
    IDirect3DCubeTexture9* cube = MakeCube(2, 1, [](int f, UINT x, UINT y) -> D3DCOLOR {
        return 0xFF000000u | (uint32_t)(40 * (f + 1)) << 16 | (100 * x + 50) << 8 | (100 * y + 50);
    });
    ASSERT_EQ(D3D_OK, m_Device->SetTexture(0, cube));
    ASSERT_EQ(D3D_OK, m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1));
    // s = (sc / |ma| + 1) / 2, t = (tc / |ma| + 1) / 2 with, per face:
    // +X sc -z tc -y; -X sc +z tc -y; +Y sc +x tc +z; -Y sc +x tc -z; +Z sc +x tc -y; -Z sc -x tc -y.
    struct Case {
        float x, y, z;
        int face, texelX, texelY;
    };
    const Case cases[] = {
        {1, 0.5f, 0.5f, 0, 0, 0},    {1, -0.5f, -0.5f, 0, 1, 1},  {-1, 0.5f, 0.5f, 1, 1, 0},
        {0.5f, 1, -0.5f, 2, 1, 0},   {-0.5f, 1, 0.5f, 2, 0, 1},   {0.5f, -1, 0.5f, 3, 1, 0},
        {-0.5f, 0.5f, 1, 4, 0, 0},   {0.5f, -0.5f, 1, 4, 1, 1},   {0.5f, 0.5f, -1, 5, 0, 0},
        {-0.5f, -0.5f, -1, 5, 1, 1},
    };
    for (const Case& c : cases) {
        D3DCOLOR expected = 0xFF000000u | (uint32_t)(40 * (c.face + 1)) << 16 | (uint32_t)(100 * c.texelX + 50) << 8 |
                            (uint32_t)(100 * c.texelY + 50);
        EXPECT_EQ(expected, DrawDirection(c.x, c.y, c.z) | 0xFF000000u)
            << "direction " << c.x << ", " << c.y << ", " << c.z;
    }
    cube->Release();
}

TEST_F(CubeTest, ReflectionVectorLooksUpTheEnvironment) {
    // Through the 3D pipeline: a quad facing the camera reflects the view back, -z, onto
    // the -Z face; tilted towards +x (normal leaning right) the reflection swings to +X.
    IDirect3DCubeTexture9* cube = MakeCube(4, 1);
    ASSERT_EQ(D3D_OK, m_Device->SetTexture(0, cube));
    ASSERT_EQ(D3D_OK, m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1));
    ASSERT_EQ(D3D_OK, m_Device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR));
    ASSERT_EQ(D3D_OK, m_Device->SetRenderState(D3DRS_LOCALVIEWER, FALSE));
    ASSERT_EQ(D3D_OK, m_Device->SetRenderState(D3DRS_LIGHTING, FALSE));
    ASSERT_EQ(D3D_OK, m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE));
    struct V {
        float x, y, z, nx, ny, nz;
    };
    struct Case {
        float nx, nz;
        int face;
    };
    // Normal (sin b, 0, -cos b) reflects (0, 0, -1) into (sin 2b, 0, -cos 2b).
    const Case cases[] = {{0.0f, -1.0f, D3DCUBEMAP_FACE_NEGATIVE_Z}, {0.8f, -0.6f, D3DCUBEMAP_FACE_POSITIVE_X},
                          {-0.8f, -0.6f, D3DCUBEMAP_FACE_NEGATIVE_X}};
    ASSERT_EQ(D3D_OK, m_Device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL));
    for (const Case& c : cases) {
        V quad[4] = {{-1, 1, 0.5f, c.nx, 0, c.nz}, {1, 1, 0.5f, c.nx, 0, c.nz}, {1, -1, 0.5f, c.nx, 0, c.nz},
                     {-1, -1, 0.5f, c.nx, 0, c.nz}};
        ASSERT_EQ(D3D_OK, m_Device->BeginScene());
        ASSERT_EQ(D3D_OK, m_Device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(V)));
        ASSERT_EQ(D3D_OK, m_Device->EndScene());
        EXPECT_EQ(kFaceColor[c.face], Pixel(8, 8) | 0xFF000000u) << "normal " << c.nx << ", " << c.nz;
    }
    cube->Release();
}

}  // namespace
