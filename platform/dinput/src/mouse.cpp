// The system mouse: relative motion summed between reads of the immediate
// state, 8 buttons (0x80 while down), and buffered events for motion, wheel
// and buttons, with the DIMOFS_ offsets of DIMOUSESTATE2.
#include <cstring>

#include "device.h"

namespace dinput_impl {
namespace {

// One notch of the wheel, in the units the wheel axis reports.
const LONG WHEEL_NOTCH = 120;

class Mouse : public DeviceBase {
public:
    Mouse() : DeviceBase("Mouse", &c_dfDIMouse2) {}

protected:
    void HandleEvent(const host::InputEvent& event) override {
        switch (event.kind) {
        case host::InputEvent::MouseMotion:
            Move(DIMOFS_X, &m_State.lX, event.dx, event.timeMs);
            Move(DIMOFS_Y, &m_State.lY, event.dy, event.timeMs);
            break;
        case host::InputEvent::MouseWheel:
            Move(DIMOFS_Z, &m_State.lZ, event.dy * WHEEL_NOTCH, event.timeMs);
            break;
        case host::InputEvent::MouseButtonDown:
            SetButton(event.button, 0x80, event.timeMs);
            break;
        case host::InputEvent::MouseButtonUp:
            SetButton(event.button, 0x00, event.timeMs);
            break;
        default:
            break;
        }
    }

    void ReadState(void* data) override {
        memcpy(data, &m_State, sizeof(m_State));
        RestartCounting();
    }

    void ClearState() override {
        memset(m_State.rgbButtons, 0, sizeof(m_State.rgbButtons));
        RestartCounting();
    }

    void RestartCounting() override {
        m_State.lX = 0;
        m_State.lY = 0;
        m_State.lZ = 0;
    }

private:
    // Motion counts only while acquired (it is motion since the last read).
    void Move(DWORD offset, LONG* axis, int delta, DWORD timeMs) {
        if (delta == 0 || !IsAcquired()) return;
        *axis += delta;
        PushEvent(offset, static_cast<DWORD>(delta), timeMs);
    }

    void SetButton(int button, BYTE state, DWORD timeMs) {
        if (button < 0 || button >= 8) return;
        if (m_State.rgbButtons[button] == state) return;
        m_State.rgbButtons[button] = state;
        PushEvent(static_cast<DWORD>(DIMOFS_BUTTON0 + button), state, timeMs);
    }

    DIMOUSESTATE2 m_State = {};
};

}  // namespace

DeviceBase* CreateMouseDevice() { return new Mouse(); }

}  // namespace dinput_impl
