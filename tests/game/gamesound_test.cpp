// The sound set: requests take free voices, the update starts them, and a
// sound whose twenty voices are busy drops further requests.
#include "CDSoundManager.h"
#include "Globals.h"
#include "game_parts.h"
#include "testing/audio.h"

namespace game_test {
namespace {

using GameSoundTest = GameParts;

TEST_F(GameSoundTest, EveryVoiceHasItsOwnBuffer) {
    for (int s = 0; s < MAX_SOUND; ++s)
        for (int v = 0; v < MAX_VOICE; ++v) {
            int id = sound.GetVoice(s, v).m_ID.Get();
            EXPECT_NE(g_DSoundManager.GetSound(id), nullptr) << s << "," << v;
            for (int w = 0; w < v; ++w) EXPECT_NE(sound.GetVoice(s, w).m_ID.Get(), id);
        }
}

TEST_F(GameSoundTest, TwentyVoicesPerSoundThenRequestsAreDropped) {
    for (int i = 0; i < MAX_VOICE; ++i) {
        EXPECT_EQ(sound.FindFreeVoice(SOUND_BLAST), i);
        ASSERT_TRUE(sound.Request(SOUND_BLAST));
    }
    EXPECT_FALSE(sound.Request(SOUND_BLAST));  // all twenty pending
    EXPECT_TRUE(sound.Request(SOUND_MISSILE));  // other sounds have their own voices
    EXPECT_TRUE(sound.Update());
    for (int v = 0; v < MAX_VOICE; ++v) {
        EXPECT_FALSE(sound.GetVoice(SOUND_BLAST, v).m_bPending);
        EXPECT_TRUE(g_DSoundManager.IsPlaying(sound.GetVoice(SOUND_BLAST, v).m_ID, false));
    }
    EXPECT_FALSE(sound.Request(SOUND_BLAST));  // all twenty playing
    // Once the voices have played to the end, requests succeed again.
    testing_api::PullAudio(10000);
    EXPECT_EQ(sound.FindFreeVoice(SOUND_BLAST), 0);
    EXPECT_TRUE(sound.Request(SOUND_BLAST));
    sound.Reset();
    EXPECT_FALSE(sound.GetVoice(SOUND_BLAST, 0).m_bPending);
}

}  // namespace
}  // namespace game_test
