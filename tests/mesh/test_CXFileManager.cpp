// CXFileManager: loading with textures beside the file's first directory,
// duplicates sharing the mesh and its materials but not their placement, the
// yaw of Draw against that of Intersect, drawing seen on screen, and every
// failure with its log line and box.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <d3dx9.h>
#include <failpoint.h>

#include "device_fixture.h"
#include "testing/device.h"
#include "testing/msgbox.h"
#include "xfile_writer.h"

namespace {

// A square from (-1,-1) to (1,1) at z = 5 facing the camera, in two triangles:
// 0 (upper left) and 1 (lower right), with materials given by `materials`.
std::string SquareFile(const std::string& materials) {
    return R"(xof 0303txt 0032
Mesh Square {
 4; -1;-1;5;, -1;1;5;, 1;1;5;, 1;-1;5;;
 2; 3;0,1,2;, 3;0,2,3;;
 MeshNormals { 1; 0;0;-1;; 2; 3;0,0,0;, 3;0,0,0;; }
 MeshTextureCoords { 4; 0;1;, 0;0;, 1;0;, 1;1;; }
 )" + materials + "\n}\n";
}

std::string Material(const char* rgb, const char* texture) {
    std::string m = std::string("Material { ") + rgb + ";1;; 0; 0;0;0;; 0;0;0;; ";
    if (texture) m += std::string("TextureFilename { \"") + texture + "\"; } ";
    return m + "}";
}

// One material for both triangles, with an optional texture.
std::string TexturedSquare(const char* texture) {
    return SquareFile("MeshMaterialList { 1; 2; 0,0;; " + Material("1;1;1", texture) + " }");
}
// Triangle 0 red, triangle 1 blue.
std::string TwoColourSquare() {
    return SquareFile("MeshMaterialList { 2; 2; 0,1;; " + Material("1;0;0", nullptr) + " " +
                      Material("0;0;1", nullptr) + " }");
}
// Triangle 0 white under the texture, triangle 1 blue without one.
std::string HalfTexturedSquare(const char* texture) {
    return SquareFile("MeshMaterialList { 2; 2; 0,1;; " + Material("1;1;1", texture) + " " +
                      Material("0;0;1", nullptr) + " }");
}

// A 2x2 24-bit BMP of one colour.
std::string Bmp(uint8_t r, uint8_t g, uint8_t b) {
    std::string f = "BM";
    auto put32 = [&f](uint32_t v) {
        for (int i = 0; i < 4; ++i) f.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto put16 = [&f](uint16_t v) {
        f.push_back(static_cast<char>(v));
        f.push_back(static_cast<char>(v >> 8));
    };
    put32(54 + 16);
    put32(0);
    put32(54);
    put32(40);
    put32(2);
    put32(2);
    put16(1);
    put16(24);
    put32(0);
    put32(16);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 2; ++x) {
            f.push_back(static_cast<char>(b));
            f.push_back(static_cast<char>(g));
            f.push_back(static_cast<char>(r));
        }
        f += std::string(2, '\0');  // rows padded to 4 bytes
    }
    return f;
}

std::string ReadLog() {
    std::ifstream in("ErrorLog.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The log without its time stamps ("hh:mm:ss - " before each entry).
std::string LogEntries() {
    std::string log = ReadLog(), out;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() > 11 && line[2] == ':' && line[5] == ':' && line.compare(8, 3, " - ") == 0)
            line = line.substr(11);
        out += line + "\n";
    }
    return out;
}

class XFileManagerTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        std::remove("ErrorLog.txt");
        testing_api::CaptureMessageBoxes();
        testing_api::ClearCapturedBoxes();
        ASSERT_TRUE(xtest::WriteFile("square.x", TexturedSquare(nullptr)));
        ASSERT_TRUE(xtest::WriteFile("two.x", TwoColourSquare()));
        // The camera at its defaults (eye at the origin, looking along +z) and one white light.
        g_D3D.m_Camera.Init();
        g_D3D.m_Camera.SetTransform();
        ASSERT_TRUE(m_Lights.Create(&m_Light, D3DLIGHT_DIRECTIONAL));
        m_Lights.SetEnable(m_Light.Get(), true);
    }
    void TearDown() override {
        FailPointDisarmAll();
        testing_api::StopCapturingMessageBoxes();
        m_Lights.Release(&m_Light);
        Device()->LightEnable(0, FALSE);
    }

    // Draws the identifiers on a black screen and reads the back buffer.
    std::vector<uint32_t> DrawFrame(const std::vector<int>& ids) {
        g_D3D.Clear(0xFF000000);
        EXPECT_TRUE(g_D3D.BeginScene());
        for (int id : ids) EXPECT_TRUE(m_Meshes.Draw(id));
        Device()->EndScene();
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        EXPECT_TRUE(testing_api::ReadRenderTarget(Device(), &pixels, &w, &h));
        EXPECT_EQ(800, w);
        return pixels;
    }
    // Points inside triangle 0 (upper left) and triangle 1 (lower right) of the square on screen.
    static uint32_t UpperLeft(const std::vector<uint32_t>& p) { return p[228 * 800 + 328] & 0xFFFFFF; }
    static uint32_t LowerRight(const std::vector<uint32_t>& p) { return p[372 * 800 + 472] & 0xFFFFFF; }
    static uint32_t Outside(const std::vector<uint32_t>& p) { return p[50 * 800 + 50] & 0xFFFFFF; }

    CXFileManager m_Meshes;
    CLightManager m_Lights;
    CResourceID m_Light;
};

TEST_F(XFileManagerTest, CreateLoadsAndDrawsTheMeshLit) {
    CResourceID id;
    ASSERT_TRUE(m_Meshes.Create(&id, "two.x"));
    EXPECT_EQ(0, id.Get());
    EXPECT_STREQ("two.x", m_Meshes.GetFileName(id.Get()));
    CMeshData* data = m_Meshes.Get(id.Get())->m_pMeshData;
    ASSERT_EQ(2u, data->m_dwNumMaterials);
    // Ambient takes the diffuse colour.
    EXPECT_FLOAT_EQ(1.0f, data->m_pMaterials[0].Ambient.r);
    EXPECT_FLOAT_EQ(1.0f, data->m_pMaterials[1].Ambient.b);
    std::vector<uint32_t> p = DrawFrame({id.Get()});
    EXPECT_EQ(0xFF0000u, UpperLeft(p));
    EXPECT_EQ(0x0000FFu, LowerRight(p));
    EXPECT_EQ(0x000000u, Outside(p));
    // Draw leaves its states on the device.
    DWORD value = 0;
    Device()->GetRenderState(D3DRS_LIGHTING, &value);
    EXPECT_EQ(static_cast<DWORD>(TRUE), value);
    Device()->GetRenderState(D3DRS_ZWRITEENABLE, &value);
    EXPECT_EQ(static_cast<DWORD>(TRUE), value);
    Device()->GetRenderState(D3DRS_NORMALIZENORMALS, &value);
    EXPECT_EQ(static_cast<DWORD>(TRUE), value);
    EXPECT_EQ("", ReadLog());
}

TEST_F(XFileManagerTest, TexturesComeFromTheFirstDirectoryOfTheMeshName) {
    // a/b/ship.x names hull.bmp: it is read from a/, not from a/b/.
    mkdir("a", 0755);
    mkdir("a/b", 0755);
    ASSERT_TRUE(xtest::WriteFile("a/b/ship.x", TexturedSquare("hull.bmp")));
    ASSERT_TRUE(xtest::WriteFile("a/hull.bmp", Bmp(0, 255, 0)));
    ASSERT_TRUE(xtest::WriteFile("a/b/hull.bmp", Bmp(255, 0, 255)));
    CResourceID deep;
    ASSERT_TRUE(m_Meshes.Create(&deep, "a/b/ship.x"));
    ASSERT_NE(nullptr, m_Meshes.Get(deep.Get())->m_pMeshData->m_ppTextures[0]);
    std::vector<uint32_t> p = DrawFrame({deep.Get()});
    EXPECT_EQ(0x00FF00u, UpperLeft(p));

    // ship.x without a directory reads ./hull.bmp.
    ASSERT_TRUE(xtest::WriteFile("ship.x", TexturedSquare("hull.bmp")));
    ASSERT_TRUE(xtest::WriteFile("hull.bmp", Bmp(255, 255, 0)));
    CResourceID flat;
    ASSERT_TRUE(m_Meshes.Create(&flat, "ship.x"));
    p = DrawFrame({flat.Get()});
    EXPECT_EQ(0xFFFF00u, UpperLeft(p));
    EXPECT_EQ("", ReadLog());
}

TEST_F(XFileManagerTest, MissingTextureIsLoggedAndTheSubsetDrawsUntextured) {
    mkdir("m", 0755);
    ASSERT_TRUE(xtest::WriteFile("m/lost.x", TexturedSquare("missing.bmp")));
    CResourceID id;
    ASSERT_TRUE(m_Meshes.Create(&id, "m/lost.x"));
    EXPECT_TRUE(testing_api::CapturedBoxes().empty());
    EXPECT_EQ(nullptr, m_Meshes.Get(id.Get())->m_pMeshData->m_ppTextures[0]);
    std::string log = LogEntries();
    EXPECT_EQ(0u, log.find("CXFileManager::Create() : D3DXCreateTextureFromFile()\n\t\tm/missing.bmp\n\t\t")) << log;
    EXPECT_GT(log.size(), std::string("CXFileManager::Create() : D3DXCreateTextureFromFile()\n\t\tm/missing.bmp\n\t\t\n").size());
    std::vector<uint32_t> p = DrawFrame({id.Get()});
    EXPECT_EQ(0xFFFFFFu, UpperLeft(p));  // the white material, lit, no texture
}

TEST_F(XFileManagerTest, TexturePathThatWouldNotFitIsRefused) {
    std::string longName(300, 'n');
    longName += ".bmp";
    ASSERT_TRUE(xtest::WriteFile("long.x", TexturedSquare(longName.c_str())));
    CResourceID id;
    ASSERT_TRUE(m_Meshes.Create(&id, "long.x"));
    EXPECT_EQ(nullptr, m_Meshes.Get(id.Get())->m_pMeshData->m_ppTextures[0]);
    EXPECT_EQ("CXFileManager::Create() : D3DXCreateTextureFromFile()\n\t\t" + longName + "\n\t\tパスが長すぎます\n",
              LogEntries());
    EXPECT_TRUE(testing_api::CapturedBoxes().empty());
}

struct LoadFailure {
    const char* file;
    std::string content;  // written first unless empty
    const char* error;
};

TEST_F(XFileManagerTest, MeshThatDoesNotLoadIsLoggedBoxedAndReleased) {
    const LoadFailure cases[] = {
        {"none.x", "", "D3DXFERR_FILENOTFOUND"},
        {"broken.x", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;", "D3DXFERR_PARSEERROR"},
        {"notx.x", "hello", "D3DXFERR_BADFILETYPE"},
    };
    for (const LoadFailure& c : cases) {
        SCOPED_TRACE(c.file);
        if (!c.content.empty()) {
            ASSERT_TRUE(xtest::WriteFile(c.file, c.content));
        }
        std::remove("ErrorLog.txt");
        testing_api::ClearCapturedBoxes();
        // The holder held a loaded mesh: that record goes, and the holder ends empty.
        CResourceID id;
        ASSERT_TRUE(m_Meshes.Create(&id, "square.x"));
        EXPECT_FALSE(m_Meshes.Create(&id, c.file));
        EXPECT_EQ(-1, id.Get());
        EXPECT_EQ(nullptr, m_Meshes.Get(0));
        EXPECT_EQ(std::string("CXFileManager::Create() : D3DXLoadMeshFromX()\n\t\t") + c.file + "\n\t\t" + c.error + "\n",
                  LogEntries());
        ASSERT_EQ(1u, testing_api::CapturedBoxes().size());
        EXPECT_EQ("エラー", testing_api::CapturedBoxes()[0].captionCp932);
        EXPECT_EQ(std::string(c.file) + " の読み込みに失敗しました", testing_api::CapturedBoxes()[0].textCp932);
    }
}

TEST_F(XFileManagerTest, FailedSubsetIsLoggedAndTheOthersStillDraw) {
    CResourceID id;
    ASSERT_TRUE(m_Meshes.Create(&id, "two.x"));
    FailPointArm("DrawSubset.Mesh", D3DERR_INVALIDCALL, 1);
    std::vector<uint32_t> p = DrawFrame({id.Get()});
    EXPECT_EQ(0x000000u, UpperLeft(p));  // subset 0 failed
    EXPECT_EQ(0x0000FFu, LowerRight(p));
    EXPECT_EQ("CXFileManager::Draw() : DrawSubset()\n\t\tD3DERR_INVALIDCALL\n", LogEntries());
    EXPECT_TRUE(testing_api::CapturedBoxes().empty());
}

TEST_F(XFileManagerTest, DuplicateSharesMeshAndMaterialsButNotPlacement) {
    CResourceID source, copy;
    ASSERT_TRUE(m_Meshes.Create(&source, "two.x"));
    ASSERT_TRUE(m_Meshes.SetPosition(source.Get(), 0, 0, 1));
    ASSERT_TRUE(m_Meshes.SetRotation(source.Get(), 0, 0, 10));
    ASSERT_TRUE(m_Meshes.Duplicate(&copy, source.Get()));
    EXPECT_EQ(1, copy.Get());
    CXFileData* a = m_Meshes.Get(source.Get());
    CXFileData* b = m_Meshes.Get(copy.Get());
    EXPECT_EQ(a->m_pMeshData, b->m_pMeshData);
    EXPECT_EQ(2, a->m_pMeshData->m_nRefCount);
    D3DXVECTOR3 v;
    ASSERT_TRUE(m_Meshes.GetPosition(copy.Get(), &v));
    EXPECT_FLOAT_EQ(1.0f, v.z);
    ASSERT_TRUE(m_Meshes.GetRotation(copy.Get(), &v));
    EXPECT_FLOAT_EQ(10.0f, v.z);
    EXPECT_STREQ("two.x", m_Meshes.GetFileName(copy.Get()));

    // Placement is the record's own.
    ASSERT_TRUE(m_Meshes.SetPosition(copy.Get(), 5, 0, 0));
    ASSERT_TRUE(m_Meshes.GetPosition(source.Get(), &v));
    EXPECT_FLOAT_EQ(0.0f, v.x);
    // Materials are shared: a colour set through the copy shows on the source.
    ASSERT_TRUE(m_Meshes.SetDiffuse(copy.Get(), D3DCOLOR_ARGB(255, 0, 255, 0)));
    ASSERT_TRUE(m_Meshes.SetAmbient(copy.Get(), D3DCOLOR_ARGB(255, 0, 51, 0)));
    EXPECT_FLOAT_EQ(1.0f, a->m_pMeshData->m_pMaterials[0].Diffuse.g);
    EXPECT_FLOAT_EQ(0.0f, a->m_pMeshData->m_pMaterials[0].Diffuse.r);
    EXPECT_FLOAT_EQ(0.2f, a->m_pMeshData->m_pMaterials[1].Ambient.g);
    m_Meshes.SetPosition(source.Get(), 0, 0, 0);
    m_Meshes.SetRotation(source.Get(), 0, 0, 0);
    std::vector<uint32_t> p = DrawFrame({source.Get()});
    // Green: 0.7 of the ambient 0.2 from the light's ambient, plus 1 / sqrt(6) of the diffuse 1
    // from the light's direction (-1, -2, 1); red and blue are gone from both materials.
    EXPECT_NEAR(140, (UpperLeft(p) >> 8) & 0xFF, 2);
    EXPECT_EQ(0u, UpperLeft(p) & 0xFF00FFu);
    EXPECT_EQ(UpperLeft(p), LowerRight(p));

    // A duplicate into the holder that already holds the source changes nothing.
    CResourceID same = source;
    EXPECT_TRUE(m_Meshes.Duplicate(&same, source.Get()));
    EXPECT_EQ(2, a->m_pMeshData->m_nRefCount);
    CResourceID none;
    EXPECT_FALSE(m_Meshes.Duplicate(&none, 7));
    EXPECT_EQ(-1, none.Get());
}

TEST_F(XFileManagerTest, ReleasingTheSourceLeavesTheDuplicateDrawingUntilTheLastGoes) {
    CResourceID source, copy;
    ASSERT_TRUE(m_Meshes.Create(&source, "two.x"));
    ASSERT_TRUE(m_Meshes.Duplicate(&copy, source.Get()));
    ID3DXMesh* mesh = m_Meshes.Get(source.Get())->m_pMeshData->m_pMesh;
    mesh->AddRef();  // watched from outside
    ASSERT_TRUE(m_Meshes.Release(&source));
    EXPECT_EQ(-1, source.Get());
    EXPECT_EQ(1, m_Meshes.Get(copy.Get())->m_pMeshData->m_nRefCount);
    std::vector<uint32_t> p = DrawFrame({copy.Get()});
    EXPECT_EQ(0xFF0000u, UpperLeft(p));
    EXPECT_EQ(0x0000FFu, LowerRight(p));
    ASSERT_TRUE(m_Meshes.Release(&copy));
    // The records held the last reference but ours.
    EXPECT_EQ(0u, mesh->Release());
}

TEST_F(XFileManagerTest, DrawTurnsByMinusYawAndIntersectByPlusYaw) {
    // The square centred at (0, 0, 5); turned by yaw +90 it faces the ray along +x at x = 5,
    // turned by -90 it stands at x = -5.
    CResourceID id;
    ASSERT_TRUE(m_Meshes.Create(&id, "square.x"));
    ASSERT_TRUE(m_Meshes.SetRotation(id.Get(), 0, 90, 0));

    std::vector<uint32_t> p = DrawFrame({id.Get()});
    D3DXMATRIX world;
    ASSERT_EQ(D3D_OK, Device()->GetTransform(D3DTS_WORLD, &world));
    D3DXVECTOR3 centre(0, 0, 5), placed;
    D3DXVec3TransformCoord(&placed, &centre, &world);
    EXPECT_NEAR(-5.0f, placed.x, 1e-4f);
    EXPECT_NEAR(0.0f, placed.z, 1e-4f);

    bool hit = false;
    DWORD face = 99;
    float u = 0, v = 0, dist = 0;
    ASSERT_TRUE(m_Meshes.Intersect(id.Get(), D3DXVECTOR3(0, 0.5f, 0.25f), D3DXVECTOR3(1, 0, 0), &hit, &face, &u, &v,
                                   &dist));
    EXPECT_TRUE(hit);
    EXPECT_NEAR(5.0f, dist, 1e-4f);
    ASSERT_TRUE(m_Meshes.Intersect(id.Get(), D3DXVECTOR3(0, 0.5f, 0.25f), D3DXVECTOR3(-1, 0, 0), &hit, &face, &u,
                                   &v, &dist));
    EXPECT_FALSE(hit);
}

// Scale, then rotate, then move: the square stretched along x and then rolled
// by 90 degrees stands tall; rolled first and stretched after, it would lie wide.
TEST_F(XFileManagerTest, DrawScalesBeforeItRotates) {
    CResourceID id;
    ASSERT_TRUE(m_Meshes.Create(&id, "square.x"));
    ASSERT_TRUE(m_Meshes.SetScale(id.Get(), 2, 1, 1));
    ASSERT_TRUE(m_Meshes.SetRotation(id.Get(), 0, 0, 90));
    std::vector<uint32_t> p = DrawFrame({id.Get()});
    // 144 pixels per unit at z = 5: standing tall it spans x 256..544 and y 12..588.
    EXPECT_EQ(0xFFFFFFu, p[84 * 800 + 400] & 0xFFFFFF) << "1.5 units above the middle";
    EXPECT_EQ(0x000000u, p[300 * 800 + 616] & 0xFFFFFF) << "1.5 units right of the middle";
}

// An untextured subset draws with no texture, whatever the texture stage held
// before: the texture of the previous subset, or of another mesh.
TEST_F(XFileManagerTest, SubsetWithoutATextureDrawsWithNone) {
    ASSERT_TRUE(xtest::WriteFile("green.bmp", Bmp(0, 255, 0)));
    ASSERT_TRUE(xtest::WriteFile("green.x", TexturedSquare("green.bmp")));
    ASSERT_TRUE(xtest::WriteFile("half.x", HalfTexturedSquare("green.bmp")));
    CResourceID green, half, two;
    ASSERT_TRUE(m_Meshes.Create(&green, "green.x"));
    ASSERT_TRUE(m_Meshes.Create(&half, "half.x"));
    ASSERT_TRUE(m_Meshes.Create(&two, "two.x"));
    struct Case {
        const char* name;
        std::vector<int> ids;  // drawn in order, the last over the others
    } cases[] = {
        {"after the textured subset of its mesh", {half.Get()}},
        {"after a textured mesh", {green.Get(), two.Get()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> p = DrawFrame(c.ids);
        EXPECT_EQ(0x0000FFu, LowerRight(p)) << "the blue material, untinted";
    }
}

TEST_F(XFileManagerTest, IntersectWorksInTheMeshsOwnSpace) {
    CResourceID id;
    ASSERT_TRUE(m_Meshes.Create(&id, "two.x"));
    // Scaled by 2 and moved by 10 along z: the square is at z = 20 in the world.
    m_Meshes.SetScale(id.Get(), 2, 2, 2);
    m_Meshes.SetPosition(id.Get(), 0, 0, 10);
    bool hit = false;
    DWORD face = 99;
    float u = 0, v = 0, dist = 0;
    // Through world (1, -1): mesh (0.5, -0.5), the lower-right triangle (face 1).
    ASSERT_TRUE(m_Meshes.Intersect(id.Get(), D3DXVECTOR3(1, -1, 0), D3DXVECTOR3(0, 0, 1), &hit, &face, &u, &v, &dist));
    EXPECT_TRUE(hit);
    EXPECT_EQ(1u, face);
    // The distance counts lengths of the ray's direction as taken into mesh space
    // (halved there): 10 mesh units from z = -5 to z = 5 are 20 such lengths.
    EXPECT_NEAR(20.0f, dist, 1e-4f);
    ASSERT_TRUE(m_Meshes.Intersect(id.Get(), D3DXVECTOR3(5, 5, 0), D3DXVECTOR3(0, 0, 1), &hit, &face, &u, &v, &dist));
    EXPECT_FALSE(hit);
}

TEST_F(XFileManagerTest, SetTextureGivesEverySubsetItsOwnTextureAndLogsFailures) {
    ASSERT_TRUE(xtest::WriteFile("skin.bmp", Bmp(0, 255, 255)));
    CResourceID id;
    ASSERT_TRUE(m_Meshes.Create(&id, "two.x"));
    ASSERT_TRUE(m_Meshes.SetDiffuse(id.Get(), 0xFFFFFFFF));
    ASSERT_TRUE(m_Meshes.SetAmbient(id.Get(), 0xFFFFFFFF));
    ASSERT_TRUE(m_Meshes.SetTexture(id.Get(), "skin.bmp"));
    CMeshData* data = m_Meshes.Get(id.Get())->m_pMeshData;
    ASSERT_NE(nullptr, data->m_ppTextures[0]);
    ASSERT_NE(nullptr, data->m_ppTextures[1]);
    EXPECT_NE(data->m_ppTextures[0], data->m_ppTextures[1]);
    std::vector<uint32_t> p = DrawFrame({id.Get()});
    EXPECT_EQ(0x00FFFFu, LowerRight(p));
    EXPECT_EQ("", ReadLog());

    EXPECT_TRUE(m_Meshes.SetTexture(id.Get(), "nope.bmp"));
    EXPECT_EQ(nullptr, data->m_ppTextures[0]);
    EXPECT_EQ(nullptr, data->m_ppTextures[1]);
    std::string log = LogEntries();
    const std::string line = "CXFileManager::SetTexture() : D3DXCreateTextureFromFile()\n\t\tnope.bmp\n\t\t";
    EXPECT_EQ(0u, log.find(line)) << log;
    EXPECT_NE(std::string::npos, log.find(line, 1)) << "one entry per subset: " << log;
    EXPECT_TRUE(testing_api::CapturedBoxes().empty());
}

TEST_F(XFileManagerTest, IdentifiersThatNameNothingChangeNothing) {
    CResourceID id;
    ASSERT_TRUE(m_Meshes.Create(&id, "square.x"));
    const int bad[] = {-1, 1, 100};
    D3DXVECTOR3 v(7, 7, 7);
    for (int b : bad) {
        SCOPED_TRACE(b);
        EXPECT_EQ(nullptr, m_Meshes.Get(b));
        EXPECT_FALSE(m_Meshes.Draw(b));
        EXPECT_FALSE(m_Meshes.SetRotation(b, 1, 1, 1));
        EXPECT_FALSE(m_Meshes.SetPosition(b, 1, 1, 1));
        EXPECT_FALSE(m_Meshes.SetScale(b, 1, 1, 1));
        EXPECT_FALSE(m_Meshes.GetRotation(b, &v));
        EXPECT_FALSE(m_Meshes.GetPosition(b, &v));
        EXPECT_FALSE(m_Meshes.GetScale(b, &v));
        EXPECT_FALSE(m_Meshes.SetDiffuse(b, 0));
        EXPECT_FALSE(m_Meshes.SetAmbient(b, 0));
        EXPECT_FALSE(m_Meshes.SetTexture(b, "x.bmp"));
        bool hit = true;
        DWORD face = 5;
        float f = 0;
        EXPECT_FALSE(m_Meshes.Intersect(b, v, v, &hit, &face, &f, &f, &f));
        EXPECT_EQ(nullptr, m_Meshes.GetFileName(b));
        CResourceID holder;
        holder.Set(b);
        EXPECT_FALSE(m_Meshes.Release(&holder));
        EXPECT_EQ(b, holder.Get());
    }
    EXPECT_FLOAT_EQ(7.0f, v.x);
    // A new record: no rotation, no offset, scale 1.
    ASSERT_TRUE(m_Meshes.GetScale(id.Get(), &v));
    EXPECT_FLOAT_EQ(1.0f, v.y);
    ASSERT_TRUE(m_Meshes.GetRotation(id.Get(), &v));
    EXPECT_FLOAT_EQ(0.0f, v.y);
    EXPECT_EQ("", ReadLog());
}

}  // namespace
