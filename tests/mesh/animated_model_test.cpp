// The mesh viewer's animated model on the hand-written two-bone file
// (anim_fixture.h): playing by real time, pausing, stepping through the sets,
// framing and picking the mesh as posed rather than in its bind pose, and the
// device's blending drawing what software skinning draws.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <d3dx9.h>

#include "AnimatedModel.h"
#include "anim_fixture.h"
#include "d3dx_device.h"
#include "xfile_writer.h"

namespace {

constexpr float kTolerance = 1e-4f;

class AnimatedModelTest : public D3DXDeviceTest {
protected:
    void SetUp() override {
        D3DXDeviceTest::SetUp();
        m_File = ::testing::TempDir() + "animated_model_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".x";
    }
    void TearDown() override {
        m_Model.Release();  // before the device goes
        std::remove(m_File.c_str());
        D3DXDeviceTest::TearDown();
    }
    HRESULT Load(const char* text) {
        if (!xtest::WriteFile(m_File, text)) return E_FAIL;
        return m_Model.Load(m_Device, m_File.c_str());
    }
    // Where the skinning matrices of the only skin take a vertex of the bind pose.
    D3DXVECTOR3 Placed(int bone, const D3DXVECTOR3& v) {
        std::vector<D3DXMATRIX> bones = m_Model.GetBoneMatrices(0);
        D3DXVECTOR3 out(NAN, NAN, NAN);
        if (bone < static_cast<int>(bones.size())) D3DXVec3TransformCoord(&out, &v, &bones[bone]);
        return out;
    }
    void ExpectPlaced(int bone, const D3DXVECTOR3& from, const D3DXVECTOR3& want, const char* what) {
        D3DXVECTOR3 got = Placed(bone, from);
        EXPECT_NEAR(want.x, got.x, kTolerance) << what;
        EXPECT_NEAR(want.y, got.y, kTolerance) << what;
        EXPECT_NEAR(want.z, got.z, kTolerance) << what;
    }

    // The model drawn in the Walk pose at 1 s, skinned in software and by the
    // device's indexed vertex blending (each combination's palette placed by the
    // world matrix), seen face on from -z through an orthographic 8×8 view.
    std::vector<uint32_t> DrawWalk(bool blending) {
        AnimatedModel* model = &m_Model;
        IDirect3DDevice9* device = m_Device;
        EXPECT_EQ(D3D_OK, model->Load(device, m_File.c_str(), blending));
        model->NextSet();
        model->Advance(1.0);
        D3DXMATRIX view, projection, world;
        D3DXMatrixIdentity(&view);
        D3DXMatrixOrthoLH(&projection, 8, 8, 0.1f, 100);
        D3DXMatrixTranslation(&world, -2, -2, 10);  // the pose spans (0,0)-(2,3)+: centred
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        model->Draw(device, world);
        device->EndScene();
        model->Release();
        return Pixels();
    }

    std::string m_File;
    AnimatedModel m_Model;
};

// Bone 0 is Bone1, bone 1 Bone2 (the order of the file's SkinWeights).
TEST_F(AnimatedModelTest, PlaysByTimePausesAndStepsThroughTheSets) {
    ASSERT_EQ(D3D_OK, Load(kTwoBoneX));
    ASSERT_TRUE(m_Model.IsAnimated());
    EXPECT_EQ(2u, m_Model.GetNumSets());
    EXPECT_EQ(2u, m_Model.GetNumBones());
    // The file's last set plays first: Still holds everything 4 along z.
    EXPECT_STREQ("Still", m_Model.GetSetName());
    ExpectPlaced(0, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 4), "Still, posed at load");
    m_Model.Advance(0.7);
    ExpectPlaced(0, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 4), "Still stays");

    m_Model.NextSet();
    EXPECT_STREQ("Walk", m_Model.GetSetName());
    EXPECT_EQ(1u, m_Model.GetSetIndex());
    ExpectPlaced(0, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), "Walk from its start");
    m_Model.Advance(1.0);
    // Bone1 has risen one unit; Bone2 has made its quarter turn about z on top of it.
    ExpectPlaced(0, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 1, 0), "Walk at 1 s, Bone1");
    ExpectPlaced(1, D3DXVECTOR3(4, 0, 0), D3DXVECTOR3(2, 3, 0), "Walk at 1 s, Bone2");
    EXPECT_NEAR(1.0, m_Model.GetSetPosition(), 1e-6);

    m_Model.SetPaused(true);
    m_Model.Advance(0.5);
    ExpectPlaced(0, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 1, 0), "paused");
    EXPECT_NEAR(1.0, m_Model.GetSetPosition(), 1e-6);
    m_Model.SetPaused(false);
    m_Model.Advance(0.5);
    ExpectPlaced(0, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 1.5f, 0), "playing again");
    // Past the end of the 2 s set it loops: 2.25 s is 0.25 s in.
    m_Model.Advance(0.75);
    ExpectPlaced(0, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0.25f, 0), "looped");

    // After the last set, the first again, posed at once even while paused.
    m_Model.SetPaused(true);
    m_Model.NextSet();
    EXPECT_EQ(0u, m_Model.GetSetIndex());
    EXPECT_STREQ("Still", m_Model.GetSetName());
    ExpectPlaced(0, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 4), "back to Still");
}

// The camera frames the mesh as the first set poses it, and the mouse picks the
// face where it is drawn, not where the bind pose had it.
TEST_F(AnimatedModelTest, FramesAndPicksTheMeshAsPosed) {
    ASSERT_EQ(D3D_OK, Load(kTwoBoneX));
    D3DXVECTOR3 centre;
    float radius = 0;
    m_Model.GetBoundingSphere(&centre, &radius);
    // Still: the box (0,0,4)-(4,1,4).
    EXPECT_NEAR(2.0f, centre.x, kTolerance);
    EXPECT_NEAR(0.5f, centre.y, kTolerance);
    EXPECT_NEAR(4.0f, centre.z, kTolerance);
    EXPECT_NEAR(std::sqrt(4.25f), radius, kTolerance);

    m_Model.NextSet();
    m_Model.Advance(1.0);
    // Walk at 1 s: face 0 is (0,1,0) (2,1,0) (1,3,0); in the bind pose it lay below y = 1.
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 10, 0, 0);
    AnimatedModel::Hit hit;
    ASSERT_TRUE(m_Model.Pick(world, D3DXVECTOR3(11, 1.5f, -5), D3DXVECTOR3(0, 0, 1), &hit));
    EXPECT_EQ(0u, hit.face);
    EXPECT_NEAR(5.0f, hit.distance, kTolerance);
    EXPECT_FALSE(m_Model.Pick(world, D3DXVECTOR3(1, 1.5f, -5), D3DXVECTOR3(0, 0, 1), &hit))
        << "the model is placed by the world matrix";
}

TEST_F(AnimatedModelTest, TheDeviceBlendsTheSkinAsSoftwareSkinningDoes) {
    ASSERT_TRUE(xtest::WriteFile(m_File, kTwoBoneX));
    std::vector<uint32_t> software = DrawWalk(false);
    std::vector<uint32_t> device = DrawWalk(true);
    size_t lit = 0;
    for (uint32_t p : software) lit += (p & 0xFFFFFF) != 0;
    EXPECT_GT(lit, 100u) << "the pose is on screen";
    size_t differing = 0;
    for (size_t i = 0; i < software.size(); ++i) differing += software[i] != device[i];
    EXPECT_LE(differing, 4u) << "edge pixels at most";
}

TEST_F(AnimatedModelTest, AFileWithoutAnimationSetsIsLeftToTheStaticPath) {
    const char square[] = R"(xof 0303txt 0032
Frame Box { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; } }
)";
    ASSERT_EQ(D3D_OK, Load(square));
    EXPECT_FALSE(m_Model.IsAnimated());
    EXPECT_EQ(0u, m_Model.GetNumFaces());
    m_Model.Advance(1.0);  // nothing to play, nothing to fail
    EXPECT_TRUE(m_Model.GetBoneMatrices(0).empty());
}

}  // namespace
