// Frame timer: the time between two frames and the frames counted per second.
#pragma once

class CTimer {
public:
    // Asks for a 1 ms resolution of the millisecond clock for the whole run.
    CTimer();
    virtual ~CTimer();

    // Measures the time since the previous update; called once per frame.
    void Update();

    // Seconds between the last two updates.
    float GetElapsedTime() const { return m_fElapsedTime; }
    // Updates counted in the last completed one-second window (0 before).
    int GetFPS() const { return m_nFPS; }

private:
    int m_nFPS;
    int m_nFrameCount;
    float m_fElapsedTime;
};
