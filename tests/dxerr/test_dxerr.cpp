// DXGetErrorString9: documented values give their constant's name, shared
// values one fixed name, anything else "Unknown".
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <dxerr9.h>

namespace {

struct NameCase {
    uint32_t value;
    const char* name;
};

// Values as documented for each constant (not taken from our own headers).
const NameCase KNOWN_CODES[] = {
    {0x00000000, "S_OK"},
    {0x00000001, "S_FALSE"},
    {0x80004001, "E_NOTIMPL"},
    {0x80004002, "E_NOINTERFACE"},
    {0x80004003, "E_POINTER"},
    {0x80004004, "E_ABORT"},
    {0x80004005, "E_FAIL"},
    {0x8000FFFF, "E_UNEXPECTED"},
    {0x80070005, "E_ACCESSDENIED"},
    {0x80070006, "E_HANDLE"},
    {0x8007000E, "E_OUTOFMEMORY"},
    {0x80070057, "E_INVALIDARG"},
    {0x80040110, "CLASS_E_NOAGGREGATION"},
    {0x80040154, "REGDB_E_CLASSNOTREG"},
    {0x88760868, "D3DERR_DEVICELOST"},
    {0x88760869, "D3DERR_DEVICENOTRESET"},
    {0x8876086A, "D3DERR_NOTAVAILABLE"},
    {0x8876086C, "D3DERR_INVALIDCALL"},
    {0x8876086D, "D3DERR_DRIVERINVALIDCALL"},
    {0x8876017C, "D3DERR_OUTOFVIDEOMEMORY"},
    {0x8876021C, "D3DERR_WASSTILLDRAWING"},
    {0x88760818, "D3DERR_WRONGTEXTUREFORMAT"},
    {0x88760827, "D3DERR_DRIVERINTERNALERROR"},
    {0x0876086F, "D3DOK_NOAUTOGEN"},
    {0x88760B54, "D3DXERR_CANNOTMODIFYINDEXBUFFER"},
    {0x88760B55, "D3DXERR_INVALIDMESH"},
    {0x88760B59, "D3DXERR_INVALIDDATA"},
    {0x88760B5C, "D3DXERR_CANNOTREMOVELASTITEM"},
    {0x0878000A, "DS_NO_VIRTUALIZATION"},
    {0x8878000A, "DSERR_ALLOCATED"},
    {0x8878001E, "DSERR_CONTROLUNAVAIL"},
    {0x88780032, "DSERR_INVALIDCALL"},
    {0x88780046, "DSERR_PRIOLEVELNEEDED"},
    {0x88780064, "DSERR_BADFORMAT"},
    {0x88780078, "DSERR_NODRIVER"},
    {0x88780096, "DSERR_BUFFERLOST"},
    {0x887800BE, "DSERR_DS8_REQUIRED"},
    {0x88781161, "DSERR_OBJECTNOTFOUND"},
    {0x00000002, "DI_POLLEDDEVICE"},
    {0x8007001E, "DIERR_INPUTLOST"},
    {0x8007000C, "DIERR_NOTACQUIRED"},
    {0x80070015, "DIERR_NOTINITIALIZED"},
    {0x800700AA, "DIERR_ACQUIRED"},
    {0x8007047E, "DIERR_OLDDIRECTINPUTVERSION"},
    {0x80070481, "DIERR_BETADIRECTINPUTVERSION"},
    {0x80040207, "DIERR_NOTBUFFERED"},
    {0x80040209, "DIERR_UNPLUGGED"},
};

TEST(DXGetErrorString9, NamesEachDocumentedCode) {
    for (const NameCase& c : KNOWN_CODES) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(DXGetErrorString9(static_cast<HRESULT>(c.value)), c.name);
    }
}

// Constants that share a value with another: the answer is one fixed name,
// the system's where the value is a system code.
const NameCase SHARED_CODES[] = {
    {0x80070057, "E_INVALIDARG"},           // DSERR_INVALIDPARAM, DIERR_INVALIDPARAM
    {0x80004005, "E_FAIL"},                 // DSERR_GENERIC, DIERR_GENERIC
    {0x8007000E, "E_OUTOFMEMORY"},          // DSERR_OUTOFMEMORY, DIERR_OUTOFMEMORY
    {0x80004001, "E_NOTIMPL"},              // DSERR_UNSUPPORTED, DIERR_UNSUPPORTED
    {0x80070005, "E_ACCESSDENIED"},         // DIERR_OTHERAPPHASPRIO, DSERR_ACCESSDENIED
    {0x80040110, "CLASS_E_NOAGGREGATION"},  // DSERR_NOAGGREGATION
    {0x80040154, "REGDB_E_CLASSNOTREG"},    // DIERR_DEVICENOTREG
    {0x00000001, "S_FALSE"},                // DI_BUFFEROVERFLOW, DI_NOEFFECT
    {0x00000000, "S_OK"},                   // D3D_OK, DS_OK, DI_OK
    {0x80070002, "DIERR_NOTFOUND"},         // DIERR_OBJECTNOTFOUND
};

TEST(DXGetErrorString9, SharedValuesGiveOneStableName) {
    for (const NameCase& c : SHARED_CODES) {
        SCOPED_TRACE(c.name);
        const char* first = DXGetErrorString9(static_cast<HRESULT>(c.value));
        EXPECT_STREQ(first, c.name);
        // The text is static: a second call gives the same pointer.
        EXPECT_EQ(DXGetErrorString9(static_cast<HRESULT>(c.value)), first);
    }
}

TEST(DXGetErrorString9, SystemMacrosOfTheWindowHeaderAreNamed) {
    EXPECT_STREQ(DXGetErrorString9(S_OK), "S_OK");
    EXPECT_STREQ(DXGetErrorString9(E_FAIL), "E_FAIL");
    EXPECT_STREQ(DXGetErrorString9(E_INVALIDARG), "E_INVALIDARG");
    EXPECT_STREQ(DXGetErrorString9(E_OUTOFMEMORY), "E_OUTOFMEMORY");
    EXPECT_STREQ(DXGetErrorString9(CLASS_E_NOAGGREGATION), "CLASS_E_NOAGGREGATION");
}

TEST(DXGetErrorString9, OtherValuesAreUnknown) {
    // Neighbours of real codes, a facility with no names, and extremes.
    const uint32_t unknown[] = {0x12345678, 0x88760800, 0x88760817, 0x8876086E, 0x88780000,
                                0x88780001, 0x80070000, 0xFFFFFFFF, 0x7FFFFFFF, 0x00000005,
                                0x80040211, 0x08760868};
    for (uint32_t value : unknown) {
        SCOPED_TRACE(value);
        EXPECT_STREQ(DXGetErrorString9(static_cast<HRESULT>(value)), "Unknown");
    }
}

}  // namespace
