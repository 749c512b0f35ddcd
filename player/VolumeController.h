// TssVolumeController, the player's volume, balance and mute over the system mixer (ALSA's "Master"
// control), with the arithmetic of the channel levels.
#pragma once

#include <QString>

#include <memory>

// The system mixer behind the volume controller: the master playback volume of the first
// sound card, as two channel levels of 0 to 65535, and its mute switch.
class TMixer {
  public:
    virtual ~TMixer() = default;
    virtual bool setMute(bool aMute) = 0;
    virtual bool setLevels(long aLeft, long aRight) = 0;
    virtual bool levels(long& aLeft, long& aRight) const = 0;
};

// The ALSA simple mixer's "Master" control of the default card; null when the machine has
// no such mixer (the reason goes to aWhy).
std::unique_ptr<TMixer> OpenAlsaMixer(QString* aWhy = nullptr);

// Volume (0..100), balance (-100..100) and mute of the system mixer, with the arithmetic
// of the channel levels. Without a mixer it keeps its values and changes nothing.
class TssVolumeController {
  public:
    explicit TssVolumeController(std::unique_ptr<TMixer> aMixer);

    bool hasMixer() const { return FMixer != nullptr; }
    bool Mute() const { return FMute; }
    void setMute(bool aMute);
    int Volume() const;
    void setVolume(int aVolume);
    int Balance() const;
    void setBalance(int aBalance);

    // The channel levels for a volume and balance, and back.
    static void LevelsFor(int aVolume, int aBalance, long& aLeft, long& aRight);
    static int VolumeOf(long aLeft, long aRight);
    static int BalanceOf(long aLeft, long aRight);

  private:
    void apply();
    void readBack();

    std::unique_ptr<TMixer> FMixer;
    bool FMute = false;
    int FVolume = 0;
    int FBalance = 0;
};
