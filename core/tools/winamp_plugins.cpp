#include "core/tools/winamp_plugins.h"

#include <mutex>

namespace {

void NoWindow(void*) {}
void Nothing() {}
int32_t Zero() { return 0; }
void NoVisualisationInit(int32_t, int32_t) {}
void NoPcm(void*, int32_t, int32_t, int32_t) {}
int32_t NoSpectrum(void*, int32_t, int32_t) { return 0; }
int32_t NoModes(int32_t*, int32_t*) { return 0; }
int32_t NoWave(void*, int32_t) { return 0; }
void NoVisualisationInfo(int32_t, int32_t) {}
int32_t SamplesUnchanged(short*, int32_t frames, int32_t, int32_t, int32_t) { return frames; }
void NoEqualiser(int32_t, char[10], int32_t) {}
void NoInfo(int32_t, int32_t, int32_t, int32_t) {}

int32_t ListingOpen(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t ListingWrite(char*, int32_t) { return 0; }
int32_t ListingCanWrite() { return 1024; }
int32_t NoPause(int32_t) { return 0; }
void NoLevel(int32_t) {}

// The record's description is a plain char*, which cannot point to a string literal in C++.
char kEmpty[] = "";

std::mutex& DspListMutex() {
    static std::mutex mutex;
    return mutex;
}
// Callers must hold DspListMutex while they use the returned reference.
std::shared_ptr<const WinampDspList>& DspListSlot() {
    static std::shared_ptr<const WinampDspList> list = std::make_shared<const WinampDspList>();
    return list;
}

}  // namespace

void FillInModuleHost(WinampInModule& module, void* library, WinampOutModule* output) {
    module.mainWindow = nullptr;
    module.library = library;
    module.outMod = output;
    module.SAVSAInit = NoVisualisationInit;
    module.SAVSADeInit = Nothing;
    module.SAAddPCMData = NoPcm;
    module.SAGetMode = Zero;
    module.SAAdd = NoSpectrum;
    module.VSAAddPCMData = NoPcm;
    module.VSAGetMode = NoModes;
    module.VSAAdd = NoWave;
    module.VSASetInfo = NoVisualisationInfo;
    module.DspIsActive = Zero;
    module.DspDoSamples = SamplesUnchanged;
    module.EQSet = NoEqualiser;
    module.SetInfo = NoInfo;
}

WinampOutModule* ListingOutModule() {
    // The values are matched by position, so they must follow the field order of WinampOutModule.
    static WinampOutModule module = {kWinampOutVersion, kEmpty, kWinampOutId, nullptr, nullptr, NoWindow, NoWindow,
                                     Nothing, Nothing, ListingOpen, Nothing, ListingWrite, ListingCanWrite, Zero,
                                     NoPause, NoLevel, NoLevel, NoLevel, Zero, Zero};
    return &module;
}

std::shared_ptr<const WinampDspList> LoadedWinampDsps() {
    std::lock_guard<std::mutex> lock(DspListMutex());
    return DspListSlot();
}

void SetLoadedWinampDsps(std::shared_ptr<const WinampDspList> list) {
    // Null becomes an empty list, so LoadedWinampDsps never returns null and its callers can loop
    // over the result at once.
    if (!list) list = std::make_shared<const WinampDspList>();
    std::lock_guard<std::mutex> lock(DspListMutex());
    DspListSlot() = std::move(list);
}

// Tests the same conditions on a plug-in as RunDspChain.
bool HasEnabledDsp(const WinampDspList& list) {
    for (const WinampDsp& dsp : list)
        if (dsp.enabled && dsp.module && dsp.module->ModifySamples) return true;
    return false;
}

int RunDspChain(const WinampDspList& list, void* samples, int frames, int maxFrames, int bits, int channels,
                int sampleRate) {
    for (const WinampDsp& dsp : list) {
        if (!dsp.enabled || !dsp.module || !dsp.module->ModifySamples || frames <= 0) continue;
        frames = dsp.module->ModifySamples(dsp.module, static_cast<short*>(samples), frames, bits, channels,
                                           sampleRate);
        // With room for 1000 frames, an answer of 1200 is cut to 1000 before the next plug-in sees
        // it. An answer of -1 becomes 0, and the remaining plug-ins are then skipped.
        if (frames < 0) frames = 0;
        if (frames > maxFrames) frames = maxFrames;
    }
    return frames;
}
