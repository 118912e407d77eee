// The game scene: owns the seven components, spawns meteors and stars,
// updates and draws everything once per frame, and ends the game.
#pragma once

class CJet;
class CWeapon;
class CStar;
class CMeteo;
class CBlast;
class CGameSound;
class CNumber;

class CGame {
public:
    CGame();
    virtual ~CGame();

    // Window size, title, vertical sync and the random seed; before the window exists.
    void Init();
    // Creates the components (they load their pictures and sounds); before the first frame.
    void Create();
    // One frame of play; false once the game is over and its box has been closed.
    bool Update();
    // Draws every component, between the device's begin and end of scene.
    void Draw();

    // The rank title shown in the game-over box for a final score.
    static const char* GetRankText(int score);

    // The components, for inspection by tests and benchmarks (null before Create).
    CJet* GetJet() { return m_pJet; }
    CWeapon* GetWeapon() { return m_pWeapon; }
    CStar* GetStar() { return m_pStar; }
    CMeteo* GetMeteo() { return m_pMeteo; }
    CBlast* GetBlast() { return m_pBlast; }
    CGameSound* GetSound() { return m_pSound; }
    CNumber* GetNumber() { return m_pNumber; }

private:
    CGame(const CGame&) = delete;
    CGame& operator=(const CGame&) = delete;

    CJet* m_pJet;
    CWeapon* m_pWeapon;
    CStar* m_pStar;
    CMeteo* m_pMeteo;
    CBlast* m_pBlast;
    CGameSound* m_pSound;
    CNumber* m_pNumber;
};
