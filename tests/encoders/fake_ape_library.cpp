// A fake Monkey's Audio library for the compressor's tests: no such library
// exists on this system. It serves the six entry points the compressor
// calls, records each call (the format record and level included) for the
// tests to read back, and writes a file of its own: a text line with the
// format and level, then the samples exactly as they were added.
#include "encoders/ape_library.h"

#include <cstdio>
#include <string>

namespace {

std::string g_calls;
long long g_bytesAdded = 0;
int g_compatibility = 0;  // what GetInterfaceCompatibility answers
int g_startResult = 0;    // what c_APECompress_Start answers
int g_compressorCount = 0;

struct FakeCompressor {
    FILE* file = nullptr;
};

void Record(const std::string& line) {
    // Runs of AddData are one line: the order of the other calls is what the tests read.
    if (line == "AddData" && g_calls.size() >= 8 && g_calls.compare(g_calls.size() - 8, 8, "AddData\n") == 0) return;
    g_calls += line + "\n";
}

}  // namespace

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT int GetInterfaceCompatibility(int version, int displayWarnings, void* parentWindow) {
    Record("GetInterfaceCompatibility " + std::to_string(version) + " " + std::to_string(displayWarnings) + " " +
           (parentWindow ? "window" : "none"));
    return g_compatibility;
}

FAKE_EXPORT ApeCompressor c_APECompress_Create(int* errorCode) {
    Record("Create");
    if (errorCode) *errorCode = 0;
    ++g_compressorCount;
    return new FakeCompressor;
}

FAKE_EXPORT void c_APECompress_Destroy(ApeCompressor compressor) {
    Record("Destroy");
    auto* fake = static_cast<FakeCompressor*>(compressor);
    if (fake && fake->file) fclose(fake->file);
    delete fake;
    --g_compressorCount;
}

FAKE_EXPORT int c_APECompress_Start(ApeCompressor compressor, const char* outputFile, const ApeWaveFormat* format,
                                    int maxAudioBytes, int compressionLevel, const void* headerData, int headerBytes) {
    const std::string description =
        "tag=" + std::to_string(format->formatTag) + " channels=" + std::to_string(format->channels) +
        " rate=" + std::to_string(format->samplesPerSecond) + " bytes=" + std::to_string(format->averageBytesPerSecond) +
        " align=" + std::to_string(format->blockAlign) + " bits=" + std::to_string(format->bitsPerSample) +
        " extra=" + std::to_string(format->extraBytes) + " max=" + std::to_string(maxAudioBytes) +
        " level=" + std::to_string(compressionLevel) + " header=" + (headerData ? "data" : "none") + " " +
        std::to_string(headerBytes);
    Record("Start " + description);
    if (g_startResult != 0) return g_startResult;
    auto* fake = static_cast<FakeCompressor*>(compressor);
    fake->file = fopen(outputFile, "wb");
    if (!fake->file) return -1;
    fprintf(fake->file, "FAKEAPE %s\n", description.c_str());
    return 0;
}

FAKE_EXPORT int c_APECompress_AddData(ApeCompressor compressor, unsigned char* data, int bytes) {
    Record("AddData");
    auto* fake = static_cast<FakeCompressor*>(compressor);
    if (!fake->file || fwrite(data, 1, static_cast<size_t>(bytes), fake->file) != static_cast<size_t>(bytes)) return -1;
    g_bytesAdded += bytes;
    return 0;
}

FAKE_EXPORT int c_APECompress_Finish(ApeCompressor compressor, unsigned char* terminatingData, int terminatingBytes,
                                     int wavTerminatingBytes) {
    Record(std::string("Finish ") + (terminatingData ? "data" : "none") + " " + std::to_string(terminatingBytes) + " " +
           std::to_string(wavTerminatingBytes));
    auto* fake = static_cast<FakeCompressor*>(compressor);
    if (!fake->file) return -1;
    const int closed = fclose(fake->file);
    fake->file = nullptr;
    return closed == 0 ? 0 : -1;
}

// The tests' side.
FAKE_EXPORT const char* fake_ape_calls() { return g_calls.c_str(); }
FAKE_EXPORT long long fake_ape_bytes_added() { return g_bytesAdded; }
FAKE_EXPORT int fake_ape_live_compressors() { return g_compressorCount; }
FAKE_EXPORT void fake_ape_reset(int compatibility, int startResult) {
    g_calls.clear();
    g_bytesAdded = 0;
    g_compatibility = compatibility;
    g_startResult = startResult;
}
