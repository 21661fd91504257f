// A fake Monkey's Audio library for the compressor's and the decoder's
// tests: no such library exists on this system. It serves the entry points
// both call, records each call (the format record and level included) for
// the tests to read back, and writes a file of its own: a text line with the
// format and level, then the samples exactly as they were added. Its
// decompressor reads such files back.
#include "encoders/ape_library.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Serves exported C functions over a few globals that hold the log, the answers to give and the
// counts of live objects. On the writing side Start puts a text line at the head of the file,
// AddData appends samples and Finish closes it. On the reading side Create parses that line to
// learn the block size, and GetData then reads whole blocks from a cursor. Tests choose the
// answers through the reset function before the calls and read the log and counts after them.
std::string g_calls;
// Grows only when a write succeeds in full.
long long g_bytesAdded = 0;
int g_compatibility = 0;  // what GetInterfaceCompatibility answers
int g_startResult = 0;    // what c_APECompress_Start answers
// Live objects: Create adds one and Destroy takes one off, so 0 means all were released.
int g_compressorCount = 0;
int g_decompressorCount = 0;
int g_getDataResult = 0;  // what c_APEDecompress_GetData answers

// Positions are counted in blocks of align bytes, from dataStart, the first byte after the text
// line.
struct FakeDecompressor {
    FILE* file = nullptr;
    long dataStart = 0;
    long channels = 0, rate = 0, bits = 0, align = 0;
    long totalBlocks = 0;
    long block = 0;  // the next block to read
};

// A number after "name=" in the file's first line; 0 when missing.
long FieldOf(const std::string& line, const char* name) {
    // The leading blank keeps a name from matching the tail of a longer one. For " rate=44100" the
    // number starts at + 4 + 2, past the blank, the name and the equals sign, and strtol stops at
    // the next blank.
    const size_t at = line.find(std::string(" ") + name + "=");
    return at == std::string::npos ? 0 : std::strtol(line.c_str() + at + std::strlen(name) + 2, nullptr, 10);
}

// The file is null before Start succeeds and again after Finish, which is how the other calls tell
// whether it is open.
struct FakeCompressor {
    FILE* file = nullptr;
};

void Record(const std::string& line) {
    // Runs of AddData are one line: the order of the other calls is what the tests read.
    if (line == "AddData" && g_calls.size() >= 8 && g_calls.compare(g_calls.size() - 8, 8, "AddData\n") == 0) return;
    // The line break is part of the 8 characters the test above compares, so every entry has to
    // end with one.
    g_calls += line + "\n";
}

}  // namespace

// C linkage keeps the plain names by which the library's user looks the functions up, and default
// visibility exports them even in a build that hides symbols.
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
    // Closes the file of a compressor that was started but never finished.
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
    // Comes after the record and before fopen, so a refused start is logged but leaves no file.
    if (g_startResult != 0) return g_startResult;
    auto* fake = static_cast<FakeCompressor*>(compressor);
    fake->file = fopen(outputFile, "wb");
    if (!fake->file) return -1;
    // The line break ends the description: what follows it is samples, and the reader relies on
    // that.
    fprintf(fake->file, "FAKEAPE %s\n", description.c_str());
    return 0;
}

FAKE_EXPORT int c_APECompress_AddData(ApeCompressor compressor, unsigned char* data, int bytes) {
    Record("AddData");
    auto* fake = static_cast<FakeCompressor*>(compressor);
    // A start that failed or a short write gives -1, and the bytes are then not counted.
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
    // Buffered samples may only reach the disk here, so a failing fclose counts as a failed
    // finish.
    const int closed = fclose(fake->file);
    // Cleared so that Destroy does not close the file again and a second Finish gives -1.
    fake->file = nullptr;
    return closed == 0 ? 0 : -1;
}

FAKE_EXPORT ApeDecompressor c_APEDecompress_Create(const char* path, int* errorCode) {
    Record(std::string("DecompressCreate ") + path);
    FILE* file = std::fopen(path, "rb");
    char line[512] = {};
    // A file that is missing, empty or without the mark ends here with error 1000 and null, before
    // anything is counted as live.
    if (!file || !std::fgets(line, sizeof(line), file) || std::strncmp(line, "FAKEAPE ", 8) != 0) {
        if (file) std::fclose(file);
        if (errorCode) *errorCode = 1000;
        return nullptr;
    }
    auto* fake = new FakeDecompressor;
    fake->file = file;
    // Taken right after the first line is read and before the seek to the end, while the position
    // is that of the first sample.
    fake->dataStart = std::ftell(file);
    fake->channels = FieldOf(line, "channels");
    fake->rate = FieldOf(line, "rate");
    fake->bits = FieldOf(line, "bits");
    fake->align = FieldOf(line, "align");
    std::fseek(file, 0, SEEK_END);
    // With 4000 bytes of samples and an align of 4 this gives 1000 blocks. A partial block at the
    // end is dropped, and an align of 0 gives none instead of a division by zero.
    fake->totalBlocks = fake->align > 0 ? (std::ftell(file) - fake->dataStart) / fake->align : 0;
    if (errorCode) *errorCode = 0;
    ++g_decompressorCount;
    return fake;
}

FAKE_EXPORT void c_APEDecompress_Destroy(ApeDecompressor decompressor) {
    Record("DecompressDestroy");
    auto* fake = static_cast<FakeDecompressor*>(decompressor);
    std::fclose(fake->file);
    delete fake;
    --g_decompressorCount;
}

FAKE_EXPORT int c_APEDecompress_GetData(ApeDecompressor decompressor, char* buffer, intptr_t blocks,
                                        intptr_t* blocksRetrieved) {
    Record("GetData " + std::to_string(blocks));
    auto* fake = static_cast<FakeDecompressor*>(decompressor);
    // Create leaves the file at its end and Seek moves only the cursor, so each read finds its
    // place anew.
    std::fseek(fake->file, fake->dataStart + fake->block * fake->align, SEEK_SET);
    // The item size is one block, so the result counts whole blocks; near the end it is less than
    // asked for, then 0.
    const size_t got = fake->align > 0 ? std::fread(buffer, static_cast<size_t>(fake->align), static_cast<size_t>(blocks),
                                                    fake->file)
                                       : 0;
    fake->block += static_cast<long>(got);
    *blocksRetrieved = static_cast<intptr_t>(got);
    // The chosen answer is returned even when blocks were delivered, so a test can make decoding
    // fail on a good file.
    return g_getDataResult;
}

FAKE_EXPORT int c_APEDecompress_Seek(ApeDecompressor decompressor, intptr_t block) {
    auto* fake = static_cast<FakeDecompressor*>(decompressor);
    // Takes effect at the next GetData. Like GetInfo, this leaves no line in the log.
    fake->block = static_cast<long>(block);
    return 0;
}

FAKE_EXPORT intptr_t c_APEDecompress_GetInfo(ApeDecompressor decompressor, int id, intptr_t, intptr_t) {
    const auto* fake = static_cast<FakeDecompressor*>(decompressor);
    // A missing rate counts as 1 to keep the divisions below defined.
    const long long rate = fake->rate > 0 ? fake->rate : 1;
    switch (id) {
        case ApeInfoSampleRate: return fake->rate;
        case ApeInfoBitsPerSample: return fake->bits;
        case ApeInfoChannels: return fake->channels;
        case ApeInfoBlockAlign: return fake->align;
        // The cursor as time: block 22050 at a rate of 44100 is 500 ms. The long long factor keeps
        // the product from overflowing a 32-bit long.
        case ApeInfoCurrentMs: return static_cast<intptr_t>(fake->block * 1000LL / rate);
        case ApeInfoTotalBlocks: return fake->totalBlocks;
        case ApeInfoLengthMs: return static_cast<intptr_t>(fake->totalBlocks * 1000LL / rate);
        // The rate of the uncompressed samples: 44100 * 4 * 8 / 1000 gives 1411.
        case ApeInfoAverageKbps: return static_cast<intptr_t>(fake->rate * fake->align * 8 / 1000);
        default: return 0;
    }
}

// The tests' side.
FAKE_EXPORT const char* fake_ape_calls() { return g_calls.c_str(); }
FAKE_EXPORT long long fake_ape_bytes_added() { return g_bytesAdded; }
FAKE_EXPORT int fake_ape_live_compressors() { return g_compressorCount; }
FAKE_EXPORT int fake_ape_live_decompressors() { return g_decompressorCount; }
FAKE_EXPORT void fake_ape_set_decode_result(int result) { g_getDataResult = result; }
// The live counts are left alone, so an object not released earlier still shows. The decode result
// goes back to 0, so a test sets its own after this call.
FAKE_EXPORT void fake_ape_reset(int compatibility, int startResult) {
    g_calls.clear();
    g_bytesAdded = 0;
    g_compatibility = compatibility;
    g_startResult = startResult;
    g_getDataResult = 0;
}
