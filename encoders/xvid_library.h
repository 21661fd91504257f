// The records and entry points of xvidcore's published 1.3 interface that the
// Xvid encoder uses, as this program declares them: the library is loaded at
// run time from "videoenc.xvid.path" and none is linked.
#pragma once

#include <cstdint>

// The interface version every record carries (1.3.0).
constexpr int kXvidVersion = 0x10300;

enum XvidGlobalOperation { XvidOpInit = 0, XvidOpInfo = 1 };
enum XvidEncoreOperation { XvidOpCreate = 0, XvidOpDestroy = 1, XvidOpEncode = 2 };

// CPU flags of the global init: plain code without processor extensions.
constexpr unsigned kXvidCpuForcePlain = 0x80000000u;

// Input colour spaces of the frame record.
enum XvidColorSpace : int {
    XvidCspI420 = 0x2,
    XvidCspYV12 = 0x4,
    XvidCspYUY2 = 0x8,
    XvidCspBGR = 0x200,
    XvidCspNone = 0x4000,  // no picture: the encoder hands out what it holds back
    XvidCspRGB = 0x10000,
};

constexpr int kXvidZoneFixedQuantiser = 1;
constexpr int kXvidPixelAspectGiven = 15;

struct XvidGlobalInit {
    int version;
    unsigned cpuFlags;
    int debug;
};

struct XvidGlobalInfoRecord {
    int version;
    int actualVersion;
    const char* build;
    unsigned cpuFlags;
    int threadCount;
};

struct XvidZone {
    int firstFrame;
    int mode;
    int increment;
    int base;
};

using XvidPluginFunction = int (*)(void* handle, int operation, void* param1, void* param2);

struct XvidPlugin {
    XvidPluginFunction function;
    void* parameters;
};

struct XvidSinglePass {
    int version;
    int bitrate;  // bits per second; 0 leaves the quantiser to the zones
    int reactionDelayFactor;
    int averagingPeriod;
    int buffer;
};

struct XvidFirstPass {
    int version;
    char* fileName;  // the statistics file written
};

struct XvidSecondPass {
    int version;
    int bitrate;
    char* fileName;  // the statistics file of the first pass
    int keyframeBoost;
    int curveCompressionHigh;
    int curveCompressionLow;
    int overflowControlStrength;
    int maxOverflowImprovement;
    int maxOverflowDegradation;
    int keyframeReduction;
    int keyframeThreshold;
    int containerFrameOverhead;
    int vbvSize;
    int vbvInitial;
    int vbvMaxRate;
    int vbvPeakRate;
};

struct XvidCreate {
    int version;
    int profile;
    int width;
    int height;
    int zoneCount;
    XvidZone* zones;
    int pluginCount;
    XvidPlugin* plugins;
    int threads;
    int maxBFrames;
    int globalFlags;
    int frameRateIncrement;
    int frameRateBase;
    int maxKeyInterval;
    int frameDropRatio;
    int bQuantRatio;
    int bQuantOffset;
    int minQuant[3];
    int maxQuant[3];
    void* handle;  // out: the encoder instance
    int startFrame;
    int sliceCount;
};

struct XvidImage {
    int colorSpace;
    void* plane[4];
    int stride[4];
};

struct XvidFrame {
    int version;
    int volFlags;
    unsigned char* intraMatrix;
    unsigned char* interMatrix;
    int pixelAspect;
    int pixelAspectWidth;
    int pixelAspectHeight;
    int frameRateIncrement;
    int vopFlags;
    int motionFlags;
    XvidImage input;
    int type;
    int quantiser;
    int bFrameThreshold;
    void* bitstream;
    int length;  // in: the buffer's size, -1 unbounded
    int outFlags;
};

struct XvidStatistics {
    int version;
    int type;
    int quantiser;
    int volFlags;
    int vopFlags;
    int length;
    int headerLength;
    int intraBlocks;
    int interBlocks;
    int skippedBlocks;
    int sseY;
    int sseU;
    int sseV;
};

using XvidGlobalFunction = int (*)(void* handle, int operation, void* param1, void* param2);
// Create and destroy answer 0 on success; encode the bytes written (0: the frame is held back), or below 0.
using XvidEncoreFunction = int (*)(void* handle, int operation, void* param1, void* param2);
