// The DirectInput stand-in driven through its event entry, with a window
// system of the test's own (foreground flag, pump that can deliver events).
#include <gtest/gtest.h>

#include <SDL_scancode.h>

#include <cstring>
#include <functional>
#include <vector>

#include <dinput.h>
#include <dinput_host.h>
#include <failpoint.h>

namespace {

// ---- A window system of the test's own -----------------------------------------
HWND const WINDOW = reinterpret_cast<HWND>(0x1000);

// State of the fake that the free functions below share; SetUp resets it to these values before
// each test. Tests set `foreground` to move the window to the background or back. `pending` holds
// events that wait for the next pump, and `pumps` counts how many pumps have run.
struct FakeWindowSystem {
    bool foreground = true;
    int pumps = 0;
    std::vector<host::InputEvent> pending;  // delivered by the next pump
};
// FakePump and FakeIsForeground are plain functions with no context argument, so the state they
// read has to live in this global.
FakeWindowSystem g_Fake;

// Each call counts one pump and then delivers everything queued in `pending`, in order.
void FakePump() {
    ++g_Fake.pumps;
    std::vector<host::InputEvent> events;
    // The queue is swapped out before delivery. An event queued while these are being delivered
    // then waits for the next pump, and the loop never walks a vector that is growing.
    events.swap(g_Fake.pending);
    for (const host::InputEvent& e : events) dinput_host::DeliverEvent(e);
}
// Only the one test window can be in front, and only while the flag is set; any other handle is
// always in the background.
bool FakeIsForeground(HWND hwnd) { return hwnd == WINDOW && g_Fake.foreground; }
// Registration is ignored. Events reach devices only through the DeliverEvent calls made by tests
// or by FakePump.
void FakeAddSink(host::InputSink, void*) {}
const dinput_host::WindowSystem FAKE_SYSTEM = {FakePump, FakeIsForeground, FakeAddSink};

// Starts from a zeroed event, so button, dx and dy stay 0 and only kind, scancode and time matter.
host::InputEvent Key(host::InputEvent::Kind kind, SDL_Scancode scancode, DWORD time = 0) {
    host::InputEvent e{};
    e.kind = kind;
    e.scancode = scancode;
    e.timeMs = time;
    return e;
}
// Press and Lift call DeliverEvent directly, so their effect is in place at once without waiting
// for a pump.
void Press(SDL_Scancode s, DWORD time = 0) { dinput_host::DeliverEvent(Key(host::InputEvent::KeyDown, s, time)); }
void Lift(SDL_Scancode s, DWORD time = 0) { dinput_host::DeliverEvent(Key(host::InputEvent::KeyUp, s, time)); }

// Button events use `button` and motion uses dx/dy. The wheel test puts its step count in dy, and
// a step of -1 reads back as -120 in lZ.
host::InputEvent MouseEvent(host::InputEvent::Kind kind, int button, int dx, int dy) {
    host::InputEvent e{};
    e.kind = kind;
    e.button = button;
    e.dx = dx;
    e.dy = dy;
    return e;
}

// The flag is cleared before FocusLost is delivered, so any foreground check made while that event
// is handled already sees the window in the background.
void LoseFocus() {
    g_Fake.foreground = false;
    host::InputEvent e{};
    e.kind = host::InputEvent::FocusLost;
    dinput_host::DeliverEvent(e);
}

// Each test gets a fresh fake, that fake installed as the window system, and a DirectInput object.
// Devices made through MakeDevice are recorded in m_Devices and released in TearDown.
class DirectInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resetting the fake before installing it keeps pumps, queued events and the foreground
        // flag from leaking out of an earlier test.
        g_Fake = FakeWindowSystem{};
        dinput_host::SetWindowSystem(&FAKE_SYSTEM);
        ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A,
                                     reinterpret_cast<void**>(&m_pDI), nullptr),
                  DI_OK);
        ASSERT_NE(m_pDI, nullptr);
    }
    // Devices are released before the object that made them. Fail points are disarmed so that one
    // armed but never fired does not fail a call in the next test. The window system is cleared
    // last.
    void TearDown() override {
        for (IDirectInputDevice8A* device : m_Devices) device->Release();
        if (m_pDI) m_pDI->Release();
        FailPointDisarmAll();
        dinput_host::SetWindowSystem(nullptr);
    }

    // A device configured as the program configures it.
    IDirectInputDevice8A* MakeDevice(REFGUID guid, DWORD bufferSize, DWORD flags = DISCL_NONEXCLUSIVE | DISCL_FOREGROUND) {
        // The steps run in the order create, data format, cooperative level, buffer size, acquire.
        // Acquire comes last because every configuration call returns DIERR_ACQUIRED while the
        // device is acquired.
        IDirectInputDevice8A* device = nullptr;
        EXPECT_EQ(m_pDI->CreateDevice(guid, &device, nullptr), DI_OK);
        if (!device) return nullptr;
        m_Devices.push_back(device);
        // Any GUID other than the keyboard gets the mouse format.
        const DIDATAFORMAT* format = guid == GUID_SysKeyboard ? &c_dfDIKeyboard : &c_dfDIMouse2;
        EXPECT_EQ(device->SetDataFormat(format), DI_OK);
        EXPECT_EQ(device->SetCooperativeLevel(WINDOW, flags), DI_OK);
        // A bufferSize of 0 skips the property, which leaves the device unbuffered; GetDeviceData
        // then returns DIERR_NOTBUFFERED.
        if (bufferSize) {
            EXPECT_EQ(SetBufferSize(device, bufferSize), DI_OK);
        }
        EXPECT_EQ(device->Acquire(), DI_OK);
        return device;
    }

    // DIPH_DEVICE with dwObj 0 addresses the whole device. Both header sizes must be exact,
    // because a short header or DIPH_BYOFFSET is refused with DIERR_INVALIDPARAM.
    static HRESULT SetBufferSize(IDirectInputDevice8A* device, DWORD size) {
        DIPROPDWORD prop{};
        prop.diph.dwSize = sizeof(DIPROPDWORD);
        prop.diph.dwHeaderSize = sizeof(DIPROPHEADER);
        prop.diph.dwObj = 0;
        prop.diph.dwHow = DIPH_DEVICE;
        prop.dwData = size;
        return device->SetProperty(DIPROP_BUFFERSIZE, &prop.diph);
    }

    // Count goes in as `max` and comes back as the number of records taken. The vector is cut to
    // that number, or to none on failure, so callers only compare sizes. Pass `result` to tell
    // DI_OK from DI_BUFFEROVERFLOW; both succeed and return records.
    static std::vector<DIDEVICEOBJECTDATA> ReadEvents(IDirectInputDevice8A* device, DWORD max, HRESULT* result = nullptr) {
        std::vector<DIDEVICEOBJECTDATA> records(max + 1);
        DWORD count = max;
        HRESULT hr = device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records.data(), &count, 0);
        if (result) *result = hr;
        if (FAILED(hr)) count = 0;
        records.resize(count);
        return records;
    }

    IDirectInput8A* m_pDI = nullptr;
    std::vector<IDirectInputDevice8A*> m_Devices;
};

// ---- Layout and documented values -------------------------------------------------
TEST(DirectInputHeader, RecordLayoutsMatchTheProgramsSizes) {
    // DIMOUSESTATE2 is three LONG axes (12 bytes) plus 8 button bytes, which makes 20. That puts
    // button 0 at offset 12 and button 7 at 12 + 7 = 19.
    EXPECT_EQ(sizeof(DIDEVICEOBJECTDATA), 20u);
    EXPECT_EQ(sizeof(DIMOUSESTATE2), 20u);
    EXPECT_EQ(c_dfDIKeyboard.dwDataSize, 256u);
    EXPECT_EQ(c_dfDIMouse2.dwDataSize, 20u);
    EXPECT_EQ(offsetof(DIMOUSESTATE2, rgbButtons), static_cast<size_t>(DIMOFS_BUTTON0));
    EXPECT_EQ(DIMOFS_BUTTON7, 19);
}

TEST(DirectInputHeader, ResultCodesAndKeyCodesHaveDocumentedValues) {
    EXPECT_EQ(static_cast<uint32_t>(DIERR_INPUTLOST), 0x8007001Eu);
    EXPECT_EQ(static_cast<uint32_t>(DIERR_NOTACQUIRED), 0x8007000Cu);
    EXPECT_EQ(static_cast<uint32_t>(DIERR_NOTINITIALIZED), 0x80070015u);
    EXPECT_EQ(static_cast<uint32_t>(DIERR_INVALIDPARAM), 0x80070057u);
    EXPECT_EQ(static_cast<uint32_t>(DIERR_OTHERAPPHASPRIO), 0x80070005u);
    // DI_BUFFEROVERFLOW is a positive success code, so SUCCEEDED treats an overflowing read as a
    // success that still returns records.
    EXPECT_EQ(DI_BUFFEROVERFLOW, 1);
    EXPECT_EQ(DI_OK, 0);
    // Each pair is a key constant and the value it must have.
    const int keys[][2] = {{DIK_ESCAPE, 0x01}, {DIK_1, 0x02}, {DIK_0, 0x0B}, {DIK_Q, 0x10}, {DIK_A, 0x1E},
                           {DIK_Z, 0x2C}, {DIK_SPACE, 0x39}, {DIK_F1, 0x3B}, {DIK_F12, 0x58},
                           {DIK_NUMPADENTER, 0x9C}, {DIK_UP, 0xC8}, {DIK_LEFT, 0xCB}, {DIK_RIGHT, 0xCD},
                           {DIK_DOWN, 0xD0}, {DIK_DELETE, 0xD3}, {DIK_RMENU, 0xB8}};
    for (auto& k : keys) EXPECT_EQ(k[0], k[1]);
}

// ---- Creation ---------------------------------------------------------------------
TEST(DirectInputCreate, RefusesWhatIsNotVersion8AnsiInterface) {
    struct Case {
        DWORD version;
        const GUID* iid;
        HRESULT expected;
    } cases[] = {
        {0x0800, &IID_IDirectInput8A, DI_OK},
        {0x0700, &IID_IDirectInput8A, DIERR_OLDDIRECTINPUTVERSION},
        {0x0900, &IID_IDirectInput8A, DIERR_BETADIRECTINPUTVERSION},
        {0x0800, &GUID_SysKeyboard, DIERR_NOINTERFACE},
    };
    for (const Case& c : cases) {
        // The out pointer is seeded with a non-null value, so the failure cases prove that
        // creation writes null into it.
        void* out = reinterpret_cast<void*>(1);
        HRESULT hr = DirectInput8Create(nullptr, c.version, *c.iid, &out, nullptr);
        EXPECT_EQ(hr, c.expected);
        if (SUCCEEDED(hr)) {
            ASSERT_NE(out, nullptr);
            static_cast<IDirectInput8A*>(out)->Release();
        } else {
            EXPECT_EQ(out, nullptr);
        }
    }
}

TEST(DirectInputCreate, FailPointsFailCreationWithTheArmedCode) {
    // Armed for one call with E_OUTOFMEMORY; the next call goes through normally.
    FailPointArm("DirectInput8Create", E_OUTOFMEMORY, 1);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(DirectInput8Create(nullptr, 0x0800, IID_IDirectInput8A, &out, nullptr), E_OUTOFMEMORY);
    EXPECT_EQ(out, nullptr);

    // The point was armed for one call only.
    ASSERT_EQ(DirectInput8Create(nullptr, 0x0800, IID_IDirectInput8A, &out, nullptr), DI_OK);
    IDirectInput8A* di = static_cast<IDirectInput8A*>(out);
    const struct {
        const char* point;
        const GUID* guid;
    } devices[] = {{"CreateDevice.Keyboard", &GUID_SysKeyboard}, {"CreateDevice.Mouse", &GUID_SysMouse}};
    for (const auto& d : devices) {
        SCOPED_TRACE(d.point);
        FailPointArm(d.point, DIERR_OUTOFMEMORY, 1);
        IDirectInputDevice8A* device = reinterpret_cast<IDirectInputDevice8A*>(1);
        EXPECT_EQ(di->CreateDevice(*d.guid, &device, nullptr), DIERR_OUTOFMEMORY);
        EXPECT_EQ(device, nullptr);
        ASSERT_EQ(di->CreateDevice(*d.guid, &device, nullptr), DI_OK);
        device->Release();
    }
    IDirectInputDevice8A* device = nullptr;
    // A GUID that names no device gives DIERR_DEVICENOTREG and not a generic failure.
    EXPECT_EQ(di->CreateDevice(IID_IDirectInput8A, &device, nullptr), DIERR_DEVICENOTREG);
    di->Release();
    // A plain TEST has no TearDown, so it disarms its own points.
    FailPointDisarmAll();
}

TEST_F(DirectInputTest, ConfigurationIsCheckedAndRefusedWhileAcquired) {
    IDirectInputDevice8A* keyboard = nullptr;
    ASSERT_EQ(m_pDI->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr), DI_OK);
    m_Devices.push_back(keyboard);
    // No data format yet: it cannot be acquired.
    EXPECT_EQ(keyboard->Acquire(), DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->SetDataFormat(&c_dfDIMouse2), DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DI_OK);

    // A level must name exactly one of exclusive or nonexclusive and exactly one of foreground or
    // background. These levels give none, only one side, or both choices on one side.
    const DWORD badLevels[] = {0, DISCL_NONEXCLUSIVE, DISCL_FOREGROUND,
                               DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND,
                               DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_BACKGROUND};
    for (DWORD level : badLevels) EXPECT_EQ(keyboard->SetCooperativeLevel(WINDOW, level), DIERR_INVALIDPARAM) << level;
    // A null window gives E_HANDLE and not DIERR_INVALIDPARAM, even with valid flags.
    EXPECT_EQ(keyboard->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), E_HANDLE);
    EXPECT_EQ(keyboard->SetCooperativeLevel(WINDOW, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);

    // Header {size, header size, object 0, DIPH_DEVICE} with a buffer size of 8; the two copies
    // each break one header field.
    DIPROPDWORD prop{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 8};
    DIPROPDWORD byOffset = prop;
    byOffset.diph.dwHow = DIPH_BYOFFSET;
    DIPROPDWORD shortHeader = prop;
    shortHeader.diph.dwHeaderSize = 8;
    EXPECT_EQ(keyboard->SetProperty(DIPROP_BUFFERSIZE, &byOffset.diph), DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->SetProperty(DIPROP_BUFFERSIZE, &shortHeader.diph), DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->SetProperty(DIPROP_BUFFERSIZE, nullptr), DIERR_INVALIDPARAM);
    // A GUID that is not a known property gives DIERR_UNSUPPORTED.
    EXPECT_EQ(keyboard->SetProperty(GUID_SysMouse, &prop.diph), DIERR_UNSUPPORTED);
    EXPECT_EQ(keyboard->SetProperty(DIPROP_BUFFERSIZE, &prop.diph), DI_OK);

    EXPECT_EQ(keyboard->Acquire(), DI_OK);
    // A second Acquire is DI_NOEFFECT. While acquired, every configuration call is refused, even
    // one that would leave the format unchanged.
    EXPECT_EQ(keyboard->Acquire(), DI_NOEFFECT);
    EXPECT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DIERR_ACQUIRED);
    EXPECT_EQ(keyboard->SetCooperativeLevel(WINDOW, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DIERR_ACQUIRED);
    EXPECT_EQ(keyboard->SetProperty(DIPROP_BUFFERSIZE, &prop.diph), DIERR_ACQUIRED);
    EXPECT_EQ(keyboard->Unacquire(), DI_OK);
    EXPECT_EQ(keyboard->Unacquire(), DI_NOEFFECT);
}

TEST_F(DirectInputTest, ConfigurationFailPointsNameTheDevice) {
    // Each point is named "<method>.Keyboard"; all of them are armed for a single failure.
    const char* points[] = {"SetDataFormat.Keyboard", "SetCooperativeLevel.Keyboard", "SetProperty.Keyboard",
                            "Acquire.Keyboard", "GetDeviceState.Keyboard", "GetDeviceData.Keyboard"};
    IDirectInputDevice8A* keyboard = MakeDevice(GUID_SysKeyboard, 4);
    ASSERT_NE(keyboard, nullptr);
    // Unacquired so that the configuration calls below are allowed to reach their fail points.
    keyboard->Unacquire();
    for (const char* point : points) FailPointArm(point, E_FAIL, 1);
    DIPROPDWORD prop{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 8};
    BYTE keys[256];
    DIDEVICEOBJECTDATA record;
    DWORD count = 1;
    EXPECT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), E_FAIL);
    EXPECT_EQ(keyboard->SetCooperativeLevel(WINDOW, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), E_FAIL);
    EXPECT_EQ(keyboard->SetProperty(DIPROP_BUFFERSIZE, &prop.diph), E_FAIL);
    // The failed Acquire uses up its point, and the second Acquire succeeds, which the two reads
    // need.
    EXPECT_EQ(keyboard->Acquire(), E_FAIL);
    EXPECT_EQ(keyboard->Acquire(), DI_OK);
    EXPECT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), E_FAIL);
    EXPECT_EQ(keyboard->GetDeviceData(sizeof(record), &record, &count, 0), E_FAIL);
    // Each point fired once; the mouse's points were never armed.
    count = 1;
    EXPECT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DI_OK);
    EXPECT_EQ(keyboard->GetDeviceData(sizeof(record), &record, &count, 0), DI_OK);
}

// ---- Keyboard ------------------------------------------------------------------------
TEST_F(DirectInputTest, KeyboardStateAndEventsFollowPressesAndReleasesInOrder) {
    // Times 10 to 13 let the check below match each record to the press or release that made it.
    IDirectInputDevice8A* keyboard = MakeDevice(GUID_SysKeyboard, 100);
    ASSERT_NE(keyboard, nullptr);
    Press(SDL_SCANCODE_LEFT, 10);
    Press(SDL_SCANCODE_SPACE, 11);
    Press(SDL_SCANCODE_LEFT, 12);  // a repeat: no event, no change
    Lift(SDL_SCANCODE_LEFT, 13);

    BYTE keys[256];
    ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DI_OK);
    // Left went down, repeated and came back up, so only space is down.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(keys[i], i == DIK_SPACE ? 0x80 : 0) << i;

    const struct {
        DWORD ofs, data, time;
    } expected[] = {{DIK_LEFT, 0x80, 10}, {DIK_SPACE, 0x80, 11}, {DIK_LEFT, 0x00, 13}};
    DWORD lastSequence = 0;
    // One at a time, oldest first, as the program reads them.
    for (const auto& e : expected) {
        std::vector<DIDEVICEOBJECTDATA> got = ReadEvents(keyboard, 1);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].dwOfs, e.ofs);
        EXPECT_EQ(got[0].dwData, e.data);
        EXPECT_EQ(got[0].dwTimeStamp, e.time);
        // Sequence numbers only grow, so records of one device can be put in order by them.
        EXPECT_GT(got[0].dwSequence, lastSequence);
        lastSequence = got[0].dwSequence;
    }
    // After the three real changes the buffer is empty; the repeated press added nothing.
    EXPECT_TRUE(ReadEvents(keyboard, 1).empty());
}

TEST_F(DirectInputTest, ScancodesBecomeTheirKeyCodes) {
    IDirectInputDevice8A* keyboard = MakeDevice(GUID_SysKeyboard, 100);
    ASSERT_NE(keyboard, nullptr);
    const struct {
        SDL_Scancode scancode;
        int dik;
    } cases[] = {{SDL_SCANCODE_ESCAPE, DIK_ESCAPE}, {SDL_SCANCODE_1, DIK_1},      {SDL_SCANCODE_0, DIK_0},
                 {SDL_SCANCODE_Z, DIK_Z},           {SDL_SCANCODE_SPACE, DIK_SPACE},
                 {SDL_SCANCODE_LEFT, DIK_LEFT},     {SDL_SCANCODE_RIGHT, DIK_RIGHT},
                 {SDL_SCANCODE_UP, DIK_UP},         {SDL_SCANCODE_DOWN, DIK_DOWN},
                 {SDL_SCANCODE_RETURN, DIK_RETURN}, {SDL_SCANCODE_KP_ENTER, DIK_NUMPADENTER},
                 {SDL_SCANCODE_LCTRL, DIK_LCONTROL}, {SDL_SCANCODE_RALT, DIK_RMENU},
                 {SDL_SCANCODE_F12, DIK_F12},       {SDL_SCANCODE_INTERNATIONAL3, DIK_YEN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dik);
        Press(c.scancode);
        // Up to 4 records are read, but exactly one must come back for each single press.
        std::vector<DIDEVICEOBJECTDATA> got = ReadEvents(keyboard, 4);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].dwOfs, static_cast<DWORD>(c.dik));
        // The lift is read away so that the next case starts with an empty buffer and no key down.
        Lift(c.scancode);
        ReadEvents(keyboard, 4);
    }
    // A key without a code gives nothing.
    Press(SDL_SCANCODE_UNKNOWN);
    Press(static_cast<SDL_Scancode>(SDL_NUM_SCANCODES + 5));
    EXPECT_TRUE(ReadEvents(keyboard, 4).empty());
}

TEST_F(DirectInputTest, FullBufferKeepsOlderEventsAndReportsOverflowOnce) {
    // A buffer of 2 records, so the third press overflows.
    IDirectInputDevice8A* keyboard = MakeDevice(GUID_SysKeyboard, 2);
    ASSERT_NE(keyboard, nullptr);
    Press(SDL_SCANCODE_A);
    Press(SDL_SCANCODE_B);
    Press(SDL_SCANCODE_C);  // dropped: the buffer holds two

    // Peeking shows without taking.
    DIDEVICEOBJECTDATA peeked[4];
    DWORD count = 4;
    // Peeking reports the overflow and the two records held. The read below sees DI_BUFFEROVERFLOW
    // again, so peeking neither removes records nor clears the overflow.
    EXPECT_EQ(keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), peeked, &count, DIGDD_PEEK), DI_BUFFEROVERFLOW);
    EXPECT_EQ(count, 2u);

    HRESULT hr;
    std::vector<DIDEVICEOBJECTDATA> got = ReadEvents(keyboard, 4, &hr);
    EXPECT_EQ(hr, DI_BUFFEROVERFLOW);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].dwOfs, static_cast<DWORD>(DIK_A));
    EXPECT_EQ(got[1].dwOfs, static_cast<DWORD>(DIK_B));
    // The overflow is reported on one taking read only; the next read is DI_OK.
    ReadEvents(keyboard, 4, &hr);
    EXPECT_EQ(hr, DI_OK);
    // The dropped key is still down in the immediate state.
    BYTE keys[256];
    ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DI_OK);
    // C was dropped from the buffer only; the immediate state still tracks it.
    EXPECT_EQ(keys[DIK_C], 0x80);

    // A null record array with a count takes events without copying them.
    Lift(SDL_SCANCODE_A);
    Lift(SDL_SCANCODE_B);
    count = 1;
    EXPECT_EQ(keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), nullptr, &count, 0), DI_OK);
    EXPECT_EQ(count, 1u);
    got = ReadEvents(keyboard, 4);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].dwOfs, static_cast<DWORD>(DIK_B));
}

TEST_F(DirectInputTest, BufferedReadsNeedABufferAndTheRecordSize) {
    // A size of 0 leaves this keyboard unbuffered.
    IDirectInputDevice8A* keyboard = MakeDevice(GUID_SysKeyboard, 0);
    ASSERT_NE(keyboard, nullptr);
    DIDEVICEOBJECTDATA record;
    DWORD count = 1;
    EXPECT_EQ(keyboard->GetDeviceData(sizeof(record), &record, &count, 0), DIERR_NOTBUFFERED);
    // The record size must be exactly sizeof(DIDEVICEOBJECTDATA), and the count pointer must be
    // given.
    EXPECT_EQ(keyboard->GetDeviceData(24, &record, &count, 0), DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->GetDeviceData(sizeof(record), &record, nullptr, 0), DIERR_INVALIDPARAM);
    BYTE keys[256];
    // The state size must be exactly 256 (255 is refused), and the destination must not be null.
    EXPECT_EQ(keyboard->GetDeviceState(255, keys), DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->GetDeviceState(256, nullptr), DIERR_INVALIDPARAM);
}

TEST_F(DirectInputTest, ReadsPumpTheWindowSystemFirst) {
    IDirectInputDevice8A* keyboard = MakeDevice(GUID_SysKeyboard, 10);
    ASSERT_NE(keyboard, nullptr);
    // Only queued, not delivered. GetDeviceState pumps before it copies the state, so Z shows as
    // down.
    g_Fake.pending.push_back(Key(host::InputEvent::KeyDown, SDL_SCANCODE_Z, 5));
    BYTE keys[256];
    ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DI_OK);
    EXPECT_EQ(keys[DIK_Z], 0x80);
    EXPECT_GE(g_Fake.pumps, 1);
}

// ---- Foreground rule ------------------------------------------------------------------
TEST_F(DirectInputTest, ForegroundDeviceIsLostInTheBackgroundAndComesBackInFront) {
    IDirectInputDevice8A* keyboard = MakeDevice(GUID_SysKeyboard, 10);
    ASSERT_NE(keyboard, nullptr);
    // Space is down before the focus leaves.
    Press(SDL_SCANCODE_SPACE);
    LoseFocus();
    BYTE keys[256];
    DIDEVICEOBJECTDATA record;
    DWORD count = 1;
    // Lost while acquired: every read says so until it is acquired again.
    EXPECT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DIERR_INPUTLOST);
    EXPECT_EQ(keyboard->GetDeviceData(sizeof(record), &record, &count, 0), DIERR_INPUTLOST);
    EXPECT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DIERR_INPUTLOST);
    // Acquire fails while the window is still in the background.
    EXPECT_EQ(keyboard->Acquire(), DIERR_OTHERAPPHASPRIO);
    // Keys pressed in the background reach nobody.
    Press(SDL_SCANCODE_Z);
    Lift(SDL_SCANCODE_Z);

    g_Fake.foreground = true;
    // Acquiring again starts clean. Space, pressed before the loss, is up, and the buffer holds
    // nothing from before or during the background.
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DI_OK);
    // Space went down before the focus left: it is not stuck down now.
    EXPECT_EQ(keys[DIK_SPACE], 0);
    count = 1;
    EXPECT_EQ(keyboard->GetDeviceData(sizeof(record), &record, &count, 0), DI_OK);
    EXPECT_EQ(count, 0u);

    // Released by the program: not acquired, not lost.
    keyboard->Unacquire();
    EXPECT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DIERR_NOTACQUIRED);
}

TEST_F(DirectInputTest, WindowLeavingTheForegroundWithoutAnEventIsSeenAtTheNextRead) {
    // No FocusLost is delivered here. The read finds the lost focus itself through the foreground
    // query.
    IDirectInputDevice8A* mouse = MakeDevice(GUID_SysMouse, 16);
    ASSERT_NE(mouse, nullptr);
    g_Fake.foreground = false;  // e.g. minimised
    DIMOUSESTATE2 state;
    EXPECT_EQ(mouse->GetDeviceState(sizeof(state), &state), DIERR_INPUTLOST);
    g_Fake.foreground = true;
    EXPECT_EQ(mouse->Acquire(), DI_OK);
    EXPECT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
}

TEST_F(DirectInputTest, NeverAcquiredDeviceIsNotAcquiredAndBackgroundDevicesStay) {
    IDirectInputDevice8A* keyboard = nullptr;
    ASSERT_EQ(m_pDI->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr), DI_OK);
    m_Devices.push_back(keyboard);
    BYTE keys[256];
    // A device never acquired reads as DIERR_NOTACQUIRED, even with no format set.
    EXPECT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DIERR_NOTACQUIRED);

    // A background device can be acquired while the window is not in front, and FocusLost does not
    // make it lost.
    g_Fake.foreground = false;
    IDirectInputDevice8A* background = MakeDevice(GUID_SysKeyboard, 10, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
    ASSERT_NE(background, nullptr);
    LoseFocus();
    EXPECT_EQ(background->GetDeviceState(sizeof(keys), keys), DI_OK);
}

// ---- Mouse ----------------------------------------------------------------------------
TEST_F(DirectInputTest, MouseSumsMotionBetweenReadsAndBuffersEveryChange) {
    IDirectInputDevice8A* mouse = MakeDevice(GUID_SysMouse, 16);
    ASSERT_NE(mouse, nullptr);
    // Motion adds up to x = 3 + 4 = 7 and y = -2 + 0 = -2, and the one wheel step reads as -120.
    // Button 1 stays down, button 0 goes down and then up, and button 9 is ignored.
    dinput_host::DeliverEvent(MouseEvent(host::InputEvent::MouseMotion, 0, 3, -2));
    dinput_host::DeliverEvent(MouseEvent(host::InputEvent::MouseMotion, 0, 4, 0));
    dinput_host::DeliverEvent(MouseEvent(host::InputEvent::MouseButtonDown, 1, 0, 0));
    dinput_host::DeliverEvent(MouseEvent(host::InputEvent::MouseWheel, 0, 0, -1));
    dinput_host::DeliverEvent(MouseEvent(host::InputEvent::MouseButtonDown, 0, 0, 0));
    dinput_host::DeliverEvent(MouseEvent(host::InputEvent::MouseButtonUp, 0, 0, 0));
    dinput_host::DeliverEvent(MouseEvent(host::InputEvent::MouseButtonDown, 9, 0, 0));  // no such button

    DIMOUSESTATE2 state;
    // 16 bytes, a state without the extra buttons, is refused; only the 20-byte DIMOUSESTATE2 is
    // accepted.
    EXPECT_EQ(mouse->GetDeviceState(16, &state), DIERR_INVALIDPARAM);
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.lX, 7);
    EXPECT_EQ(state.lY, -2);
    EXPECT_EQ(state.lZ, -120);
    const BYTE buttons[8] = {0, 0x80, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(memcmp(state.rgbButtons, buttons, 8), 0);
    // Motion is counted from the last read.
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.lX, 0);
    EXPECT_EQ(state.lY, 0);
    EXPECT_EQ(state.lZ, 0);
    EXPECT_EQ(state.rgbButtons[1], 0x80);

    // Each nonzero axis of a motion event gives its own record: (3, -2) gives X and Y, and (4, 0)
    // gives only X. Negative values are stored as their DWORD bit pattern. Button 9 gives no
    // record, which makes seven in all.
    const struct {
        DWORD ofs;
        DWORD data;
    } expected[] = {{DIMOFS_X, 3},          {DIMOFS_Y, static_cast<DWORD>(-2)}, {DIMOFS_X, 4},
                    {DIMOFS_BUTTON1, 0x80}, {DIMOFS_Z, static_cast<DWORD>(-120)}, {DIMOFS_BUTTON0, 0x80},
                    {DIMOFS_BUTTON0, 0}};
    std::vector<DIDEVICEOBJECTDATA> got = ReadEvents(mouse, 16);
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].dwOfs, expected[i].ofs);
        EXPECT_EQ(got[i].dwData, expected[i].data);
    }
}

TEST_F(DirectInputTest, EveryDeviceSeesEveryEvent) {
    // Each device has its own buffer, so one keypress appears in both, and reading one does not
    // take it from the other.
    IDirectInputDevice8A* first = MakeDevice(GUID_SysKeyboard, 4);
    IDirectInputDevice8A* second = MakeDevice(GUID_SysKeyboard, 4);
    ASSERT_TRUE(first && second);
    Press(SDL_SCANCODE_X);
    EXPECT_EQ(ReadEvents(first, 4).size(), 1u);
    EXPECT_EQ(ReadEvents(second, 4).size(), 1u);
}

}  // namespace
