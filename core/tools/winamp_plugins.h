// The records of Winamp's version 2 plug-in interfaces, as shared objects
// here: input plug-ins ("winampGetInModule2"), DSP plug-ins
// ("winampDSPGetHeader2") and the encoder plug-in ("CreateAudio3"), and the
// host's side of them that does not depend on a running source: the entries
// a host fills into an input module, the output module offered while
// plug-ins are only listed, and the DSP chain the audio decode thread runs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct WinampOutModule;

// The module record an input plug-in returns.
struct WinampInModule {
    int32_t version;
    char* description;
    void* mainWindow;  // set by the host: none here
    void* library;     // set by the host
    char* fileExtensions;  // "EXT\0Description\0..." pairs
    int32_t isSeekable;
    int32_t usesOutputPlugin;
    void (*Config)(void* parentWindow);
    void (*About)(void* parentWindow);
    void (*Init)();
    void (*Quit)();
    void (*GetFileInfo)(const char* file, char* title, int32_t* lengthMs);
    int32_t (*InfoBox)(const char* file, void* parentWindow);
    int32_t (*IsOurFile)(const char* file);
    int32_t (*Play)(const char* file);  // 0: playing
    void (*Pause)();
    void (*UnPause)();
    int32_t (*IsPaused)();
    void (*Stop)();
    int32_t (*GetLength)();
    int32_t (*GetOutputTime)();
    void (*SetOutputTime)(int32_t milliseconds);
    void (*SetVolume)(int32_t volume);
    void (*SetPan)(int32_t pan);
    // Visualisation entries, filled by the host.
    void (*SAVSAInit)(int32_t maxLatencyMs, int32_t sampleRate);
    void (*SAVSADeInit)();
    void (*SAAddPCMData)(void* pcm, int32_t channels, int32_t bits, int32_t timestamp);
    int32_t (*SAGetMode)();
    int32_t (*SAAdd)(void* data, int32_t timestamp, int32_t type);
    void (*VSAAddPCMData)(void* pcm, int32_t channels, int32_t bits, int32_t timestamp);
    int32_t (*VSAGetMode)(int32_t* specNch, int32_t* waveNch);
    int32_t (*VSAAdd)(void* data, int32_t timestamp);
    void (*VSASetInfo)(int32_t sampleRate, int32_t channels);
    // DSP entries, filled by the host.
    int32_t (*DspIsActive)();
    int32_t (*DspDoSamples)(short* samples, int32_t frames, int32_t bits, int32_t channels, int32_t sampleRate);
    void (*EQSet)(int32_t on, char data[10], int32_t preamp);
    // Info entry, filled by the host.
    void (*SetInfo)(int32_t bitrate, int32_t sampleRate, int32_t stereo, int32_t synched);
    WinampOutModule* outMod;  // set by the host
};

// The output module the host gives an input plug-in.
struct WinampOutModule {
    int32_t version;
    char* description;
    intptr_t id;
    void* mainWindow;
    void* library;
    void (*Config)(void* parentWindow);
    void (*About)(void* parentWindow);
    void (*Init)();
    void (*Quit)();
    int32_t (*Open)(int32_t sampleRate, int32_t channels, int32_t bits, int32_t bufferMs, int32_t preBufferMs);
    void (*Close)();
    int32_t (*Write)(char* data, int32_t length);  // 0 written, 1 refused
    int32_t (*CanWrite)();
    int32_t (*IsPlaying)();
    int32_t (*Pause)(int32_t pause);
    void (*SetVolume)(int32_t volume);
    void (*SetPan)(int32_t pan);
    void (*Flush)(int32_t milliseconds);
    int32_t (*GetOutputTime)();
    int32_t (*GetWrittenTime)();
};

constexpr int32_t kWinampOutVersion = 16;
constexpr intptr_t kWinampOutId = 65537;

struct WinampDspModule {
    char* description;
    void* parentWindow;  // set by the host
    void* library;       // set by the host
    void (*Config)(WinampDspModule* module);
    int32_t (*Init)(WinampDspModule* module);  // 0: ready
    // Works on interleaved samples in place: the new frame count.
    int32_t (*ModifySamples)(WinampDspModule* module, short* samples, int32_t frames, int32_t bits,
                             int32_t channels, int32_t sampleRate);
    void (*Quit)(WinampDspModule* module);
    void* userData;
};

struct WinampDspHeader {
    int32_t version;
    char* description;
    WinampDspModule* (*GetModule)(int32_t index);
};

// The coder object "CreateAudio3" returns; its first virtual operation encodes.
class WinampAudioCoder {
public:
    virtual int32_t Encode(int32_t frameCounter, void* input, int32_t inputBytes, int32_t* inputUsed,
                           void* output, int32_t outputSize) = 0;

protected:
    ~WinampAudioCoder() = default;  // the plug-in owns it
};

using WinampGetInModule = WinampInModule* (*)();
using WinampGetDspHeader = WinampDspHeader* (*)();
using WinampCreateAudio = WinampAudioCoder* (*)(int32_t channels, int32_t sampleRate, int32_t bits,
                                                uint32_t inputType, uint32_t* outputType, const char* configFile);

// Fills the host's entries of an input module: the main window (none), the
// library, the output module, and visualisation, DSP and info entries that
// do nothing (answer 0; the DSP sample entry returns its count unchanged).
void FillInModuleHost(WinampInModule& module, void* library, WinampOutModule* output);
// The output module while plug-ins are only listed: open and write answer 0,
// can-write 1024, is-playing 0, everything else does nothing.
WinampOutModule* ListingOutModule();

// One DSP plug-in the host has loaded.
struct WinampDsp {
    WinampDspModule* module = nullptr;
    bool enabled = false;
};
using WinampDspList = std::vector<WinampDsp>;

// The loaded DSP plug-ins. A decode thread keeps the list it took for its
// whole run, so a rescan never frees a list while it is in use.
std::shared_ptr<const WinampDspList> LoadedWinampDsps();
void SetLoadedWinampDsps(std::shared_ptr<const WinampDspList> list);
bool HasEnabledDsp(const WinampDspList& list);

// Passes frames interleaved samples through each enabled plug-in in list
// order: the frame count the last one returned (never negative, never more
// than maxFrames, the room the buffer has).
int RunDspChain(const WinampDspList& list, void* samples, int frames, int maxFrames, int bits, int channels,
                int sampleRate);
