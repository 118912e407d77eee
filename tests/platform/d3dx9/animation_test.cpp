// Frame hierarchies, skin info and the animation controller on the hand-written
// two-bone file (anim_fixture.h), whose matrices and skinned positions are
// worked out by hand below, and hostile hierarchies.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <d3dx9.h>

#include "anim_fixture.h"
#include "d3dx_device.h"

namespace {

// One tolerance serves positions and matrix entries alike; the expected values use seven-digit
// constants such as 0.70710678, so exact comparison would fail on rounding alone.
constexpr float kTolerance = 1e-4f;

// Each axis is compared on its own, so a failure names the one axis that is off, and the label
// tells which vertex or bone it was.
void ExpectVector(const D3DXVECTOR3& want, const D3DXVECTOR3& got, const char* what) {
    EXPECT_NEAR(want.x, got.x, kTolerance) << what;
    EXPECT_NEAR(want.y, got.y, kTolerance) << what;
    EXPECT_NEAR(want.z, got.z, kTolerance) << what;
}

// Each test fills m_Root and m_Controller through Load. TearDown frees whatever is still set and
// checks the allocator's made and freed counts, so every test gets the leak check without asking
// for it.
class AnimationTest : public D3DXDeviceTest {
protected:
    // The string's size is passed rather than relying on a terminator, so an edited text is read
    // exactly as far as it goes.
    HRESULT Load(const std::string& text) {
        return D3DXLoadMeshHierarchyFromXInMemory(text.data(), static_cast<DWORD>(text.size()), D3DXMESH_MANAGED,
                                                  m_Device, &m_Alloc, nullptr, &m_Root, &m_Controller);
    }
    // The controller and frames are freed before the base TearDown, which expects the device's
    // last reference to go; the hierarchy's meshes must give their device references back first.
    void TearDown() override {
        if (m_Controller) m_Controller->Release();
        if (m_Root) {
            EXPECT_EQ(D3D_OK, D3DXFrameDestroy(m_Root, &m_Alloc));
        }
        // The counts are compared even after a failed load, so frames or containers that were made
        // but never freed fail here.
        EXPECT_EQ(m_Alloc.framesMade, m_Alloc.framesFreed);
        EXPECT_EQ(m_Alloc.containersMade, m_Alloc.containersFreed);
        D3DXDeviceTest::TearDown();
    }
    // The skin hangs off the Root frame's mesh container, so this needs a loaded hierarchy with a
    // frame named Root.
    D3DXMESHCONTAINER* Skin() { return D3DXFrameFind(m_Root, "Root")->pMeshContainer; }
    // The combined matrix of a frame.
    D3DXMATRIX Combined(const char* name) {
        // Pairs each frame that CombineFrames reaches with its matrix, starting from identity at
        // the root, then searches for the name; frames with no name are skipped.
        std::vector<std::pair<D3DXFRAME*, D3DXMATRIX>> frames;
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        CombineFrames(m_Root, identity, &frames);
        for (auto& [frame, m] : frames)
            if (frame->Name && std::string(frame->Name) == name) return m;
        // An unknown name records a failure but returns identity, so the calling test keeps
        // running and reports its other mismatches.
        ADD_FAILURE() << "no frame " << name;
        return identity;
    }
    // The skin's four vertices placed by the current frames, through UpdateSkinnedMesh.
    std::vector<D3DXVECTOR3> Skinned() {
        D3DXMESHCONTAINER* c = Skin();
        ID3DXSkinInfo* skin = c->pSkinInfo;
        // The bone matrices are rebuilt on every call, so the positions follow the frames as the
        // last AdvanceTime left them.
        std::vector<D3DXMATRIX> bones = BoneMatrices(m_Root, skin);
        ID3DXMesh* mesh = c->MeshData.pMesh;
        const DWORD stride = mesh->GetNumBytesPerVertex();
        // UpdateSkinnedMesh writes whole vertices in the mesh's own stride, so the output holds
        // stride × vertex count bytes: four vertices for this skin.
        std::vector<BYTE> out(mesh->GetNumVertices() * stride);
        void* src = nullptr;
        // The source vertices are locked read-only only for the update. The second
        // UpdateSkinnedMesh argument, the inverse-transpose bone matrices, is passed null.
        mesh->LockVertexBuffer(D3DLOCK_READONLY, &src);
        EXPECT_EQ(D3D_OK, skin->UpdateSkinnedMesh(bones.data(), nullptr, src, out.data()));
        mesh->UnlockVertexBuffer();
        std::vector<D3DXVECTOR3> positions(mesh->GetNumVertices());
        // Only the first 12 bytes of each vertex are taken, which relies on the three-float
        // position leading the vertex layout.
        for (size_t v = 0; v < positions.size(); ++v) std::memcpy(&positions[v], &out[v * stride], 12);
        return positions;
    }
    // Returns a borrowed pointer that stays valid only while m_Controller lives; TearDown releases
    // the controller.
    ID3DXAnimationSet* Set(const char* name) {
        ID3DXAnimationSet* set = nullptr;
        EXPECT_EQ(D3D_OK, m_Controller->GetAnimationSetByName(name, &set));
        set->Release();  // the controller keeps it
        return set;
    }

    // Counts the frames and containers made and freed. A test sets failFramesAfter to make frame
    // creation fail partway through a load.
    RecordingAllocator m_Alloc;
    // Set only by a successful Load; the refusal tests check that it stays null.
    D3DXFRAME* m_Root = nullptr;
    ID3DXAnimationController* m_Controller = nullptr;
};

TEST_F(AnimationTest, LoadsTheHierarchyTheSkinAndTheSets) {
    ASSERT_EQ(D3D_OK, Load(kTwoBoneX));
    ASSERT_NE(nullptr, m_Root);
    EXPECT_STREQ("Root", m_Root->Name);
    D3DXFRAME* bone1 = D3DXFrameFind(m_Root, "Bone1");
    D3DXFRAME* bone2 = D3DXFrameFind(m_Root, "Bone2");
    ASSERT_NE(nullptr, bone1);
    ASSERT_NE(nullptr, bone2);
    // Bone1 is Root's first child and Bone2 is Bone1's, so Bone2's combined matrix carries Bone1's
    // motion as well.
    EXPECT_EQ(bone1, m_Root->pFrameFirstChild);
    EXPECT_EQ(bone2, bone1->pFrameFirstChild);
    EXPECT_FLOAT_EQ(2.0f, bone2->TransformationMatrix._41);
    EXPECT_EQ(nullptr, D3DXFrameFind(m_Root, "Bone3"));
    // Root, Bone1 and Bone2 each count as one named matrix, three in all.
    EXPECT_EQ(3u, D3DXFrameNumNamedMatrices(m_Root));

    D3DXMESHCONTAINER* c = Skin();
    ASSERT_NE(nullptr, c);
    EXPECT_STREQ("Skin", c->Name);
    EXPECT_EQ(D3DXMESHTYPE_MESH, c->MeshData.Type);
    EXPECT_EQ(4u, c->MeshData.pMesh->GetNumVertices());
    EXPECT_EQ(1u, c->NumMaterials);
    ID3DXSkinInfo* skin = c->pSkinInfo;
    ASSERT_NE(nullptr, skin);
    ASSERT_EQ(2u, skin->GetNumBones());
    EXPECT_STREQ("Bone1", skin->GetBoneName(0));
    EXPECT_STREQ("Bone2", skin->GetBoneName(1));
    // Bone2 sits 2 along x in the bind pose, so its offset matrix translates by −2 to bring skin
    // points into Bone2's space.
    EXPECT_FLOAT_EQ(-2.0f, skin->GetBoneOffsetMatrix(1)->_41);
    DWORD most = 0;
    // At least one vertex is weighted by both bones, which gives 2.
    EXPECT_EQ(D3D_OK, skin->GetMaxVertexInfluences(&most));
    EXPECT_EQ(2u, most);
    ASSERT_EQ(3u, skin->GetNumBoneInfluences(1));
    DWORD vertices[3];
    float weights[3];
    // Bone2 weights three vertices; the first one listed is vertex 1, at weight 0.5.
    EXPECT_EQ(D3D_OK, skin->GetBoneInfluence(1, vertices, weights));
    EXPECT_EQ(1u, vertices[0]);
    EXPECT_FLOAT_EQ(0.5f, weights[0]);

    ASSERT_NE(nullptr, m_Controller);
    EXPECT_EQ(2u, m_Controller->GetNumAnimationSets());
    ID3DXAnimationSet* walk = Set("Walk");
    // 2.0 s is 20 ticks at the file's ten ticks per second, the AnimTicksPerSecond value that one
    // refusal case replaces.
    EXPECT_DOUBLE_EQ(2.0, walk->GetPeriod());
    EXPECT_EQ(2u, walk->GetNumAnimations());
    // The file's last set comes first, and track 0 plays it.
    ID3DXAnimationSet* first = nullptr;
    ASSERT_EQ(D3D_OK, m_Controller->GetAnimationSet(0, &first));
    EXPECT_STREQ("Still", first->GetName());
    first->Release();
}

TEST_F(AnimationTest, BoneMatricesAndSkinnedPositionsAtThreeTimes) {
    ASSERT_EQ(D3D_OK, Load(kTwoBoneX));
    // Track 0 starts on Still. Switching it to Walk before any time passes makes all three cases
    // follow Walk from time 0.
    ASSERT_EQ(D3D_OK, m_Controller->SetTrackAnimationSet(0, Set("Walk")));
    const float h = 0.70710678f;
    // Vertex 2 lies 2 along Bone2's x axis. At 0.5 s the 45° turn takes it to (2h, 2h), and adding
    // Bone2's origin (2, 0.5, 0) gives (2 + 2h, 0.5 + 2h, 0). Vertex 3 sits at (2, 1) in Bone2's
    // space and turns to (h, 3h). Vertex 1 sits at Bone2's origin, so it follows only the
    // translation.
    struct Case {
        double time;
        D3DXMATRIX bone2;  // Bone2's combined matrix: rotation about z, then (2, t, 0)
        D3DXVECTOR3 v[4];
    } cases[] = {
        {0.5, D3DXMATRIX(h, h, 0, 0, -h, h, 0, 0, 0, 0, 1, 0, 2, 0.5f, 0, 1),
         {{0, 0.5f, 0}, {2, 0.5f, 0}, {2 + 2 * h, 0.5f + 2 * h, 0}, {2 + h, 0.5f + 3 * h, 0}}},
        {1.0, D3DXMATRIX(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 2, 1, 0, 1), {{0, 1, 0}, {2, 1, 0}, {2, 3, 0}, {1, 3, 0}}},
        // The turn is over by tick 10: the last key holds while Bone1 still rises.
        {1.5, D3DXMATRIX(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 2, 1.5f, 0, 1),
         {{0, 1.5f, 0}, {2, 1.5f, 0}, {2, 3.5f, 0}, {1, 3.5f, 0}}},
    };
    double now = 0.0;
    for (const Case& c : cases) {
        // AdvanceTime takes a step, not an absolute time, so each case advances by its difference
        // from the one before: 0.5 s each time.
        ASSERT_EQ(D3D_OK, m_Controller->AdvanceTime(c.time - now, nullptr));
        now = c.time;
        SCOPED_TRACE(c.time);
        D3DXMATRIX bone1 = Combined("Bone1");
        // Bone1's translation equals the elapsed time in seconds: (0, t, 0).
        ExpectVector(D3DXVECTOR3(0, static_cast<float>(c.time), 0), D3DXVECTOR3(bone1._41, bone1._42, bone1._43),
                     "Bone1 rises by one a second");
        D3DXMATRIX bone2 = Combined("Bone2");
        // The flat index walks the 4×4 matrix row by row: row i / 4, column i % 4.
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(c.bone2.m[i / 4][i % 4], bone2.m[i / 4][i % 4], kTolerance) << i;
        std::vector<D3DXVECTOR3> skinned = Skinned();
        for (int v = 0; v < 4; ++v) ExpectVector(c.v[v], skinned[v], ("vertex " + std::to_string(v)).c_str());
    }
}

TEST_F(AnimationTest, LoopsPastTheEndOfTheSet) {
    ASSERT_EQ(D3D_OK, Load(kTwoBoneX));
    ASSERT_EQ(D3D_OK, m_Controller->SetTrackAnimationSet(0, Set("Walk")));
    ASSERT_EQ(D3D_OK, m_Controller->AdvanceTime(2.5, nullptr));  // one period and a half second
    // The controller's clock does not wrap. Only the set's position is reduced by its 2 s period,
    // so 2.5 becomes 0.5.
    EXPECT_DOUBLE_EQ(2.5, m_Controller->GetTime());
    std::vector<D3DXVECTOR3> skinned = Skinned();
    const float h = 0.70710678f;
    ExpectVector(D3DXVECTOR3(0, 0.5f, 0), skinned[0], "as at 0.5 s");
    ExpectVector(D3DXVECTOR3(2 + 2 * h, 0.5f + 2 * h, 0), skinned[2], "as at 0.5 s");
    D3DXTRACK_DESC desc;
    ASSERT_EQ(D3D_OK, m_Controller->GetTrackDesc(0, &desc));
    // The track position also keeps the unwrapped 2.5.
    EXPECT_DOUBLE_EQ(2.5, desc.Position);
    ID3DXAnimationSet* walk = Set("Walk");
    EXPECT_NEAR(0.5, walk->GetPeriodicPosition(2.5), 1e-12);
    // A negative position wraps forward: −0.5 + 2 = 1.5.
    EXPECT_NEAR(1.5, walk->GetPeriodicPosition(-0.5), 1e-12);
}

TEST_F(AnimationTest, BlendsTwoSetsAtAQuarterAndThreeQuarters) {
    ASSERT_EQ(D3D_OK, Load(kTwoBoneX));
    ASSERT_EQ(D3D_OK, m_Controller->SetTrackAnimationSet(0, Set("Walk")));
    ASSERT_EQ(D3D_OK, m_Controller->SetTrackAnimationSet(1, Set("Still")));
    ASSERT_EQ(D3D_OK, m_Controller->SetTrackWeight(0, 0.25f));
    ASSERT_EQ(D3D_OK, m_Controller->SetTrackWeight(1, 0.75f));
    // Track 1 is enabled explicitly so that Still contributes its 0.75 weight.
    ASSERT_EQ(D3D_OK, m_Controller->SetTrackEnable(1, TRUE));
    ASSERT_EQ(D3D_OK, m_Controller->AdvanceTime(1.0, nullptr));
    // Bone1: 0.25 (0,1,0) + 0.75 (0,0,4); Bone2: a quarter of the 90-degree turn.
    D3DXMATRIX bone1 = Combined("Bone1");
    ExpectVector(D3DXVECTOR3(0, 0.25f, 3), D3DXVECTOR3(bone1._41, bone1._42, bone1._43), "Bone1");
    // This reads Bone2's local matrix, not the combined one. Bone1's blended translation therefore
    // stays out, and the translation row is Bone2's own (2, 0, 0).
    D3DXMATRIX bone2 = D3DXFrameFind(m_Root, "Bone2")->TransformationMatrix;
    // A quarter of 90° is 22.5°, which is π/8: cos ≈ 0.924 and sin ≈ 0.383 in the first row.
    const float a = D3DX_PI / 8;
    EXPECT_NEAR(std::cos(a), bone2._11, kTolerance);
    EXPECT_NEAR(std::sin(a), bone2._12, kTolerance);
    ExpectVector(D3DXVECTOR3(2, 0, 0), D3DXVECTOR3(bone2._41, bone2._42, bone2._43), "Bone2 stays at its place");
}

TEST_F(AnimationTest, AKeyedEventSwitchesTracksAtItsTime) {
    ASSERT_EQ(D3D_OK, Load(kTwoBoneX));
    ASSERT_EQ(D3D_OK, m_Controller->SetTrackAnimationSet(0, Set("Walk")));
    ASSERT_EQ(D3D_OK, m_Controller->SetTrackAnimationSet(1, Set("Still")));
    ASSERT_EQ(D3D_OK, m_Controller->SetTrackEnable(1, FALSE));
    // Both events are keyed for global time 1.0 on different tracks, so at that moment Walk stops
    // and Still starts.
    D3DXEVENTHANDLE off = m_Controller->KeyTrackEnable(0, FALSE, 1.0);
    D3DXEVENTHANDLE on = m_Controller->KeyTrackEnable(1, TRUE, 1.0);
    ASSERT_NE(0u, off);
    ASSERT_NE(0u, on);
    // Looking from time 0, track 0's next event is the disable key.
    EXPECT_EQ(off, m_Controller->GetUpcomingTrackEvent(0, 0));
    D3DXEVENT_DESC desc;
    ASSERT_EQ(D3D_OK, m_Controller->GetEventDesc(on, &desc));
    EXPECT_EQ(D3DXEVENT_TRACKENABLE, desc.Type);
    EXPECT_EQ(1u, desc.Track);

    // At 0.9 s the switch is still ahead. Walk drives Bone1 to y = 0.9, and Still, being disabled,
    // adds nothing to z.
    ASSERT_EQ(D3D_OK, m_Controller->AdvanceTime(0.9, nullptr));
    D3DXMATRIX bone1 = Combined("Bone1");
    EXPECT_NEAR(0.9f, bone1._42, kTolerance);
    EXPECT_NEAR(0.0f, bone1._43, kTolerance);
    EXPECT_EQ(D3D_OK, m_Controller->ValidateEvent(on));

    // 0.9 + 0.2 = 1.1 s passes the key time, so only Still plays and Bone1 sits at (0, 0, 4).
    ASSERT_EQ(D3D_OK, m_Controller->AdvanceTime(0.2, nullptr));
    bone1 = Combined("Bone1");
    EXPECT_NEAR(0.0f, bone1._42, kTolerance);
    EXPECT_NEAR(4.0f, bone1._43, kTolerance);
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Controller->ValidateEvent(on));  // done
    D3DXTRACK_DESC track;
    m_Controller->GetTrackDesc(0, &track);
    EXPECT_FALSE(track.Enable);
}

TEST_F(AnimationTest, AWeightEventMovesLinearlyOverItsDuration) {
    ASSERT_EQ(D3D_OK, Load(kTwoBoneX));
    // Track 0's weight moves linearly to 0 from 1.0 s to 3.0 s. At 1.5 s it is a quarter of the
    // way through, giving 1 − 0.25 = 0.75.
    D3DXEVENTHANDLE e = m_Controller->KeyTrackWeight(0, 0.0f, 1.0, 2.0, D3DXTRANSITION_LINEAR);
    ASSERT_NE(0u, e);
    m_Controller->AdvanceTime(1.5, nullptr);
    D3DXTRACK_DESC desc;
    m_Controller->GetTrackDesc(0, &desc);
    EXPECT_NEAR(0.75f, desc.Weight, 1e-6f);
    // At 1.5 s the event is still running, so it is the track's current weight event.
    EXPECT_EQ(e, m_Controller->GetCurrentTrackEvent(0, D3DXEVENT_TRACKWEIGHT));
    // 1.5 + 2.0 = 3.5 s is past the event's end at 3.0 s. The weight stays at its target, and no
    // weight event is current.
    m_Controller->AdvanceTime(2.0, nullptr);
    m_Controller->GetTrackDesc(0, &desc);
    EXPECT_FLOAT_EQ(0.0f, desc.Weight);
    EXPECT_EQ(0u, m_Controller->GetCurrentTrackEvent(0, D3DXEVENT_TRACKWEIGHT));
}

TEST_F(AnimationTest, ResetTimeKeepsPendingEventsAsFarAhead) {
    ASSERT_EQ(D3D_OK, Load(kTwoBoneX));
    m_Controller->AdvanceTime(3.0, nullptr);
    // The event is keyed at global 4.0 while the clock reads 3.0, one second ahead. ResetTime sets
    // the clock to 0 and moves the start to 1.0, keeping the same distance ahead.
    D3DXEVENTHANDLE e = m_Controller->KeyTrackSpeed(0, 2.0f, 4.0, 0.0, D3DXTRANSITION_LINEAR);
    ASSERT_EQ(D3D_OK, m_Controller->ResetTime());
    EXPECT_DOUBLE_EQ(0.0, m_Controller->GetTime());
    D3DXEVENT_DESC desc;
    ASSERT_EQ(D3D_OK, m_Controller->GetEventDesc(e, &desc));
    EXPECT_DOUBLE_EQ(1.0, desc.StartTime);
}

TEST_F(AnimationTest, ACloneKeepsSetsTracksAndTimeButMovesItsOwnOutputs) {
    ASSERT_EQ(D3D_OK, Load(kTwoBoneX));
    ASSERT_EQ(D3D_OK, m_Controller->SetTrackAnimationSet(0, Set("Walk")));
    m_Controller->AdvanceTime(0.5, nullptr);
    ID3DXAnimationController* clone = nullptr;
    // The limits are 3 outputs, 2 sets, 4 tracks and 10 events. Three outputs are enough for Root,
    // Bone1 and Bone2.
    ASSERT_EQ(D3D_OK, m_Controller->CloneAnimationController(3, 2, 4, 10, &clone));
    EXPECT_EQ(4u, clone->GetMaxNumTracks());
    EXPECT_DOUBLE_EQ(0.5, clone->GetTime());
    ID3DXAnimationSet* set = nullptr;
    ASSERT_EQ(D3D_OK, clone->GetTrackAnimationSet(0, &set));
    EXPECT_STREQ("Walk", set->GetName());
    set->Release();
    clone->AdvanceTime(0.5, nullptr);  // the clone writes the same frames
    // The clone starts at 0.5 s and advances 0.5 s, so it writes Bone1 at y = 1.0 into the frames
    // m_Root owns, which Combined then reads.
    EXPECT_NEAR(1.0f, Combined("Bone1")._42, kTolerance);
    clone->Release();
    ID3DXAnimationController* small = nullptr;
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Controller->CloneAnimationController(1, 2, 2, 2, &small));  // outputs do not fit
    EXPECT_EQ(nullptr, small);
}

TEST_F(AnimationTest, FrameFunctionsRegisterFindAndMeasure) {
    ASSERT_EQ(D3D_OK, Load(kTwoBoneX));
    D3DXVECTOR3 centre;
    float radius;
    ASSERT_EQ(D3D_OK, D3DXFrameCalculateBoundingSphere(m_Root, &centre, &radius));
    // Bind pose: the box (0,0,0)-(4,1,0).
    ExpectVector(D3DXVECTOR3(2, 0.5f, 0), centre, "centre");
    // The radius is half the box's diagonal: √(2² + 0.5²) = √4.25 ≈ 2.06.
    EXPECT_NEAR(std::sqrt(4.25f), radius, kTolerance);

    ID3DXAnimationController* controller = nullptr;
    // This controller has room for 2 outputs, 1 set, 1 track and 1 event.
    ASSERT_EQ(D3D_OK, D3DXCreateAnimationController(2, 1, 1, 1, &controller));
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXFrameRegisterNamedMatrices(m_Root, controller));  // three names, room for two
    controller->Release();
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXFrameDestroy(nullptr, &m_Alloc));
}

// Hostile files: each refused with its code, the allocator given back all it made.
struct Hostile {
    const char* what;
    std::string from, to;  // a change to the two-bone file
    // The HRESULT that Load must return for that change.
    HRESULT expected;
};

TEST_F(AnimationTest, HostileHierarchiesAreRefusedWithTheirCodes) {
    // The loop case puts a reference to Root inside Bone2, one of Root's own descendants. The
    // header cases lower the per-vertex limit below the 2 the skin uses, or declare fewer bones
    // than its 2. Index 9 lies past the mesh's 4 vertices, and the counts 300 and 40000 run past
    // the values that follow them.
    const Hostile cases[] = {
        {"a frame that names its ancestor (a loop)", "      FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 2,0,0,1;; }\n",
         "      FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 2,0,0,1;; }\n      { Root }\n",
         D3DXFERR_BADDATAREFERENCE},
        {"more influences than the header allows", "XSkinMeshHeader { 2; 2; 2; }", "XSkinMeshHeader { 1; 2; 2; }",
         D3DXFERR_BADVALUE},
        {"more bones than the header declares", "XSkinMeshHeader { 2; 2; 2; }", "XSkinMeshHeader { 2; 2; 1; }",
         D3DXFERR_BADVALUE},
        {"a weight for a vertex the mesh lacks", "\"Bone2\"; 3; 1, 2, 3;", "\"Bone2\"; 3; 1, 2, 9;", D3DXFERR_BADVALUE},
        {"more weights than the values left", "\"Bone2\"; 3;", "\"Bone2\"; 300;", D3DXFERR_BADARRAYSIZE},
        {"a key type that does not exist", "AnimationKey { 2; 2; 0;3;0,0,0;;", "AnimationKey { 7; 2; 0;3;0,0,0;;",
         D3DXFERR_BADVALUE},
        {"a rotation key with three values", "0;4;1,0,0,0;;", "0;3;1,0,0;;", D3DXFERR_BADARRAYSIZE},
        {"a key count past the values", "AnimationKey { 0; 2;", "AnimationKey { 0; 40000;", D3DXFERR_BADARRAYSIZE},
        {"zero ticks per second", "AnimTicksPerSecond { 10; }", "AnimTicksPerSecond { 0; }", D3DXFERR_BADVALUE},
    };
    for (const Hostile& h : cases) {
        SCOPED_TRACE(h.what);
        // Each case starts from a fresh copy, so one change never carries into the next.
        std::string text = kTwoBoneX;
        size_t at = text.find(h.from);
        // Without this check a missing text would leave the file unchanged, and the case would
        // fail for the wrong reason.
        ASSERT_NE(std::string::npos, at);
        // Only the first occurrence is replaced, so each from string must pick out its spot by
        // coming first.
        text.replace(at, h.from.size(), h.to);
        EXPECT_EQ(h.expected, Load(text));
        // Both stay null after every refusal, so TearDown has nothing to free. The made and freed
        // counts add up over all cases and must agree after each one.
        EXPECT_EQ(nullptr, m_Root);
        EXPECT_EQ(nullptr, m_Controller);
        EXPECT_EQ(m_Alloc.framesMade, m_Alloc.framesFreed);
        EXPECT_EQ(m_Alloc.containersMade, m_Alloc.containersFreed);
    }
}

TEST_F(AnimationTest, OddButReadableSkinsAreHandled) {
    // A bone naming no frame loads (finding the frame is the program's part);
    // weights that do not sum to one are used as they are.
    std::string text = kTwoBoneX;
    // Replaces the 7 characters of the quoted name, quotes included. GetBoneName(1) confirms that
    // the skin's bone name is the one changed.
    text.replace(text.find("\"Bone2\""), 7, "\"Nowhere\"");
    // The 9 characters replaced turn a weight of 0.5 into 0.25.
    text.replace(text.find("1.0, 0.5;"), 9, "1.0, 0.25;");
    ASSERT_EQ(D3D_OK, Load(text));
    ID3DXSkinInfo* skin = Skin()->pSkinInfo;
    EXPECT_STREQ("Nowhere", skin->GetBoneName(1));
    EXPECT_EQ(nullptr, D3DXFrameFind(m_Root, "Nowhere"));
    // Bind pose, the missing bone's matrix left at identity by the program:
    // v1 = 0.25 (2,0,0) + 0.5 (2,0,0) = (1.5,0,0).
    std::vector<D3DXVECTOR3> skinned = Skinned();
    ExpectVector(D3DXVECTOR3(1.5f, 0, 0), skinned[1], "weights as given");
}

TEST_F(AnimationTest, AnAllocatorThatFailsGetsBackWhatItMade) {
    // Frames 1 and 2 are made and the next one fails, so the load returns E_OUTOFMEMORY.
    // TearDown's count check then shows both frames were given back.
    m_Alloc.failFramesAfter = 2;
    EXPECT_EQ(E_OUTOFMEMORY, Load(kTwoBoneX));
    EXPECT_EQ(nullptr, m_Root);
    EXPECT_EQ(2, m_Alloc.framesMade);
}

TEST_F(AnimationTest, ArgumentsAndUserDataLoader) {
    D3DXFRAME* root = nullptr;
    // A null allocator is refused with D3DERR_INVALIDCALL.
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXLoadMeshHierarchyFromXInMemory(kTwoBoneX, sizeof(kTwoBoneX) - 1, 0, m_Device,
                                                                     nullptr, nullptr, &root, nullptr));
    EXPECT_EQ(D3DXFERR_FILENOTFOUND,
              D3DXLoadMeshHierarchyFromXA("no_such_file.x", 0, m_Device, &m_Alloc, nullptr, &root, nullptr));
    auto* loader = reinterpret_cast<ID3DXLoadUserData*>(uintptr_t{1});
    EXPECT_EQ(E_NOTIMPL, D3DXLoadMeshHierarchyFromXInMemory(kTwoBoneX, sizeof(kTwoBoneX) - 1, 0, m_Device, &m_Alloc,
                                                            loader, &root, nullptr));
    // Without a controller asked for, the sets are not read.
    ASSERT_EQ(D3D_OK, D3DXLoadMeshHierarchyFromXInMemory(kTwoBoneX, sizeof(kTwoBoneX) - 1, 0, m_Device, &m_Alloc,
                                                         nullptr, &m_Root, nullptr));
}

}  // namespace
