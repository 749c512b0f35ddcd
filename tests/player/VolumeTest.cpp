/*
 * Checks how the volume controller converts a 0 to 100 volume and a -100 to 100 balance into two
 * 16-bit channel levels, and how it converts them back. It then checks the controller over a fake
 * mixer and with no mixer at all. RecordingMixer stores the last mute state and levels and reports
 * them back. It starts muted at 30000 and 15000, so the controller's unmuting and reading at
 * construction can be seen.
 */
#include "VolumeController.h"

#include <gtest/gtest.h>

namespace {
// Stands in for a sound card, which these machines do not have.
struct RecordingMixer : TMixer {
    long left = 30000, right = 15000;
    bool muted = true;
    bool setMute(bool m) override {
        muted = m;
        return true;
    }
    bool setLevels(long l, long r) override {
        left = l;
        right = r;
        return true;
    }
    bool levels(long& l, long& r) const override {
        l = left;
        r = right;
        return true;
    }
};
}  // namespace

TEST(Volume, ChannelArithmetic) {
    const struct {
        int volume, balance;
        long left, right;
    } cases[] = {
        {100, 0, 65535, 65535}, {50, 0, 32767, 32767}, {50, -50, 32767, 16383},
        {50, 50, 16383, 32767}, {0, 0, 0, 0},          {100, -100, 65535, 0},
    };
    // By these cases, volume scales the louder channel to 65535 times v over 100, truncated, so 50
    // gives 32767. Balance lowers the other side by its percentage: -50 halves the right channel
    // to 16383, and +50 does the same to the left.
    for (const auto& c : cases) {
        long l = -1, r = -1;
        TssVolumeController::LevelsFor(c.volume, c.balance, l, r);
        EXPECT_EQ(l, c.left) << c.volume << " " << c.balance;
        EXPECT_EQ(r, c.right) << c.volume << " " << c.balance;
    }
    // Volume is read from the louder channel: 32767 times 100 over 65535 is 49.99, truncated to
    // 49, so a round trip can lose one.
    EXPECT_EQ(TssVolumeController::VolumeOf(32767, 16383), 49);
    EXPECT_EQ(TssVolumeController::BalanceOf(32767, 16383), -50);
    // Two silent channels give balance 0 instead of dividing by zero.
    EXPECT_EQ(TssVolumeController::BalanceOf(0, 0), 0);
}

TEST(Volume, ControllerUnmutesReadsAndIgnoresValuesOutOfRange) {
    auto mixer = std::make_unique<RecordingMixer>();
    RecordingMixer* m = mixer.get();
    TssVolumeController volume(std::move(mixer));
    EXPECT_FALSE(m->muted);
    EXPECT_EQ(volume.Volume(), 45);    // 30000 * 100 / 65535
    EXPECT_EQ(volume.Balance(), -50);  // (15000 - 30000) * 100 / 30000
    volume.setBalance(0);
    volume.setVolume(50);
    EXPECT_EQ(m->left, 32767);
    EXPECT_EQ(m->right, 32767);
    // Values outside 0 to 100 and -100 to 100 are ignored, leaving 50 and 0.
    volume.setVolume(101);
    volume.setBalance(-101);
    EXPECT_EQ(volume.Volume(), 50);
    EXPECT_EQ(volume.Balance(), 0);

    // With no mixer the controller still remembers and reports the volume set.
    TssVolumeController none(nullptr);  // no mixer on this machine: nothing breaks
    none.setVolume(80);
    EXPECT_FALSE(none.hasMixer());
    EXPECT_EQ(none.Volume(), 80);
}
