// A fake Dirac encoder library for the Dirac encoder's tests: the library is
// not packaged for this system. It serves the six entry points the encoder
// calls, records the calls and the context record it was given, and answers
// each output call from a script the test sets: 'p' a picture, 'n' no picture
// now, 'e' a failure, 'z' a picture of no bytes. Without a script every frame
// gives one picture. A picture is the text "PICTURE <n> <frame length>\n"; the
// end of the sequence is "END <pictures>\n".
#include "encoders/dirac_library.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string g_calls;
std::string g_context;
std::string g_script;  // consumed from the front; empty: "p" then "n" for each frame
size_t g_scriptAt = 0;
bool g_pictureReady = false;
int g_lastLength = 0;
int g_pictures = 0;
int g_liveEncoders = 0;
int g_initResult = 1;  // 0: dirac_encoder_init refuses

void Record(const std::string& line) { g_calls += line + "\n"; }

std::string Describe(const DiracEncoderContext& c) {
    char text[512];
    const DiracEncodeParams& e = c.encode;
    std::snprintf(text, sizeof text,
                  "%dx%d chroma=%d rate=%d/%d qf=%g lossless=%d L1_sep=%d num_L1=%d block=%dx%d sep=%dx%d cpd=%g "
                  "multi_quants=%d spartition=%d depth=%d",
                  c.source.width, c.source.height, c.source.chroma, c.source.frameRate.numerator,
                  c.source.frameRate.denominator, e.qualityFactor, e.lossless, e.l1Separation, e.l1Count, e.blockWidth,
                  e.blockHeight, e.blockSeparationX, e.blockSeparationY, e.viewingDistance, e.multipleQuantisers,
                  e.spatialPartitioning, e.transformDepth);
    return text;
}

// Puts the text into the caller's buffer as the library does, with its size.
void Emit(DiracEncoder* encoder, const std::string& text) {
    const int room = encoder->output.size;
    const int bytes = static_cast<int>(text.size()) < room ? static_cast<int>(text.size()) : room;
    std::memcpy(encoder->output.buffer, text.data(), static_cast<size_t>(bytes));
    encoder->output.size = bytes;
}

}  // namespace

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT void dirac_encoder_context_init(DiracEncoderContext* context, int preset) {
    Record("context_init " + std::to_string(preset));
    // Each preset's own tuning values, which the custom keys must leave alone unless the preset is 0.
    context->encode.qualityFactor = 1.5f + static_cast<float>(preset);
    context->encode.l1Separation = 100 + preset;
    context->encode.transformDepth = 200 + preset;
}

FAKE_EXPORT DiracEncoder* dirac_encoder_init(const DiracEncoderContext* context, int verbose) {
    g_context = Describe(*context);
    Record("init " + std::to_string(verbose));
    if (!g_initResult) return nullptr;
    ++g_liveEncoders;
    auto* encoder = new DiracEncoder{};
    encoder->context = *context;
    return encoder;
}

FAKE_EXPORT int dirac_encoder_load(DiracEncoder*, unsigned char*, int length) {
    g_lastLength = length;
    g_pictureReady = true;
    return length;
}

FAKE_EXPORT int dirac_encoder_output(DiracEncoder* encoder) {
    char step = 'n';
    if (g_scriptAt < g_script.size()) {
        step = g_script[g_scriptAt++];
    } else if (g_script.empty() && g_pictureReady) {
        step = 'p';
        g_pictureReady = false;
    }
    if (step == 'e') return -1;
    if (step == 'z') {
        encoder->output.size = 0;
        return 1;
    }
    if (step != 'p') return 0;
    Emit(encoder, "PICTURE " + std::to_string(++g_pictures) + " " + std::to_string(g_lastLength) + "\n");
    return 1;
}

FAKE_EXPORT int dirac_encoder_end_sequence(DiracEncoder* encoder) {
    Record("end_sequence");
    Emit(encoder, "END " + std::to_string(g_pictures) + "\n");
    return encoder->output.size;
}

FAKE_EXPORT void dirac_encoder_close(DiracEncoder* encoder) {
    Record("close");
    delete encoder;
    --g_liveEncoders;
}

// The tests' side.
FAKE_EXPORT const char* fake_dirac_calls() { return g_calls.c_str(); }
FAKE_EXPORT const char* fake_dirac_context() { return g_context.c_str(); }
FAKE_EXPORT int fake_dirac_live_encoders() { return g_liveEncoders; }
FAKE_EXPORT void fake_dirac_reset(const char* script, int initSucceeds) {
    g_calls.clear();
    g_context.clear();
    g_script = script ? script : "";
    g_scriptAt = 0;
    g_pictureReady = false;
    g_pictures = 0;
    g_initResult = initSucceeds;
}
