// The -af chain of one audio track.
#include "core/media/channel_choice.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "kzcommon/value_utils.h"
#include "sources/player_options.h"

#include <algorithm>
#include <cmath>

namespace {

const char* const kEqualizerBands[] = {
    "audiofilter.equalizer.band0", "audiofilter.equalizer.band1", "audiofilter.equalizer.band2",
    "audiofilter.equalizer.band3", "audiofilter.equalizer.band4", "audiofilter.equalizer.band5",
    "audiofilter.equalizer.band6", "audiofilter.equalizer.band7", "audiofilter.equalizer.band8",
    "audiofilter.equalizer.band9",
};
const char* const kChannelSources[] = {
    "audiofilter.channels.channel1", "audiofilter.channels.channel2", "audiofilter.channels.channel3",
    "audiofilter.channels.channel4", "audiofilter.channels.channel5", "audiofilter.channels.channel6",
};
const char* const kChannelDelays[] = {
    "audiofilter.delay.channel1", "audiofilter.delay.channel2", "audiofilter.delay.channel3",
    "audiofilter.delay.channel4", "audiofilter.delay.channel5", "audiofilter.delay.channel6",
};
constexpr int kMaxRoutes = 6;

std::string Number(int value) { return FormatInt(value); }
std::string Decimal(double value) { return FormatGeneral(value, 6); }

// MPlayer's volume filter takes gains up to 60 dB; 0 needs no filter.
bool IsGainWritten(float gain) { return gain != 0.0f && !(gain > 60.0f); }

std::string Resampling(const AudioStreamInfo& track) {
    int rate = GetPrefInt("audiofilter.resample.samplerate");
    if (rate == 0) return std::string();
    bool downOnly = GetPrefInt("audiofilter.resample.downSamplingOnly") != 0;
    if (downOnly && track.sampleRate != 0 && track.sampleRate <= rate) return std::string();
    if (GetPrefInt("audiofilter.resample.lavcResampler")) return ",lavcresample=" + Number(rate);
    // The filter's second value is "sloppy", the opposite of the preference.
    const char* sloppy = GetPrefInt("audiofilter.resample.precious") == 0 ? "1" : "0";
    return ",resample=" + Number(rate) + ":" + sloppy + ":" + Number(GetPrefInt("audiofilter.resample.method"));
}

int ChannelRoutes() { return std::clamp(GetPrefInt("audiofilter.channels.routes"), 0, kMaxRoutes); }

std::string ChannelItems() {
    if (GetPrefInt("audiofilter.channels.enabled")) {
        int routes = ChannelRoutes();
        std::string text = ",channels=" + Number(GetPrefInt("audiofilter.channels.output")) + ":" + Number(routes);
        for (int i = 0; i < routes; ++i) text += ":" + Number(GetPrefInt(kChannelSources[i]) - 1) + ":" + Number(i);
        return text;
    }
    switch (GetPrefInt("overall.audio.channels")) {
        case 1: return ",pan=1:0.5:0.5";
        case 2: return ",channels=1:1:0:0";
        case 3: return ",channels=1:1:1:0";
        case 4: return ",channels=2";
        case 5: return ",channels=4";
        case 6: return ",channels=6";
        default: return std::string();
    }
}

// The channels that reach the end of the chain: what the channel items make,
// else what the decoding options ask the decoder for (MPlayer's default is 2).
int ChainChannels(const AudioStreamInfo& track) {
    if (GetPrefInt("audiofilter.channels.enabled")) return GetPrefInt("audiofilter.channels.output");
    if (int chosen = ChosenOutputChannels(GetPrefInt("overall.audio.channels"))) return chosen;
    if (int decoded = GetPrefInt("overall.decoding.channels")) return decoded;
    return track.channels > 0 ? track.channels : 2;
}

// The measured gain of each of the first two channels. The installed volume
// filter sets one gain for all channels and may appear once per stream, so
// the gains go into a pan matrix (linear factors on its diagonal, the other
// channels unchanged), and soft clipping, when chosen, into one volume filter
// at 0 dB after it.
std::string PerChannelGains(const AudioStreamInfo& track, float first, float second, int clipping) {
    bool writeFirst = IsGainWritten(first), writeSecond = IsGainWritten(second);
    if (!writeFirst && !writeSecond) return std::string();
    int channels = std::clamp(ChainChannels(track), 1, 8);
    std::string text = " -af-add pan=" + Number(channels);
    for (int in = 0; in < channels; ++in) {
        double factor = 1.0;
        if (in == 0 && writeFirst) factor = std::pow(10.0, first / 20.0);
        if (in == 1 && writeSecond) factor = std::pow(10.0, second / 20.0);
        for (int out = 0; out < channels; ++out) text += ":" + (in == out ? Decimal(factor) : std::string("0"));
    }
    if (clipping) text += " -af-add volume=0:1";
    return text;
}

}  // namespace

std::string BuildAudioFilterOptions(const Task& task, const AudioStreamInfo* track, bool gainPrePass) {
    if (!track) return std::string();
    const TranscodeJob* job = task.job;
    std::string chain = Resampling(*track);

    if (GetPrefInt("audiofilter.equalizer.enabled")) {
        chain += ",equalizer=";
        for (const char* band : kEqualizerBands) chain += Number(GetPrefInt(band)) + ":";
    }
    chain += ChannelItems();
    if (float delay = GetPrefFloat("audiofilter.surround.delay"); delay != 0.0f) chain += ",surround=" + Decimal(delay);
    if (GetPrefInt("audiofilter.delay.enabled")) {
        chain += ",delay=";
        for (const char* channel : kChannelDelays) chain += Number(GetPrefInt(channel)) + ":";
    }
    if (GetPrefInt("audiofilter.extraStereo.enabled"))
        chain += ",extrastereo=" + Decimal(GetPrefFloat("audiofilter.extraStereo.coeff"));

    // Per-channel gains need the job's single track; with two tracks the
    // first channel's gain serves the whole track.
    int normalization = GetPrefInt("audiofilter.volume.normalization");
    if (normalization == 4 && job && job->audioTracks != 1) normalization = 3;
    if (normalization == 1 || normalization == 2)
        chain += ",volnorm=" + Number(normalization) + ":" +
                 Decimal(GetPrefFloat("audiofilter.volume.targetAmplitude"));

    // The measuring pass hears the track without the gains it measures.
    const bool measuring = job && gainPrePass;
    const int clipping = GetPrefInt("audiofilter.volume.clipping") ? 1 : 0;
    float gain = 0.0f;
    if (!measuring) {
        gain = GetPrefFloat("audiofilter.volume.gain");
        if (normalization != 4) {
            if (normalization == 3) gain += track->volume;
            if (IsGainWritten(gain)) chain += ",volume=" + Decimal(gain) + ":" + Number(clipping);
        }
    }
    if (GetPrefInt("audiofilter.compressor.enabled")) chain += ",comp";
    static const PrefOption kExtra[] = {{"audiofilter.extra.options", ""}, {nullptr, nullptr}};
    chain += ThePrefs().BuildOptionsChar(kExtra, ',');

    if (normalization == 4 && job && !measuring)
        chain += PerChannelGains(*track, gain + track->volume, gain + track->peak, clipping);

    if (chain.empty()) return chain;
    if (chain[0] == ',') return " -af " + chain.substr(1);
    return chain;
}
