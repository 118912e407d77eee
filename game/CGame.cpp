/*
 * Owns the seven components through pointers and runs one frame of play. Spawn timers add meteors
 * and stars, each component updates in a fixed order, and the draw pass layers them back to front.
 * The game-over state lives in a file-level flag, set when the jet reports that it has lost its
 * last life.
 */
#include "CGame.h"

#include <cstdlib>
#include <ctime>

#include "CBlast.h"
#include "CD3D.h"
#include "CGameSound.h"
#include "CInput.h"
#include "CJet.h"
#include "CMeteo.h"
#include "CNumber.h"
#include "CStar.h"
#include "CWeapon.h"
#include "CWindow.h"
#include "ErrorLog.h"
#include "Globals.h"

// Time since the last meteor and the last star, in hundredths of a second.
static float s_fMeteoTimer = 0.0f;
static float s_fStarTimer = 0.0f;
// Set when the jet has lost its last life; never cleared.
static bool s_bGameOver = false;

CGame::CGame()
    : m_pJet(nullptr), m_pWeapon(nullptr), m_pStar(nullptr), m_pMeteo(nullptr), m_pBlast(nullptr),
      m_pSound(nullptr), m_pNumber(nullptr) {}

// Deleting a null pointer does nothing, so this also holds when Create was never called.
CGame::~CGame() {
    delete m_pJet;
    delete m_pWeapon;
    delete m_pStar;
    delete m_pMeteo;
    delete m_pBlast;
    delete m_pSound;
    delete m_pNumber;
}

void CGame::Init() {
    g_Window.SetClientSize(800, 600);
    g_Window.SetTitle("ホシクダキ");
    g_Window.SetVSync(false);
    // Seeding from the clock makes the meteor, fragment, spin and star randomness differ between
    // runs.
    srand(static_cast<unsigned>(time(NULL)));
}

void CGame::Create() {
    m_pJet = new CJet;
    m_pWeapon = new CWeapon;
    m_pStar = new CStar;
    m_pMeteo = new CMeteo;
    m_pBlast = new CBlast;
    m_pSound = new CGameSound;
    m_pNumber = new CNumber;
}

const char* CGame::GetRankText(int score) {
    if (score < 50) return "もうだめぽ（；´Д｀)\n称号：ダメ人間";
    if (score < 100) return "まだまだ　だっつの((；ﾟДﾟ)\n称号：一般人";
    if (score < 200) return "ｷﾀ━━━(ﾟ∀ﾟ)━━━>ッ！！\n称号：ガキ大将";
    return "ｷﾀ Y⌒Y⌒Y⌒Y⌒Y⌒(｡A｡)!!!\n称号：マスター";
}

bool CGame::Update() {
    const BYTE* keys = g_Input.GetKeyboard()->GetState();
    float dt = g_Window.m_Timer.GetElapsedTime();

    // At most one meteor per frame; the time over the threshold is dropped.
    s_fMeteoTimer += dt * 100;
    // Every 2 s a large meteor starts 50 pixels above the top at x 0..799. It drifts -50..49
    // sideways and falls 50..99.
    if (s_fMeteoTimer > 200) {
        s_fMeteoTimer = 0;
        int x = rand() % 800;
        int vx = rand() % 100 - 50;
        int vy = rand() % 50 + 50;
        m_pMeteo->Add(static_cast<float>(x), -50.0f, static_cast<float>(vx), static_cast<float>(vy), METEO_LARGE);
    }
    s_fStarTimer += dt * 100;
    if (s_fStarTimer > 20) {
        s_fStarTimer = 0;
        m_pStar->AddRandom();
    }

    // Shots move first, so the jet's hit test and then the meteors see this frame's positions.
    // Sound comes last, so every effect requested this frame starts now.
    m_pWeapon->Update();
    if (!m_pJet->Update(keys, *m_pWeapon, *m_pBlast, *m_pMeteo, *m_pSound, *m_pNumber)) s_bGameOver = true;
    m_pMeteo->Update(*m_pWeapon, *m_pBlast, *m_pSound, *m_pNumber);
    m_pBlast->Update();
    m_pStar->Update();
    m_pSound->Update();

    if (s_bGameOver) {
        int score = m_pNumber->GetScore();
        MsgBox("げーむおーばー", "スコア = %d\n%s", score, GetRankText(score));
        return false;
    }
    return true;
}

void CGame::Draw() {
    g_D3D.m_TextureManager.SetFilter(D3DTEXF_LINEAR);
    m_pStar->Draw();
    m_pJet->Draw();
    m_pWeapon->Draw();
    m_pMeteo->Draw();
    m_pBlast->Draw();
    m_pNumber->Draw();
}
