// Every X file of the public corpus, loaded through the mesh manager as
// "<folder>/<file>" from a working folder where <folder> links to the corpus
// folder (so that its textures are found beside it and the log stays here):
// it loads into a consistent mesh that draws, or it fails with the manager's
// log line and box.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <d3dx9.h>

#include "device_fixture.h"
#include "testing/msgbox.h"

namespace fs = std::filesystem;

namespace {

// Every test here checks that this folder exists and skips when it does not, so a build without
// the corpus still passes.
fs::path CorpusDir() { return fs::path(HK_CORPUS_DIR) / "x"; }

// Reads the whole file as bytes. When the file is missing, nothing is inserted and the result is
// empty. The loops below rely on this: an absent ErrorLog.txt reads as "".
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Files that start like an X file, or carry its extension (the empty file).
std::vector<fs::path> CorpusMeshes() {
    // Only the two named subfolders are scanned, and not recursively.
    std::vector<fs::path> files;
    for (const char* folder : {"assimp", "dxsdk"}) {
        for (const auto& entry : fs::directory_iterator(CorpusDir() / folder)) {
            if (!entry.is_regular_file()) continue;
            std::string ext = entry.path().extension().string();
            // substr(0, 4) on a shorter file returns all of it. An empty file gives "" and is kept
            // only by its extension. Files without an extension, such as TestFormatDetection, are
            // kept by their "xof " header.
            std::string head = ReadText(entry.path()).substr(0, 4);
            // The extension comparison is case-sensitive, so both ".x" and ".X" are listed.
            if (head == "xof " || ext == ".x" || ext == ".X") files.push_back(entry.path());
        }
    }
    // Sorting fixes the order of the printed report and of the manager's ids across runs. All of
    // assimp comes before dxsdk.
    std::sort(files.begin(), files.end());
    return files;
}

// What each file must do: load, or be refused. Files not named here may do either.
const std::set<std::string> kMustLoad = {
    "test_cube_text.x", "test_cube_binary.x", "test_cube_compressed.x", "test.x", "TestFormatDetection",
    "kwxport_test_cubewithvcolors.x", "fromtruespace_bin32.x", "anim_test.x", "BCN_Epileptic.X", "Testwuson.X",
    "Cube.x", "cell.x", "lobby_skybox.x", "skybox2.x", "tiger.x", "room.x", "heli.x", "arrow.x", "sphere0.x",
    "ball.x", "teapot.x", "Dwarf.x", "tiny.x"};
// Any file named in neither set may either load or be refused. The checks after the load then
// follow whichever happened.
const std::set<std::string> kMustFail = {"empty.x", "OV_GetNextToken"};

// Message boxes are captured rather than shown, so a refused file can be checked for exactly one
// box without stopping the run.
class CorpusTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        testing_api::CaptureMessageBoxes();
        testing_api::ClearCapturedBoxes();
    }
    void TearDown() override { testing_api::StopCapturingMessageBoxes(); }
};

// The mesh is consistent: indices inside the vertices, subsets covering the faces.
void CheckMesh(const std::string& name, CXFileData* data) {
    // A null mesh ends this helper only. The caller goes on to draw.
    ID3DXMesh* mesh = data->m_pMeshData->m_pMesh;
    ASSERT_NE(nullptr, mesh);
    EXPECT_GT(mesh->GetNumFaces(), 0u) << name;
    EXPECT_GT(data->m_pMeshData->m_dwNumMaterials, 0u) << name;
    void* indices = nullptr;
    // The index width comes from D3DXMESH_32BIT: DWORD when it is set, otherwise WORD. Reading
    // with the wrong width would misplace every index after the first.
    ASSERT_EQ(D3D_OK, mesh->LockIndexBuffer(D3DLOCK_READONLY, &indices));
    bool wide = mesh->GetOptions() & D3DXMESH_32BIT;
    DWORD outside = 0;
    for (DWORD i = 0; i < mesh->GetNumFaces() * 3; ++i) {
        DWORD index = wide ? static_cast<DWORD*>(indices)[i] : static_cast<WORD*>(indices)[i];
        // Out-of-range indices are counted rather than asserted one by one, so a bad mesh yields a
        // single failure with its name.
        if (index >= mesh->GetNumVertices()) ++outside;
    }
    mesh->UnlockIndexBuffer();
    EXPECT_EQ(0u, outside) << name;
    DWORD entries = 0;
    // The first call, with a null table, only returns the number of entries. The second fills a
    // table of that size.
    ASSERT_EQ(D3D_OK, mesh->GetAttributeTable(nullptr, &entries));
    std::vector<D3DXATTRIBUTERANGE> table(entries);
    mesh->GetAttributeTable(table.data(), &entries);
    DWORD faces = 0;
    // The ranges must be contiguous from face 0, and each must name an existing material. For two
    // ranges {start 0, count 6} and {start 6, count 6}, faces goes 0, 6, 12 and must end equal to
    // GetNumFaces().
    for (const D3DXATTRIBUTERANGE& range : table) {
        EXPECT_EQ(faces, range.FaceStart) << name;
        EXPECT_LT(range.AttribId, data->m_pMeshData->m_dwNumMaterials) << name;
        faces += range.FaceCount;
    }
    EXPECT_EQ(mesh->GetNumFaces(), faces) << name;
}

TEST_F(CorpusTest, EveryFileLoadsAndDrawsOrFailsWithLogAndBox) {
    if (!fs::is_directory(CorpusDir())) GTEST_SKIP() << "X-file corpus not found at " << CorpusDir();
    std::vector<fs::path> files = CorpusMeshes();
    // Requiring at least 20 files keeps a wrong or empty folder from passing with an empty loop.
    ASSERT_GE(files.size(), 20u);
    // One manager serves every file. Each loaded file is released at the end of its iteration, so
    // ids do not pile up.
    CXFileManager manager;
    int loaded = 0, refused = 0;
    for (const fs::path& file : files) {
        const std::string folder = file.parent_path().filename().string();
        std::error_code ignored;
        // The link is created in the working folder the first time a folder is met. An error is
        // ignored here because the next line checks the result.
        if (!fs::exists(folder)) fs::create_directory_symlink(file.parent_path(), folder, ignored);
        ASSERT_TRUE(fs::is_directory(folder)) << "no link to " << file.parent_path();
        const std::string base = file.filename().string();
        // The relative name makes the manager look for textures through the link, beside the file,
        // while ErrorLog.txt is written in the working folder.
        const std::string name = folder + "/" + base;
        SCOPED_TRACE(name);
        // The log is removed before each load, so what is read back belongs to this file alone.
        std::remove("ErrorLog.txt");
        testing_api::ClearCapturedBoxes();
        CResourceID id;
        bool ok = manager.Create(&id, name.c_str());
        std::string log = ReadText("ErrorLog.txt");
        std::remove("ErrorLog.txt");
        if (kMustLoad.count(base)) {
            EXPECT_TRUE(ok);
        }
        if (kMustFail.count(base)) {
            EXPECT_FALSE(ok);
        }
        if (!ok) {
            ++refused;
            // A refused load leaves the id at -1, which is why refused files skip Release.
            EXPECT_EQ(-1, id.Get());
            // The refusal line holds the failing call, then the name after two tabs, then the
            // reason after two more tabs.
            EXPECT_NE(std::string::npos, log.find("CXFileManager::Create() : D3DXLoadMeshFromX()\n\t\t" + name + "\n\t\t"))
                << log;
            ASSERT_EQ(1u, testing_api::CapturedBoxes().size());
            EXPECT_EQ("エラー", testing_api::CapturedBoxes()[0].captionCp932);
            EXPECT_EQ(name + " の読み込みに失敗しました", testing_api::CapturedBoxes()[0].textCp932);
            // The reason printed is whatever follows the last pair of tabs in the log.
            std::printf("  refused %-36s %s", name.c_str(), log.substr(log.rfind("\t\t") + 2).c_str());
            continue;
        }
        ++loaded;
        // A successful load must not show a box, even if it logged texture failures.
        EXPECT_TRUE(testing_api::CapturedBoxes().empty());
        CXFileData* data = manager.Get(id.Get());
        ASSERT_NE(nullptr, data);
        CheckMesh(name, data);
        ID3DXMesh* mesh = data->m_pMeshData->m_pMesh;
        int textures = 0;
        // Counts materials whose texture slot is filled. A texture that failed to load leaves its
        // slot null.
        for (DWORD i = 0; i < data->m_pMeshData->m_dwNumMaterials; ++i) textures += data->m_pMeshData->m_ppTextures[i] != nullptr;
        std::printf("  loaded  %-36s %6lu faces %6lu vertices fvf %03lx %2lu materials %lu textures%s\n", name.c_str(),
                    static_cast<unsigned long>(mesh->GetNumFaces()), static_cast<unsigned long>(mesh->GetNumVertices()),
                    static_cast<unsigned long>(mesh->GetFVF()),
                    static_cast<unsigned long>(data->m_pMeshData->m_dwNumMaterials),
                    static_cast<unsigned long>(textures), log.empty() ? "" : " (texture failures logged)");
        // Texture failures are logged, never boxed; everything else stays silent.
        if (!log.empty()) {
            // A non-empty log after a successful load is allowed only if it holds the texture
            // failure line.
            EXPECT_NE(std::string::npos, log.find("CXFileManager::Create() : D3DXCreateTextureFromFile()")) << log;
        }

        // Draw is called inside a scene. Because the log was removed after the load, any text
        // found next comes from drawing alone.
        ASSERT_EQ(D3D_OK, Device()->BeginScene());
        EXPECT_TRUE(manager.Draw(id.Get()));
        Device()->EndScene();
        EXPECT_EQ("", ReadText("ErrorLog.txt")) << "drawing logged a failure";
        // Releasing each mesh before the next keeps the manager holding at most one mesh at a
        // time.
        manager.Release(&id);
    }
    std::printf("corpus: %d X files loaded, %d refused\n", loaded, refused);
}

}  // namespace

namespace {

// Copies the locked vertex buffer as count times stride bytes. If the lock fails, it returns
// empty.
std::vector<uint8_t> VertexBytes(ID3DXMesh* mesh) {
    void* data = nullptr;
    std::vector<uint8_t> out;
    if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data))) return out;
    out.assign(static_cast<uint8_t*>(data),
               static_cast<uint8_t*>(data) + mesh->GetNumVertices() * mesh->GetNumBytesPerVertex());
    mesh->UnlockVertexBuffer();
    return out;
}

std::vector<uint8_t> IndexBytes(ID3DXMesh* mesh) {
    void* data = nullptr;
    std::vector<uint8_t> out;
    if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &data))) return out;
    // Size is three indices per face at 4 or 2 bytes each. For 12 faces with 16-bit indices that
    // is 72 bytes.
    size_t size = mesh->GetNumFaces() * 3 * ((mesh->GetOptions() & D3DXMESH_32BIT) ? 4 : 2);
    out.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    mesh->UnlockIndexBuffer();
    return out;
}

// Loads through D3DX directly rather than the manager, and compares raw bytes. Any difference in
// vertex order, layout or value between the encodings fails.
TEST_F(CorpusTest, TheCubeInThreeEncodingsGivesOneMesh) {
    if (!fs::is_directory(CorpusDir())) GTEST_SKIP() << "X-file corpus not found at " << CorpusDir();
    const char* names[] = {"test_cube_text.x", "test_cube_binary.x", "test_cube_compressed.x"};
    std::vector<uint8_t> vertices[3], indices[3];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        std::string path = (CorpusDir() / "assimp" / names[i]).string();
        ID3DXMesh* mesh = nullptr;
        ID3DXBuffer* materials = nullptr;
        DWORD count = 0;
        ASSERT_EQ(D3D_OK, D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_MANAGED, Device(), nullptr, &materials, nullptr,
                                             &count, &mesh));
        EXPECT_EQ(1u, count);
        vertices[i] = VertexBytes(mesh);
        indices[i] = IndexBytes(mesh);
        mesh->Release();
        materials->Release();
    }
    // Without this check, three failed locks would give three empty vectors that compare equal.
    EXPECT_FALSE(vertices[0].empty());
    EXPECT_EQ(vertices[0], vertices[1]);
    EXPECT_EQ(vertices[0], vertices[2]);
    EXPECT_EQ(indices[0], indices[1]);
    EXPECT_EQ(indices[0], indices[2]);
}

TEST_F(CorpusTest, TexturesNamedByTheSdkMeshesAreFoundBesideThem) {
    if (!fs::is_directory(CorpusDir())) GTEST_SKIP() << "X-file corpus not found at " << CorpusDir();
    std::error_code ignored;
    // Creates the same link the corpus test makes, whichever test runs first.
    if (!fs::exists("dxsdk")) fs::create_directory_symlink(CorpusDir() / "dxsdk", "dxsdk", ignored);
    struct Expected {
        const char* file;
        DWORD materials;
        DWORD textures;
    };
    // heli.x has materials but no textures, so a filled slot there would be a texture wrongly
    // found.
    const Expected cases[] = {{"dxsdk/tiger.x", 1, 1}, {"dxsdk/cell.x", 3, 3}, {"dxsdk/heli.x", 9, 0}};
    CXFileManager manager;
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.file);
        CResourceID id;
        ASSERT_TRUE(manager.Create(&id, c.file));
        CMeshData* data = manager.Get(id.Get())->m_pMeshData;
        EXPECT_EQ(c.materials, data->m_dwNumMaterials);
        DWORD textures = 0;
        for (DWORD i = 0; i < data->m_dwNumMaterials; ++i) textures += data->m_ppTextures[i] != nullptr;
        EXPECT_EQ(c.textures, textures);
    }
}

}  // namespace
