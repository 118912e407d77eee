// The system keyboard: 256 key bytes (0x80 while down) indexed by DIK_ code,
// and a buffered event for every press and release (never for repeats).
#include <cstring>

#include "device.h"

namespace dinput_impl {
namespace {

class Keyboard : public DeviceBase {
public:
    Keyboard() : DeviceBase("Keyboard", &c_dfDIKeyboard) {}

protected:
    void HandleEvent(const host::InputEvent& event) override {
        if (event.kind != host::InputEvent::KeyDown && event.kind != host::InputEvent::KeyUp) return;
        const int dik = DikFromScancode(event.scancode);
        if (dik == 0) return;
        const BYTE state = event.kind == host::InputEvent::KeyDown ? 0x80 : 0x00;
        // Only changes are events: a second "down" for a held key is a repeat.
        if (m_Keys[dik] == state) return;
        m_Keys[dik] = state;
        PushEvent(static_cast<DWORD>(dik), state, event.timeMs);
    }

    void ReadState(void* data) override { memcpy(data, m_Keys, sizeof(m_Keys)); }

    void ClearState() override { memset(m_Keys, 0, sizeof(m_Keys)); }

    void RestartCounting() override {}

private:
    BYTE m_Keys[256] = {};
};

}  // namespace

DeviceBase* CreateKeyboardDevice() { return new Keyboard(); }

}  // namespace dinput_impl
