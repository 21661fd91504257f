#include "core/prefs/pref_access.h"
#include "encoders/audio_encoder_families.h"

namespace {

void SetFlag(uint32_t& flags, uint32_t bit, bool on) { flags = on ? flags | bit : flags & ~bit; }

}  // namespace

std::string CGeneric::GetVersionInfo(Task*) { return std::string(); }

bool CGeneric::Prepare(TranscodeJob*) {
    const bool fed = GetPrefInt("audioenc.cli.stdin") != 0;
    SetFlag(flags, ReadsSource, !fed);
    SetFlag(flags, CaptureConsole, !GetPrefInt("overall.ui.console"));
    // The option page's "Raw PCM input": the samples go without a WAV header.
    SetFlag(flags, RawPcm, fed && GetPrefInt("audioenc.cli.pcm"));
    // The user's own command: its $( variables are expanded by the job before Open.
    commandText = GetPrefString("audioenc.cli.command");
    return true;
}

const char* CGeneric::GetExtension() {
    extension = GetPrefString("audioenc.cli.fileext");
    return extension.c_str();
}
