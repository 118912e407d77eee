// The link to the window system: which one is in use, the live devices, and
// the one input sink that hands every event to all of them.
#include <algorithm>
#include <vector>

#include <dinput_host.h>

#include "device.h"

namespace dinput_impl {
namespace {

const dinput_host::WindowSystem REAL_WINDOW_SYSTEM = {host::PumpEvents, host::IsWindowForeground,
                                                      host::AddInputSink};

// Never destroyed: the global input object releases its devices after
// function-local statics are gone.
std::vector<DeviceBase*>& LiveDevices() {
    static auto* devices = new std::vector<DeviceBase*>();
    return *devices;
}

const dinput_host::WindowSystem*& ActiveSystem() {
    static const dinput_host::WindowSystem* system = &REAL_WINDOW_SYSTEM;
    return system;
}

// The window systems the sink was given to: once to each, so that no event
// arrives twice.
std::vector<const dinput_host::WindowSystem*>& LinkedSystems() {
    static auto* systems = new std::vector<const dinput_host::WindowSystem*>();
    return *systems;
}

void Sink(const host::InputEvent& event, void*) { dinput_host::DeliverEvent(event); }

}  // namespace

const dinput_host::WindowSystem& ActiveWindowSystem() { return *ActiveSystem(); }

void RegisterDevice(DeviceBase* device) {
    auto& linked = LinkedSystems();
    if (std::find(linked.begin(), linked.end(), ActiveSystem()) == linked.end()) {
        ActiveSystem()->addInputSink(Sink, nullptr);
        linked.push_back(ActiveSystem());
    }
    LiveDevices().push_back(device);
}

void UnregisterDevice(DeviceBase* device) {
    auto& devices = LiveDevices();
    devices.erase(std::remove(devices.begin(), devices.end(), device), devices.end());
}

}  // namespace dinput_impl

namespace dinput_host {

void SetWindowSystem(const WindowSystem* system) {
    dinput_impl::ActiveSystem() = system ? system : &dinput_impl::REAL_WINDOW_SYSTEM;
}

void DeliverEvent(const host::InputEvent& event) {
    for (dinput_impl::DeviceBase* device : dinput_impl::LiveDevices()) device->OnEvent(event);
}

}  // namespace dinput_host
