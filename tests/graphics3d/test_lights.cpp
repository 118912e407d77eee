// CLightManager: defaults, setters that only change the record, the device
// reached only by Apply, SetEnable and OnResetDevice, and identifiers that
// name nothing.
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>

#include "device_fixture.h"

namespace {

// π/4 in radians, the default Theta and Phi of a created spot light.
const float QUARTER_PI = 0.7853982f;
// sqrt(FLT_MAX); the tests expect it as the default range and as the value SetRange stores for
// anything larger.
const float SQRT_FLT_MAX = 1.8446743e19f;

// Each test has its own manager over a freshly reset device, so the first Create yields id 0 and
// no light sits on the device beforehand.
class LightTest : public DeviceTest {
protected:
    // The light as the device holds it; false when the device has no light there.
    bool DeviceLight(int index, D3DLIGHT9* light) { return Device()->GetLight(index, light) == D3D_OK; }
    // Expects GetLightEnable to succeed, so call it only for indices a light has been set at.
    bool DeviceLightEnabled(int index) {
        BOOL enabled = FALSE;
        EXPECT_EQ(Device()->GetLightEnable(index, &enabled), D3D_OK);
        return enabled != FALSE;
    }
    // The stored record, read back through the device.
    D3DLIGHT9 Stored(int id) {
        D3DLIGHT9 light{};
        // Setters change only the manager's record, so Apply must run before GetLight can show
        // what was stored.
        EXPECT_TRUE(m_Lights.Apply(id));
        EXPECT_TRUE(DeviceLight(id, &light));
        return light;
    }

    CLightManager m_Lights;
};

TEST_F(LightTest, CreateWritesTheDefaultsAndTheDeviceSeesThemOnlyWhenApplied) {
    CResourceID id;
    ASSERT_TRUE(m_Lights.Create(&id, D3DLIGHT_SPOT));
    EXPECT_EQ(id.Get(), 0);
    // Changed before any Apply: the record differs, yet the reset device still has no light at
    // index 0.
    m_Lights.SetDiffuse(id.Get(), 0.5f, 0.5f, 0.5f, 1.0f);
    D3DLIGHT9 light;
    // Created and changed, but never applied: not on the device.
    EXPECT_FALSE(DeviceLight(id.Get(), &light));

    ASSERT_TRUE(m_Lights.SetDiffuse(id.Get(), 1.0f, 1.0f, 1.0f, 1.0f));
    light = Stored(id.Get());
    EXPECT_EQ(light.Type, D3DLIGHT_SPOT);
    EXPECT_EQ(light.Diffuse.r, 1.0f);
    EXPECT_EQ(light.Diffuse.a, 1.0f);
    EXPECT_EQ(light.Specular.r, 0.0f);
    EXPECT_EQ(light.Specular.a, 0.0f);
    EXPECT_FLOAT_EQ(light.Ambient.r, 0.7f);
    EXPECT_FLOAT_EQ(light.Ambient.b, 0.7f);
    EXPECT_EQ(light.Ambient.a, 1.0f);
    EXPECT_EQ(light.Position.x, 0.0f);
    // The default direction is not normalised.
    EXPECT_EQ(light.Direction.x, -1.0f);
    EXPECT_EQ(light.Direction.y, -2.0f);
    EXPECT_EQ(light.Direction.z, 1.0f);
    EXPECT_FLOAT_EQ(light.Range, SQRT_FLT_MAX);
    EXPECT_EQ(light.Falloff, 0.0f);
    EXPECT_EQ(light.Attenuation0, 0.0f);
    EXPECT_EQ(light.Attenuation2, 0.0f);
    EXPECT_FLOAT_EQ(light.Theta, QUARTER_PI);
    EXPECT_FLOAT_EQ(light.Phi, QUARTER_PI);
    // Create leaves the record enabled, and Apply turns the light on at the device.
    EXPECT_TRUE(DeviceLightEnabled(id.Get()));
}

TEST_F(LightTest, SettersStoreTheirValues) {
    CResourceID id;
    m_Lights.Create(&id, D3DLIGHT_POINT);
    const int n = id.Get();
    ASSERT_TRUE(m_Lights.SetType(n, D3DLIGHT_DIRECTIONAL));
    ASSERT_TRUE(m_Lights.SetSpecular(n, 0.1f, 0.2f, 0.3f, 0.4f));
    ASSERT_TRUE(m_Lights.SetAmbient(n, 0.5f, 0.6f, 0.7f, 0.8f));
    ASSERT_TRUE(m_Lights.SetPosition(n, 1.0f, 2.0f, 3.0f));
    // Read back as (0,-1,0): this setter normalises, unlike the default direction.
    ASSERT_TRUE(m_Lights.SetDirection(n, 0.0f, -2.0f, 0.0f));
    D3DLIGHT9 light = Stored(n);
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_FLOAT_EQ(light.Specular.g, 0.2f);
    EXPECT_FLOAT_EQ(light.Specular.a, 0.4f);
    EXPECT_FLOAT_EQ(light.Ambient.r, 0.5f);
    EXPECT_FLOAT_EQ(light.Position.z, 3.0f);
    EXPECT_FLOAT_EQ(light.Direction.x, 0.0f);
    EXPECT_FLOAT_EQ(light.Direction.y, -1.0f);
    EXPECT_FLOAT_EQ(light.Direction.z, 0.0f);
}

TEST_F(LightTest, SpotAnglesKeepTheInnerConeInsideTheOuter) {
    const struct {
        float inner, outer, theta, phi;
    } cases[] = {{60, 30, 30, 30}, {30, 60, 30, 60}, {45, 45, 45, 45}, {0, 10, 0, 10}};
    CResourceID id;
    m_Lights.Create(&id, D3DLIGHT_SPOT);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inner);
        ASSERT_TRUE(m_Lights.SetSpotAngle(id.Get(), c.inner, c.outer));
        D3DLIGHT9 light = Stored(id.Get());
        // Degrees are converted to radians: 30 × 0.017453292 = 0.5235988.
        EXPECT_FLOAT_EQ(light.Theta, c.theta * 0.017453292f);
        EXPECT_FLOAT_EQ(light.Phi, c.phi * 0.017453292f);
    }
}

TEST_F(LightTest, RangeIsCappedAboveButNotBelow) {
    const struct {
        float given, stored;
    } cases[] = {{FLT_MAX, SQRT_FLT_MAX}, {1e30f, SQRT_FLT_MAX}, {-5.0f, -5.0f}, {100.0f, 100.0f}};
    CResourceID id;
    m_Lights.Create(&id, D3DLIGHT_POINT);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        ASSERT_TRUE(m_Lights.SetRange(id.Get(), c.given));
        EXPECT_FLOAT_EQ(Stored(id.Get()).Range, c.stored);
    }
}

TEST_F(LightTest, SetEnableStoresTheFlagAndAppliesTheLight) {
    CResourceID id;
    m_Lights.Create(&id, D3DLIGHT_POINT);
    // Disabling also applies the record, so the light appears on the device at once, switched off.
    ASSERT_TRUE(m_Lights.SetEnable(id.Get(), false));
    D3DLIGHT9 light;
    EXPECT_TRUE(DeviceLight(id.Get(), &light));
    EXPECT_FALSE(DeviceLightEnabled(id.Get()));
    ASSERT_TRUE(m_Lights.SetEnable(id.Get(), true));
    EXPECT_TRUE(DeviceLightEnabled(id.Get()));
}

TEST_F(LightTest, OnResetDeviceWithNoLightsDoesNothing) {
    m_Lights.OnResetDevice();
    D3DLIGHT9 light;
    EXPECT_FALSE(DeviceLight(0, &light));
}

TEST_F(LightTest, OnResetDeviceAppliesOnlyLiveRecordsAndReleasedSlotsAreReused) {
    CResourceID first, second;
    m_Lights.Create(&first, D3DLIGHT_POINT);
    m_Lights.Create(&second, D3DLIGHT_SPOT);
    ASSERT_EQ(second.Get(), 1);
    // Release frees slot 0 and sets the holder to -1; OnResetDevice then skips that slot and
    // reapplies only slot 1.
    ASSERT_TRUE(m_Lights.Release(&first));
    EXPECT_EQ(first.Get(), -1);

    m_Lights.OnResetDevice();
    D3DLIGHT9 light;
    EXPECT_FALSE(DeviceLight(0, &light));
    ASSERT_TRUE(DeviceLight(1, &light));
    EXPECT_EQ(light.Type, D3DLIGHT_SPOT);
    EXPECT_TRUE(DeviceLightEnabled(1));

    CResourceID third;
    m_Lights.Create(&third, D3DLIGHT_DIRECTIONAL);
    // The freed slot 0 is handed out again before a new slot 2.
    EXPECT_EQ(third.Get(), 0);
}

TEST_F(LightTest, ReleaseLeavesTheLightOnTheDevice) {
    CResourceID id;
    m_Lights.Create(&id, D3DLIGHT_POINT);
    m_Lights.Apply(id.Get());
    // Release drops only the record: light 0 stays set and enabled on the device, and a second
    // Release on the -1 holder fails.
    ASSERT_TRUE(m_Lights.Release(&id));
    D3DLIGHT9 light;
    EXPECT_TRUE(DeviceLight(0, &light));
    EXPECT_TRUE(DeviceLightEnabled(0));
    EXPECT_FALSE(m_Lights.Release(&id));
}

TEST_F(LightTest, CreateOnAHolderInUseReplacesItsRecord) {
    CResourceID id;
    m_Lights.Create(&id, D3DLIGHT_POINT);
    m_Lights.SetRange(id.Get(), 7.0f);
    // Creating on a holder that already names slot 0 keeps the id but rebuilds the record from
    // defaults, so the range of 7 is gone.
    ASSERT_TRUE(m_Lights.Create(&id, D3DLIGHT_SPOT));
    EXPECT_EQ(id.Get(), 0);
    D3DLIGHT9 light = Stored(id.Get());
    EXPECT_EQ(light.Type, D3DLIGHT_SPOT);
    EXPECT_FLOAT_EQ(light.Range, SQRT_FLT_MAX);
}

TEST_F(LightTest, IdentifiersThatNameNothingAreRefused) {
    CResourceID live, released;
    m_Lights.Create(&live, D3DLIGHT_POINT);
    m_Lights.Create(&released, D3DLIGHT_POINT);
    const int releasedId = released.Get();
    m_Lights.Release(&released);
    const std::function<bool(int)> operations[] = {
        [&](int id) { return m_Lights.SetEnable(id, true); },
        [&](int id) { return m_Lights.Apply(id); },
        [&](int id) { return m_Lights.SetType(id, D3DLIGHT_SPOT); },
        [&](int id) { return m_Lights.SetDiffuse(id, 0, 0, 0, 0); },
        [&](int id) { return m_Lights.SetSpecular(id, 0, 0, 0, 0); },
        [&](int id) { return m_Lights.SetAmbient(id, 0, 0, 0, 0); },
        [&](int id) { return m_Lights.SetPosition(id, 0, 0, 0); },
        [&](int id) { return m_Lights.SetDirection(id, 0, 1, 0); },
        [&](int id) { return m_Lights.SetRange(id, 1); },
        [&](int id) { return m_Lights.SetSpotAngle(id, 1, 2); },
    };
    // A negative id, the released slot 1, 2 just past the two slots made, and one far out of
    // range.
    const int invalid[] = {-1, releasedId, 2, 1000};
    for (size_t op = 0; op < std::size(operations); ++op) {
        for (int id : invalid) EXPECT_FALSE(operations[op](id)) << "operation " << op << " id " << id;
        // The same operation succeeds on the live id, so each refusal comes from the identifier
        // alone.
        EXPECT_TRUE(operations[op](live.Get())) << "operation " << op;
    }
    // Nothing reached the device for the refused identifiers.
    D3DLIGHT9 light;
    // Only the live slot 0 was applied here, so slot 1 still has no light on the device.
    EXPECT_FALSE(DeviceLight(releasedId, &light));
}

}  // namespace
