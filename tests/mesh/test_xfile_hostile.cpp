// Hostile files against the X-file and picture loaders, measured with a
// counting allocator: many short lists load in linear work, floods stay within
// the load's budget, claims past it are refused before anything is allocated,
// names that do not fit are refused (never shortened), and only regular files
// are read.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <d3dx9.h>

#include "counting_allocator.h"
#include "device_fixture.h"
#include "hostile_xfiles.h"
#include "xfile_budget.h"
#include "xfile_writer.h"

namespace {

using xtest::Loaded;

constexpr size_t kBudget = xfile::Budget::kLoadBytes;
constexpr size_t kMB = 1u << 20;

class XFileHostileTest : public DeviceTest {
protected:
    // Loads from memory and returns what the load allocated.
    counting::Figures Measure(const std::string& file, Loaded* out) {
        counting::Mark();
        xtest::Load(Device(), file, out);
        return counting::Since();
    }
};

TEST_F(XFileHostileTest, ManyShortListsLoadInLinearWork) {
    // Each face its own number list: doubling the faces at most doubles what
    // is allocated (growth by the list's size alone made it grow with the square).
    Loaded small, large;
    const std::string smallFile = xhostile::ManyLists(20000), largeFile = xhostile::ManyLists(40000);
    EXPECT_LT(smallFile.size(), 4096u);
    counting::Figures a = Measure(smallFile, &small), b = Measure(largeFile, &large);
    ASSERT_EQ(D3D_OK, small.hr);
    ASSERT_EQ(D3D_OK, large.hr);
    EXPECT_EQ(20000u, small.mesh->GetNumFaces());
    EXPECT_EQ(40000u, large.mesh->GetNumFaces());
    EXPECT_LT(b.totalBytes, a.totalBytes * 5 / 2) << a.totalBytes << " then " << b.totalBytes;
    // And in absolute terms: well under a kilobyte allocated per face.
    EXPECT_LT(b.totalBytes, 40000u * 1024) << b.totalBytes;
}

struct Flood {
    const char* what;
    std::string file;
    HRESULT expected;
    DWORD faces;  // when it loads
};

TEST_F(XFileHostileTest, FloodsAreRefusedOrLoadedWithinTheBudget) {
    const Flood floods[] = {
        // 16 MB of references once made 2.4 GB of objects.
        {"references", xhostile::ReferenceFlood(4u << 20), E_OUTOFMEMORY, 0},
        // Ten million faces without corners: flat tables, no block per face, no copy of the table.
        {"empty faces", xhostile::EmptyFaceFlood(10000000), D3D_OK, 1},
        // 60 MB of text inflated from blocks each within its stated size: 30 million numbers.
        {"inflation", xhostile::InflationFlood(60 * kMB), E_OUTOFMEMORY, 0},
    };
    for (const Flood& f : floods) {
        SCOPED_TRACE(f.what);
        EXPECT_LT(f.file.size(), 256u * 1024);  // a small file on disk
        Loaded m;
        counting::Figures used = Measure(f.file, &m);
        EXPECT_EQ(f.expected, m.hr);
        if (m.mesh) {
            EXPECT_EQ(f.faces, m.mesh->GetNumFaces());
        }
        // The budget, and a little for what is not the file's (the zlib state, the mesh object).
        EXPECT_LE(used.peakBytes, kBudget + 4 * kMB) << used.peakBytes / kMB << " MB";
    }
}

struct Claim {
    const char* what;
    std::string file;
    HRESULT expected;
};

TEST_F(XFileHostileTest, ClaimsPastTheFileOrTheBudgetAreRefusedBeforeAllocating) {
    std::string packedClaim = xtest::Compress(std::string(64, '\0'), 32);
    // The declared inflated size: 1 GB, far past the largest body and the budget.
    packedClaim[16] = 0;
    packedClaim[17] = 0;
    packedClaim[18] = 0;
    packedClaim[19] = 0x40;
    const Claim claims[] = {
        {"sixteen million faces, one written", xhostile::FaceCountClaim(1u << 24), D3DXFERR_BADARRAYSIZE},
        {"a number list of a quarter billion", xtest::BinaryWriter().Name("Mesh").Open().File() +
                                                   std::string("\x06\x00\xff\xff\xff\x0f", 6),
         D3DXFERR_PARSEERROR},
        {"an inflated size of a gigabyte", packedClaim, D3DXFERR_BADFILE},
        {"a vertex count of sixteen million, three written",
         "xof 0303txt 0032 Mesh { 16777216; 0;0;0;; 1; 3;0,0,0;; }", D3DXFERR_BADARRAYSIZE},
    };
    for (const Claim& c : claims) {
        SCOPED_TRACE(c.what);
        Loaded m;
        counting::Figures used = Measure(c.file, &m);
        EXPECT_EQ(c.expected, m.hr);
        EXPECT_LT(used.peakBytes, 64u * 1024) << used.peakBytes;
    }
}

TEST(XFileBudget, GrowsGeometricallyAndRefusesPastItsLimit) {
    xfile::Budget budget(1000);
    std::vector<uint32_t> v;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(budget.Room(&v));
        v.push_back(i);
    }
    EXPECT_EQ(128u, v.capacity());  // doubled, not grown one list at a time
    EXPECT_EQ(512u, budget.Used());
    // The next doubling (1024 bytes while 512 are held) does not fit: exactly what is wanted still does not.
    EXPECT_FALSE(budget.Reserve(&v, 300));
    EXPECT_EQ(128u, v.capacity());
    EXPECT_EQ(512u, budget.Used());
    EXPECT_FALSE(budget.Charge(489));
    EXPECT_TRUE(budget.Charge(488));
    budget.Release(1000);
    EXPECT_EQ(0u, budget.Used());
    EXPECT_EQ(1000u, budget.Peak());
}

// ---- Names and special files ----------------------------------------------------------

// A 2x2 24-bit BMP.
std::string SmallBmp() {
    std::string b = "BM";
    auto put32 = [&b](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto put16 = [&b](uint16_t v) {
        b.push_back(static_cast<char>(v));
        b.push_back(static_cast<char>(v >> 8));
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
    for (int row = 0; row < 2; ++row) b += std::string("\x00\x00\xff\x00\xff\x00\x00\x00", 8);
    return b;
}

const char kCube[] =
    "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n";

// "./././…/name" exactly `length` bytes long.
std::string Padded(const std::string& name, size_t length) {
    std::string path;
    while (path.size() + 2 + name.size() <= length) path += "./";
    if (path.size() + name.size() < length) path.insert(1, "/");  // ".//": one byte more
    path += name;
    return path;
}

HRESULT LoadMesh(IDirect3DDevice9* device, const std::string& name) {
    Loaded m;
    m.hr = D3DXLoadMeshFromXA(name.c_str(), D3DXMESH_MANAGED, device, nullptr, &m.materials, nullptr,
                              &m.numMaterials, &m.mesh);
    return m.hr;
}

HRESULT LoadTexture(IDirect3DDevice9* device, const std::string& name) {
    IDirect3DTexture9* texture = nullptr;
    HRESULT hr = D3DXCreateTextureFromFileA(device, name.c_str(), &texture);
    if (texture) texture->Release();
    return hr;
}

class LoaderNames : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(xtest::WriteFile("cube.x", kCube));
        ASSERT_TRUE(xtest::WriteFile("pic.bmp", SmallBmp()));
    }
};

TEST_F(LoaderNames, ANameThatDoesNotFitIsRefusedNeverShortened) {
    // Each long name begins with the whole name of an existing file, cut where
    // a fixed buffer would have cut it; the names themselves name nothing.
    for (size_t cut : {1023u, 4095u}) {
        SCOPED_TRACE(cut);
        const std::string mesh = Padded("cube.x", cut), picture = Padded("pic.bmp", cut);
        ASSERT_EQ(cut, mesh.size());
        // Long names that fit are found as they are.
        EXPECT_EQ(D3D_OK, LoadMesh(Device(), mesh));
        EXPECT_EQ(D3D_OK, LoadTexture(Device(), picture));
        EXPECT_EQ(D3DXFERR_FILENOTFOUND, LoadMesh(Device(), mesh + "junk"));
        EXPECT_EQ(D3DXERR_INVALIDDATA, LoadTexture(Device(), picture + "junk"));
    }
    // A name far past any path.
    EXPECT_EQ(D3DXFERR_FILENOTFOUND, LoadMesh(Device(), Padded("cube.x", 9000)));
    EXPECT_EQ(D3DXERR_INVALIDDATA, LoadTexture(Device(), Padded("pic.bmp", 9000)));
}

// Runs a load that must not wait on the file; a load still waiting after ten
// seconds fails the test and is let go by opening the FIFO's other end.
struct PendingLoad {
    std::function<HRESULT()> load;
    HRESULT hr = E_FAIL;
    static void* Run(void* self) {
        auto* pending = static_cast<PendingLoad*>(self);
        pending->hr = pending->load();
        return nullptr;
    }
};

HRESULT WithoutWaiting(const char* fifo, std::function<HRESULT()> load) {
    PendingLoad pending{std::move(load)};
    pthread_t thread;
    if (pthread_create(&thread, nullptr, &PendingLoad::Run, &pending) != 0) return pending.load();
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += 10;
    if (pthread_timedjoin_np(thread, nullptr, &deadline) != 0) {
        ADD_FAILURE() << "the load waits on " << fifo;
        int fd = open(fifo, O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
        pthread_join(thread, nullptr);
    }
    return pending.hr;
}

TEST_F(LoaderNames, OnlyRegularFilesAreRead) {
    unlink("pipe.x");
    unlink("pipe.bmp");
    ASSERT_EQ(0, mkfifo("pipe.x", 0600));
    ASSERT_EQ(0, mkfifo("pipe.bmp", 0600));
    mkdir("folder.x", 0755);
    IDirect3DDevice9* device = Device();
    EXPECT_EQ(D3DXFERR_FILENOTFOUND, WithoutWaiting("pipe.x", [device] { return LoadMesh(device, "pipe.x"); }));
    EXPECT_EQ(D3DXERR_INVALIDDATA, WithoutWaiting("pipe.bmp", [device] { return LoadTexture(device, "pipe.bmp"); }));
    // Found through the case-blind lookup too.
    EXPECT_EQ(D3DXFERR_FILENOTFOUND, WithoutWaiting("pipe.x", [device] { return LoadMesh(device, "PIPE.X"); }));
    // A device that never ends, and a folder.
    EXPECT_EQ(D3DXFERR_FILENOTFOUND, LoadMesh(device, "/dev/zero"));
    EXPECT_EQ(D3DXERR_INVALIDDATA, LoadTexture(device, "/dev/zero"));
    EXPECT_EQ(D3DXFERR_FILENOTFOUND, LoadMesh(device, "folder.x"));
    unlink("pipe.x");
    unlink("pipe.bmp");
}

}  // namespace
