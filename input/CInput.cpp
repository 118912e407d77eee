/*
 * Owns the DirectInput interface: Create makes it and lends it to the keyboard and mouse, Acquire
 * forwards to both, and the getters hand out the members themselves.
 */
#include "CInput.h"

#include "ErrorLog.h"

CInput::CInput() : m_pDI(nullptr) {}

CInput::~CInput() {
    // The interface first; the members (mouse, then keyboard) release their devices after.
    if (m_pDI) {
        m_pDI->Release();
        m_pDI = nullptr;
    }
}

bool CInput::Create(HWND hWnd, HINSTANCE hInstance) {
    if (FAILED(DirectInput8Create(hInstance, DIRECTINPUT_VERSION, IID_IDirectInput8A,
                                  reinterpret_cast<void**>(&m_pDI), nullptr))) {
        MsgBox("エラー", "DirectInput の作成に失敗しました");
        return false;
    }
    // Keyboard first, then mouse; a failure only shows its box, so the second device is still
    // tried.
    if (!m_Keyboard.Create(hWnd, m_pDI)) MsgBox("エラー", "キーボード・デバイスの作成に失敗しました");
    if (!m_Mouse.Create(hWnd, m_pDI)) MsgBox("エラー", "マウス・デバイスの作成に失敗しました");
    return true;
}

void CInput::Acquire() {
    m_Keyboard.Acquire();
    m_Mouse.Acquire();
}

CKeyboard* CInput::GetKeyboard() { return &m_Keyboard; }

CMouse* CInput::GetMouse() { return &m_Mouse; }
