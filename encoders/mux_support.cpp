/*
 * Shared helpers for the muxers' command lines: they pick streams out of the job by kind, print
 * rates and aspects as text, and turn preferences into options. The option helpers bring their own
 * leading blank when they give text, so callers can append them directly.
 */
#include "encoders/mux_support.h"

#include "core/prefs/pref_access.h"
#include "kzcommon/value_utils.h"
#include "platform/command_line.h"

namespace {

// The result points into job.muxStreams, so it must not outlive the job or a change to that list.
// List order is kept and empty slots are left out.
std::vector<const MuxStreamEntry*> EntriesWhere(const TranscodeJob& job, bool (*wanted)(int32_t type)) {
    std::vector<const MuxStreamEntry*> entries;
    for (const MuxStreamEntry& entry : job.muxStreams)
        if (!entry.path.empty() && wanted(entry.type)) entries.push_back(&entry);
    return entries;
}

}  // namespace

std::string Quoted(std::string_view text) { return "\"" + EscapeInsideQuotes(text) + "\""; }

std::vector<const MuxStreamEntry*> VideoEntries(const TranscodeJob& job) {
    return EntriesWhere(job, [](int32_t type) { return type == MuxStreamVideo; });
}

std::vector<const MuxStreamEntry*> AudioEntries(const TranscodeJob& job) {
    std::vector<const MuxStreamEntry*> entries =
        EntriesWhere(job, [](int32_t type) { return type == MuxStreamAudio; });
    // Reversing changes the order of the audio tracks in the muxed file, not the job's own list.
    if (GetPrefInt("overall.audio.reverseTracks")) return {entries.rbegin(), entries.rend()};
    return entries;
}

std::vector<const MuxStreamEntry*> OtherEntries(const TranscodeJob& job) {
    return EntriesWhere(job, [](int32_t type) { return type != MuxStreamAudio && type != MuxStreamVideo; });
}

std::string FrameRateNumber(const VideoFormat& format) {
    // A zero denominator gives 0 instead of a division by zero.
    if (format.fpsDen == 0) return "0";
    return FormatGeneral(static_cast<double>(static_cast<float>(format.fpsNum) / static_cast<float>(format.fpsDen)));
}

// Width over height, corrected by the pixel shape if both its parts are positive. 720x576 with
// 16:11 pixels gives 1.25 * 16 / 11, about 1.82; without a pixel shape it stays 1.25. An unusable
// height gives 0.
double DisplayAspect(const VideoFormat& format) {
    if (format.height <= 0) return 0;
    double aspect = static_cast<double>(format.width) / format.height;
    if (format.aspectNum > 0 && format.aspectDen > 0) aspect = aspect * format.aspectNum / format.aspectDen;
    return aspect;
}

std::string DisplayAspectFraction(const VideoFormat& format) {
    // The fraction comes back packed in one 64-bit value, which the two calls below take apart.
    uint64_t q = d2q(DisplayAspect(format), 9999);
    return FormatInt(d2qNum(q)) + "/" + FormatInt(d2qDen(q));
}

// One row at a time, so an option that gives no text (an enum item or a
// switch without text) leaves no blank behind.
std::string PrefOptions(const PrefOption* table) {
    std::string out;
    for (const PrefOption* row = table; row && row->key; ++row) {
        // The null row ends this one-option table, as BuildOptionsChar gets no length.
        const PrefOption one[] = {*row, {nullptr, nullptr}};
        std::string option = ThePrefs().BuildOptionsChar(one, ' ');
        if (option.find_first_not_of(' ') != std::string::npos) out += option;
    }
    return out;
}

// Text typed by the user goes in unquoted, so it can hold several options.
std::string ExtraOptions(const char* key) {
    std::string text = PrefText(key);
    return text.empty() ? text : " " + text;
}

// A null preference becomes empty text, as a std::string cannot be built from a null pointer.
std::string PrefText(const char* key) {
    const char* text = GetPrefString(key);
    return text ? text : "";
}
