/*
 * Builds the text for one request kind and hands it out through a caller's fixed buffer. GetWebUrl
 * checks the buffer, UrlFor picks the text by kind with the help of the page tables and the
 * preferences, and the result is cut to fit. Two kinds yield plain data instead of an address.
 * What belongs to the job and capture layers is reached through two hooks, which may be unset: the
 * encoder type then comes from the preference, and the device list is empty.
 */
#include "core/engine/web_urls.h"

#include "core/host/engine_host.h"
#include "core/engine/machine_id.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/pref_enums.h"
#include "kzcommon/value_utils.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Atomic because SetWebUrlHooks may store while another thread builds an address; null until
// installed.
std::atomic<AudioEncoderTypeHook> g_encoderType{nullptr};
std::atomic<CaptureDeviceNamesHook> g_deviceNames{nullptr};

// The settings page of each audio encoder type, by type number.
const char* const kAudioEncoderPages[] = {
    "lame",    "vorbis",   "nero",     "faac",  "aacplus", "qtaac", "aac3gpp", nullptr,
    "helixmp3", "fraunhofer", "musepack", "speex", "amr",   "ffmpeg", "mencoder", "wavpack",
    "flac",    "ape",      "mp3hd",    "tta",   "als",     "ofr",   "pcm",    nullptr,
    "cli",     nullptr,    "twolame",  "opus",
};
// The position in the table is the type number, so a null entry keeps the place of a type without
// a page. Type 8 gives "helixmp3"; removing the null at 7 would shift it and all types after it.
constexpr int kAudioEncoderPageCount = sizeof kAudioEncoderPages / sizeof kAudioEncoderPages[0];

const char* const kMuxerPages[] = {"mp4box", "matroska", "tsmuxer", "mencoder", "ffmpeg", "pmp", "mp4creator"};
constexpr int kMuxerPageCount = sizeof kMuxerPages / sizeof kMuxerPages[0];

std::string Base() {
    return "http://localhost:" + std::to_string(GetEngineHost().httpPort) + "/";
}

std::string AudioSourcePage() {
    switch (GetPrefInt("overall.audio.source")) {
        case AudioSourceWinamp: return "plugin.htm?type=input";
        case AudioSourceMplayer: return "?path=audiosrc.mplayer";
        case AudioSourceLame: return "?path=audiosrc.lame";
        case AudioSourceWaveform: return "?path=audiosrc.wave";
        default: return "";
    }
}

// The page of that encoder type; a negative type: of the one a job would use.
std::string AudioEncoderPage(int type) {
    // Loaded once into a local, so the pointer tested for null is the one called.
    AudioEncoderTypeHook hook = g_encoderType;
    if (type < 0) type = hook ? hook() : GetPrefInt("overall.audio.encoder");
    // Answered before the table is consulted, because this page lies outside "prefs/".
    if (type == AudioEncoderWindowsMedia) return "wmcfg/";
    if (type < 0 || type >= kAudioEncoderPageCount || !kAudioEncoderPages[type]) return "";
    return std::string("prefs/?path=audioenc.") + kAudioEncoderPages[type];
}

// `known` tells an unknown kind apart from a known one whose text is empty, such as a device list
// without a hook.
std::string UrlFor(int kind, const char* argument, bool& known) {
    known = true;
    const bool hasArgument = argument && *argument;
    switch (kind) {
        case WebUrlPrefs:
            return Base() + "prefs/" + (hasArgument ? std::string("?path=") + argument : "");
        case WebUrlAudioSource:
            return Base() + "prefs/" + AudioSourcePage();
        case WebUrlAudioEncoder:
            return Base() + AudioEncoderPage(hasArgument ? ParseLeadingInt(argument, -1) : -1);
        case WebUrlDspPlugins:
            return Base() + "prefs/plugin.htm?type=dsp";
        case WebUrlMuxer: {
            int index = hasArgument ? std::atoi(argument) : -1;
            std::string page = index >= 0 && index < kMuxerPageCount ? std::string("?path=muxer.") + kMuxerPages[index] : "";
            return Base() + "prefs/" + page;
        }
        case WebUrlPage:
            return Base() + (hasArgument ? argument : "");
        case WebUrlBase: {
            std::string base = Base();
            base.pop_back();
            return base;
        }
        case WebUrlExtensions:
            return Base() + "extensions/" +
                   (hasArgument ? std::string("_include/loader.html?id=") + argument
                                : "extensions.xml?xsl=_include/launcher.xsl");
        case WebUrlCaptureDevices: {
            CaptureDeviceNamesHook hook = g_deviceNames;
            // The presence of the argument, not its content, selects audio: an empty string still
            // asks for audio devices, null does not.
            const char* names = hook ? hook(argument != nullptr) : nullptr;
            return names ? names : "";
        }
        case WebUrlMachineId:
            return std::to_string(GetMachineId());
        default:
            known = false;
            return "";
    }
}

}  // namespace

void SetWebUrlHooks(AudioEncoderTypeHook encoderType, CaptureDeviceNamesHook deviceNames) {
    g_encoderType = encoderType;
    g_deviceNames = deviceNames;
}

size_t GetWebUrl(int kind, const char* argument, char* buffer, size_t size) {
    // A size of 0 has to leave here, as size - 1 would wrap round below.
    if (!buffer || !size) return 0;
    bool known = false;
    std::string text = UrlFor(kind, argument, known);
    if (!known) return 0;
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n;
}
