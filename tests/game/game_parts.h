// A fresh set of the game's components for each test, over the shared world.
#pragma once

#include <gtest/gtest.h>

#include <dinput.h>

#include "CBlast.h"
#include "CGameSound.h"
#include "CJet.h"
#include "CMeteo.h"
#include "CNumber.h"
#include "CStar.h"
#include "CWeapon.h"
#include "game_world.h"

namespace game_test {

class GameParts : public ::testing::Test {
protected:
    int ActiveShots() const {
        int n = 0;
        for (int i = 0; i < MAX_SHOT; ++i) n += weapon.GetShot(i).m_bActive;
        return n;
    }
    int ActiveMeteors(int kind = -1) const {
        int n = 0;
        for (int i = 0; i < MAX_METEO; ++i) {
            const METEO_DATA& m = meteo.GetMeteo(i);
            n += m.m_bActive && (kind < 0 || m.m_nKind == kind);
        }
        return n;
    }
    int ActiveBlasts() const {
        int n = 0;
        for (int i = 0; i < MAX_BLAST; ++i) n += blast.GetBlast(i).m_bActive;
        return n;
    }
    int PendingVoices(int s) const {
        int n = 0;
        for (int v = 0; v < MAX_VOICE; ++v) n += sound.GetVoice(s, v).m_bPending;
        return n;
    }
    // The jet's timers are statics of its module and outlive a test: one long
    // frame with the fire key held fires (resetting the fire timer) and ends
    // any invulnerability. The shot and its sound are then cleared away.
    void SettleJet() {
        Step(1100);
        jet.Update(Keys().Set(DIK_SPACE, KEY_HELD), weapon, blast, meteo, sound, number);
        Step(0);
        weapon.Reset();
        sound.Reset();
    }
    bool JetUpdate(const BYTE* keys) { return jet.Update(keys, weapon, blast, meteo, sound, number); }
    void MeteoUpdate() { meteo.Update(weapon, blast, sound, number); }

    CWeapon weapon;
    CMeteo meteo;
    CBlast blast;
    CGameSound sound;
    CNumber number;
    CJet jet;
    CStar star;
};

}  // namespace game_test
