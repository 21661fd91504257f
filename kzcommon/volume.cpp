/*
 * Reads and sets the playback volume through a mixer opened and closed within each call, so no
 * handle outlasts a call; only the ALSA error handler stays installed, and it holds for the whole
 * process. Both functions install it before building the control and ask ok() before Get or Set,
 * which use the element unchecked.
 */
#include "kzcommon/volume.h"

#include <alsa/asoundlib.h>

namespace {

// The default card's "Master" playback control, opened for one call.
class MasterControl {
public:
    // A failure at any step leaves element_ null, which ok() reports. After a successful open
    // mixer_ stays set, so the destructor still closes it.
    MasterControl() {
        if (snd_mixer_open(&mixer_, 0) < 0) {
            mixer_ = nullptr;
            return;
        }
        if (snd_mixer_attach(mixer_, "default") < 0 || snd_mixer_selem_register(mixer_, nullptr, nullptr) < 0 ||
            snd_mixer_load(mixer_) < 0)
            return;
        snd_mixer_selem_id_t* id = nullptr;
        snd_mixer_selem_id_alloca(&id);
        snd_mixer_selem_id_set_name(id, "Master");
        element_ = snd_mixer_find_selem(mixer_, id);
        if (element_ && snd_mixer_selem_get_playback_volume_range(element_, &min_, &max_) < 0) element_ = nullptr;
        // An empty range would make Get divide by zero.
        if (max_ <= min_) element_ = nullptr;
    }
    ~MasterControl() {
        if (mixer_) snd_mixer_close(mixer_);
    }
    MasterControl(const MasterControl&) = delete;
    MasterControl& operator=(const MasterControl&) = delete;

    bool ok() const { return element_ != nullptr; }
    int Get() const {
        long v = 0;
        if (snd_mixer_selem_get_playback_volume(element_, SND_MIXER_SCHN_FRONT_LEFT, &v) < 0) return -1;
        return static_cast<int>((v - min_) * 65535 / (max_ - min_));
    }
    // The division truncates: with a range of 0 to 100, 32768 sets 50, and Get then reads back
    // 32767.
    int Set(int volume) const {
        long v = min_ + static_cast<long>(volume) * (max_ - min_) / 65535;
        return snd_mixer_selem_set_playback_volume_all(element_, v) < 0 ? -1 : 0;
    }

private:
    snd_mixer_t* mixer_ = nullptr;
    snd_mixer_elem_t* element_ = nullptr;
    long min_ = 0;
    long max_ = 0;
};

// Without a sound card ALSA prints its complaints on stderr; keep them quiet.
void Silent(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

int GetVolume() {
    snd_lib_error_set_handler(Silent);
    MasterControl master;
    return master.ok() ? master.Get() : -1;
}

int SetVolume(int volume) {
    if (volume < 0) volume = 0;
    if (volume > 65535) volume = 65535;
    snd_lib_error_set_handler(Silent);
    MasterControl master;
    return master.ok() ? master.Set(volume) : -1;
}
