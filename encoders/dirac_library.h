// The records and entry points of the Dirac encoder library that the Dirac
// encoder uses, as this program declares them: the library is loaded at run
// time from "videoenc.dirac.path" and none is linked. Only the fields the
// encoder sets or reads are declared.
#pragma once

// The library's chroma format value for 4:2:0.
constexpr int kDiracChroma420 = 2;

struct DiracFrameRate {
    int numerator;
    int denominator;
};

struct DiracSourceParams {
    int width;
    int height;
    int chroma;
    DiracFrameRate frameRate;
};

struct DiracEncodeParams {
    float qualityFactor;
    int lossless;
    int l1Separation;
    int l1Count;
    int blockWidth;
    int blockHeight;
    int blockSeparationX;
    int blockSeparationY;
    float viewingDistance;  // cycles per degree
    int multipleQuantisers;
    int spatialPartitioning;
    int transformDepth;
};

// The context record dirac_encoder_context_init fills from a preset and dirac_encoder_init takes.
struct DiracEncoderContext {
    DiracSourceParams source;
    DiracEncodeParams encode;
};

// Where the library puts a compressed picture: the caller's buffer and its size, then the bytes written.
struct DiracOutputBuffer {
    unsigned char* buffer;
    int size;
};

struct DiracEncoder {
    DiracEncoderContext context;
    DiracOutputBuffer output;
};

// What dirac_encoder_output answers.
enum DiracOutputState { DiracOutputError = -1, DiracOutputPicture = 1 };

using DiracContextInit = void (*)(DiracEncoderContext* context, int preset);
using DiracEncoderInit = DiracEncoder* (*)(const DiracEncoderContext* context, int verbose);
// Below 0: the frame was refused.
using DiracEncoderLoad = int (*)(DiracEncoder* encoder, unsigned char* data, int length);
using DiracEncoderOutput = int (*)(DiracEncoder* encoder);
// Above 0: the buffer holds the end of the stream.
using DiracEncoderEndSequence = int (*)(DiracEncoder* encoder);
using DiracEncoderClose = void (*)(DiracEncoder* encoder);
