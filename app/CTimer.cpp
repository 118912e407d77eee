#include "CTimer.h"

#include <windows.h>
#include <mmsystem.h>

// Clock readings shared by every timer (there is only one): the previous
// reading and the start of the current one-second window.
static DWORD s_dwLastTime = 0;
static DWORD s_dwWindowStart = 0;
static bool s_bStarted = false;

CTimer::CTimer() : m_nFPS(0), m_nFrameCount(0), m_fElapsedTime(0.0f) { timeBeginPeriod(1); }

CTimer::~CTimer() { timeEndPeriod(1); }

void CTimer::Update() {
    if (!s_bStarted) {
        s_bStarted = true;
        s_dwWindowStart = timeGetTime();
        s_dwLastTime = timeGetTime();
    }
    // Unsigned differences keep working across the clock's wrap-around.
    DWORD dwNow = timeGetTime();
    m_fElapsedTime = static_cast<float>(static_cast<float>(dwNow - s_dwLastTime) / 1000.0);
    s_dwLastTime = timeGetTime();
    ++m_nFrameCount;
    // At most one window closes per update; the start moves by exactly one
    // second, so a long pause is caught up one window per update.
    if (s_dwLastTime - s_dwWindowStart >= 1000) {
        s_dwWindowStart += 1000;
        m_nFPS = m_nFrameCount;
        m_nFrameCount = 0;
    }
}
