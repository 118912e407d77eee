// Reference counting and QueryInterface of the stand-ins' COM objects, written once.
//
// An object derives from ComObject<Interface, Also...>: it implements Interface and also
// answers QueryInterface for each of Also (the interfaces Interface derives from) and for
// IUnknown. Each interface names its identifier through ComInterfaceId, next to where
// the interface is declared. An object starts with one reference; the last Release calls
// FinalRelease, which deletes it unless the object keeps itself alive for a while longer.
#pragma once

#include <windows.h>

// The identifier of an interface: specialise with `static constexpr GUID value`.
template <typename Interface>
struct ComInterfaceId;

template <>
struct ComInterfaceId<IUnknown> {
    static constexpr GUID value{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
};

template <typename Interface, typename... Also>
class ComObject : public Interface {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (riid == ComInterfaceId<IUnknown>::value || riid == ComInterfaceId<Interface>::value ||
            ((riid == ComInterfaceId<Also>::value) || ...)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_RefCount; }
    ULONG Release() override {
        ULONG count = --m_RefCount;
        if (count == 0) FinalRelease();
        return count;
    }

protected:
    ComObject() = default;
    ~ComObject() override = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    // Called when the last reference is released.
    virtual void FinalRelease() { delete this; }
    ULONG RefCount() const { return m_RefCount; }

private:
    ULONG m_RefCount = 1;
};
