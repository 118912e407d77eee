// Every X file of the public corpus, loaded through the mesh manager from its
// own folder (so that its textures are found beside it): it loads into a
// consistent mesh that draws, or it fails with the manager's log line and box.
#include <unistd.h>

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

fs::path CorpusDir() { return fs::path(HK_CORPUS_DIR) / "x"; }

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Files that start like an X file, or carry its extension (the empty file).
std::vector<fs::path> CorpusMeshes() {
    std::vector<fs::path> files;
    for (const char* folder : {"assimp", "dxsdk"}) {
        for (const auto& entry : fs::directory_iterator(CorpusDir() / folder)) {
            if (!entry.is_regular_file()) continue;
            std::string ext = entry.path().extension().string();
            std::string head = ReadText(entry.path()).substr(0, 4);
            if (head == "xof " || ext == ".x" || ext == ".X") files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// What each file must do: load, or be refused. Files not named here may do either.
const std::set<std::string> kMustLoad = {
    "test_cube_text.x", "test_cube_binary.x", "test_cube_compressed.x", "test.x", "TestFormatDetection",
    "kwxport_test_cubewithvcolors.x", "fromtruespace_bin32.x", "anim_test.x", "BCN_Epileptic.X", "Testwuson.X",
    "Cube.x", "cell.x", "lobby_skybox.x", "skybox2.x", "tiger.x", "room.x", "heli.x", "arrow.x", "sphere0.x",
    "ball.x", "teapot.x", "Dwarf.x", "tiny.x"};
const std::set<std::string> kMustFail = {"empty.x", "OV_GetNextToken"};

class CorpusTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        testing_api::CaptureMessageBoxes();
        testing_api::ClearCapturedBoxes();
        char cwd[4096];
        ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
        m_Home = cwd;
    }
    void TearDown() override {
        chdir(m_Home.c_str());
        testing_api::StopCapturingMessageBoxes();
    }
    std::string m_Home;
};

// The mesh is consistent: indices inside the vertices, subsets covering the faces.
void CheckMesh(const std::string& name, CXFileData* data) {
    ID3DXMesh* mesh = data->m_pMeshData->m_pMesh;
    ASSERT_NE(nullptr, mesh);
    EXPECT_GT(mesh->GetNumFaces(), 0u) << name;
    EXPECT_GT(data->m_pMeshData->m_dwNumMaterials, 0u) << name;
    void* indices = nullptr;
    ASSERT_EQ(D3D_OK, mesh->LockIndexBuffer(D3DLOCK_READONLY, &indices));
    bool wide = mesh->GetOptions() & D3DXMESH_32BIT;
    DWORD outside = 0;
    for (DWORD i = 0; i < mesh->GetNumFaces() * 3; ++i) {
        DWORD index = wide ? static_cast<DWORD*>(indices)[i] : static_cast<WORD*>(indices)[i];
        if (index >= mesh->GetNumVertices()) ++outside;
    }
    mesh->UnlockIndexBuffer();
    EXPECT_EQ(0u, outside) << name;
    DWORD entries = 0;
    ASSERT_EQ(D3D_OK, mesh->GetAttributeTable(nullptr, &entries));
    std::vector<D3DXATTRIBUTERANGE> table(entries);
    mesh->GetAttributeTable(table.data(), &entries);
    DWORD faces = 0;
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
    ASSERT_GE(files.size(), 20u);
    CXFileManager manager;
    int loaded = 0, refused = 0;
    for (const fs::path& file : files) {
        std::string name = file.filename().string();
        SCOPED_TRACE(name);
        ASSERT_EQ(0, chdir(file.parent_path().c_str()));
        std::remove("ErrorLog.txt");
        testing_api::ClearCapturedBoxes();
        CResourceID id;
        bool ok = manager.Create(&id, name.c_str());
        std::string log = ReadText("ErrorLog.txt");
        std::remove("ErrorLog.txt");
        if (kMustLoad.count(name)) {
            EXPECT_TRUE(ok);
        }
        if (kMustFail.count(name)) {
            EXPECT_FALSE(ok);
        }
        if (!ok) {
            ++refused;
            EXPECT_EQ(-1, id.Get());
            EXPECT_NE(std::string::npos, log.find("CXFileManager::Create() : D3DXLoadMeshFromX()\n\t\t" + name + "\n\t\t"))
                << log;
            ASSERT_EQ(1u, testing_api::CapturedBoxes().size());
            EXPECT_EQ("エラー", testing_api::CapturedBoxes()[0].captionCp932);
            EXPECT_EQ(name + " の読み込みに失敗しました", testing_api::CapturedBoxes()[0].textCp932);
            std::printf("  refused %-36s %s", name.c_str(), log.substr(log.rfind("\t\t") + 2).c_str());
            continue;
        }
        ++loaded;
        EXPECT_TRUE(testing_api::CapturedBoxes().empty());
        CXFileData* data = manager.Get(id.Get());
        ASSERT_NE(nullptr, data);
        CheckMesh(name, data);
        ID3DXMesh* mesh = data->m_pMeshData->m_pMesh;
        int textures = 0;
        for (DWORD i = 0; i < data->m_pMeshData->m_dwNumMaterials; ++i) textures += data->m_pMeshData->m_ppTextures[i] != nullptr;
        std::printf("  loaded  %-36s %6lu faces %6lu vertices fvf %03lx %2lu materials %lu textures%s\n", name.c_str(),
                    static_cast<unsigned long>(mesh->GetNumFaces()), static_cast<unsigned long>(mesh->GetNumVertices()),
                    static_cast<unsigned long>(mesh->GetFVF()),
                    static_cast<unsigned long>(data->m_pMeshData->m_dwNumMaterials),
                    static_cast<unsigned long>(textures), log.empty() ? "" : " (texture failures logged)");
        // Texture failures are logged, never boxed; everything else stays silent.
        if (!log.empty()) {
            EXPECT_NE(std::string::npos, log.find("CXFileManager::Create() : D3DXCreateTextureFromFile()")) << log;
        }

        ASSERT_EQ(D3D_OK, Device()->BeginScene());
        EXPECT_TRUE(manager.Draw(id.Get()));
        Device()->EndScene();
        EXPECT_EQ("", ReadText("ErrorLog.txt")) << "drawing logged a failure";
        manager.Release(&id);
    }
    std::printf("corpus: %d X files loaded, %d refused\n", loaded, refused);
}

}  // namespace
