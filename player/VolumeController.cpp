/*
 * Keeps a volume of 0..100 and a balance of -100..100 and turns them into left and right levels on
 * a 0..65535 scale for a TMixer; AlsaMixer converts that scale to its element's own range. The
 * constructor unmutes, then reads the current levels back into volume and balance. The setters
 * reject out-of-range values and otherwise write both channels through apply. OpenAlsaMixer opens
 * the "Master" element of the default device and closes the handle on any failure.
 */
#include "VolumeController.h"

#include <alsa/asoundlib.h>

#include <algorithm>

// Volume 50 gives level 32767; balance -40 then gives left 32767 and right 32767 * 60 / 100 =
// 19660, and balance 0 leaves both at 32767.
void TssVolumeController::LevelsFor(int aVolume, int aBalance, long& aLeft, long& aRight) {
    const long level = long(aVolume) * 65535 / 100;
    if (aBalance < 0) {
        aLeft = level;
        aRight = level * (aBalance + 100) / 100;
    } else {
        aLeft = level * (100 - aBalance) / 100;
        aRight = level;
    }
}

// The louder channel sets the volume, rounded down: levels of 32767 read back as 49, not 50.
int TssVolumeController::VolumeOf(long aLeft, long aRight) {
    return int(std::max(aLeft, aRight) * 100 / 65535);
}

// Left 32767 and right 19660 give -13107 * 100 / 32767 = -40, the balance that produced them.
int TssVolumeController::BalanceOf(long aLeft, long aRight) {
    const long top = std::max(aLeft, aRight);
    if (top == 0) return 0;
    return int((aRight - aLeft) * 100 / top);
}

TssVolumeController::TssVolumeController(std::unique_ptr<TMixer> aMixer)
    : FMixer(std::move(aMixer)) {
    // Unmuting comes first; if there is no mixer or the read fails, volume and balance keep their
    // initial values.
    setMute(false);
    readBack();
}

void TssVolumeController::readBack() {
    long left = 0, right = 0;
    if (FMixer && FMixer->levels(left, right)) {
        FVolume = VolumeOf(left, right);
        // Below a volume of 1 (louder channel up to 655) the balance is forced to 0 rather than
        // derived from near-silent levels.
        FBalance = VolumeOf(left, right) == 0 ? 0 : BalanceOf(left, right);
    }
}

void TssVolumeController::apply() {
    // Without a mixer the values are kept but sent nowhere.
    if (!FMixer) return;
    long left = 0, right = 0;
    LevelsFor(FVolume, FBalance, left, right);
    FMixer->setLevels(left, right);
}

void TssVolumeController::setMute(bool aMute) {
    FMute = aMute;
    if (FMixer) FMixer->setMute(aMute);
}

int TssVolumeController::Volume() const {
    return FVolume;
}

void TssVolumeController::setVolume(int aVolume) {
    // Out-of-range values are ignored without notice: setVolume(101) leaves the volume as it was.
    if (aVolume < 0 || aVolume > 100) return;
    FVolume = aVolume;
    apply();
}

int TssVolumeController::Balance() const {
    return FBalance;
}

void TssVolumeController::setBalance(int aBalance) {
    if (aBalance < -100 || aBalance > 100) return;
    FBalance = aBalance;
    apply();
}

namespace {

class AlsaMixer : public TMixer {
  public:
    // The element's range is read once here and used by every later conversion.
    AlsaMixer(snd_mixer_t* aHandle, snd_mixer_elem_t* aElem) : FHandle(aHandle), FElem(aElem) {
        snd_mixer_selem_get_playback_volume_range(FElem, &FMin, &FMax);
    }
    // The mixer owns the handle, and the element belongs to it.
    ~AlsaMixer() override { snd_mixer_close(FHandle); }

    bool setMute(bool aMute) override {
        // Elements without a playback switch give false and nothing is muted.
        if (!snd_mixer_selem_has_playback_switch(FElem)) return false;
        return snd_mixer_selem_set_playback_switch_all(FElem, aMute ? 0 : 1) == 0;
    }
    bool setLevels(long aLeft, long aRight) override {
        const bool left = snd_mixer_selem_set_playback_volume(FElem, SND_MIXER_SCHN_FRONT_LEFT,
                                                              toAlsa(aLeft)) == 0;
        // On an element without a right channel only the left is written, and the right counts as
        // done.
        const bool right = snd_mixer_selem_has_playback_channel(FElem, SND_MIXER_SCHN_FRONT_RIGHT)
                               ? snd_mixer_selem_set_playback_volume(
                                     FElem, SND_MIXER_SCHN_FRONT_RIGHT, toAlsa(aRight)) == 0
                               : true;
        return left && right;
    }
    bool levels(long& aLeft, long& aRight) const override {
        long l = 0, r = 0;
        if (snd_mixer_selem_get_playback_volume(FElem, SND_MIXER_SCHN_FRONT_LEFT, &l) != 0)
            return false;
        // A right channel that cannot be read takes the left value, so a mono element reads as
        // balanced.
        if (snd_mixer_selem_get_playback_volume(FElem, SND_MIXER_SCHN_FRONT_RIGHT, &r) != 0) r = l;
        aLeft = fromAlsa(l);
        aRight = fromAlsa(r);
        return true;
    }

  private:
    long toAlsa(long aLevel) const {
        // In a range 0..87, level 32767 gives 32767 * 87 / 65535 = 43; a range with max not above
        // min always gives min.
        return FMax > FMin ? FMin + aLevel * (FMax - FMin) / 65535 : FMin;
    }
    long fromAlsa(long aValue) const {
        // The way back loses precision: 43 in a 0..87 range gives 43 * 65535 / 87 = 32390, not
        // 32767.
        return FMax > FMin ? (aValue - FMin) * 65535 / (FMax - FMin) : 0;
    }

    snd_mixer_t* FHandle;
    snd_mixer_elem_t* FElem;
    long FMin = 0, FMax = 0;
};

}  // namespace

std::unique_ptr<TMixer> OpenAlsaMixer(QString* aWhy) {
    snd_mixer_t* handle = nullptr;
    // Writes "step: ALSA message" into aWhy when one is given, and closes the handle if it was
    // opened.
    auto fail = [&](const char* step, int err) -> std::unique_ptr<TMixer> {
        if (aWhy)
            *aWhy = QStringLiteral("%1: %2").arg(QLatin1StringView(step),
                                                 QString::fromLocal8Bit(snd_strerror(err)));
        if (handle) snd_mixer_close(handle);
        return nullptr;
    };
    int err = snd_mixer_open(&handle, 0);
    if (err < 0) {
        // Cleared so that fail does not close a handle that was never opened.
        handle = nullptr;
        return fail("snd_mixer_open", err);
    }
    if ((err = snd_mixer_attach(handle, "default")) < 0) return fail("snd_mixer_attach", err);
    if ((err = snd_mixer_selem_register(handle, nullptr, nullptr)) < 0)
        return fail("snd_mixer_selem_register", err);
    if ((err = snd_mixer_load(handle)) < 0) return fail("snd_mixer_load", err);
    snd_mixer_selem_id_t* sid = nullptr;
    // The id lives on this function's stack and is only used for the lookup below.
    snd_mixer_selem_id_alloca(&sid);
    snd_mixer_selem_id_set_index(sid, 0);
    snd_mixer_selem_id_set_name(sid, "Master");
    snd_mixer_elem_t* elem = snd_mixer_find_selem(handle, sid);
    if (!elem) {
        if (aWhy) *aWhy = QStringLiteral("controle \"Master\" não encontrado");
        snd_mixer_close(handle);
        return nullptr;
    }
    // The element stays valid only while its handle is open, so both are handed together to
    // AlsaMixer, which closes the handle.
    return std::make_unique<AlsaMixer>(handle, elem);
}
