// A stand-in for the Winamp AAC+ encoder plug-in, which cannot exist on this
// system (nor any HE-AAC encoder): a plug-in of the tests' own with the same
// entry points and records (core/tools/winamp_plugins.h) that encodes LC-AAC
// through libavcodec and gives out ADTS frames. It takes its rate, channels
// and bitrate from the configuration file as the real one does, refuses a
// start whose file disagrees with the call, and records what it was given
// (the current folder at its start too).
// The tests can make its coder misbehave.
#include "encoders/aacplus_plugin.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// CreateAudio3 checks the call against the configuration file and hands out a StandInCoder. The
// caller then feeds Encode, calls PrepareToFinish, calls Encode again until it gives no more
// bytes, and lets FinishAudio3 delete the coder. Inside, samples wait in pending_ until they fill
// a codec frame, and finished ADTS bytes wait in ready_ until the caller has room for them. The
// report and the misbehaviour switch belong to the whole library, so all coders share them until
// velq_stand_in_reset.
std::string g_report;
int g_misbehaviour = 0;  // 1: takes and gives nothing; 2: answers -1

// The position in this table is the sampling frequency index written into the ADTS header (44100
// is index 4), so the order must stay as it is.
constexpr int kSampleRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
constexpr int kAdtsHeaderBytes = 7;

// Sections do not separate keys: a key that comes twice keeps its last value. A file that cannot
// be opened gives a map with only an empty "text", so the caller finds no settings rather than an
// error.
std::map<std::string, std::string> ReadConfiguration(const char* path) {
    std::map<std::string, std::string> values;
    std::ifstream file(path ? path : "");
    std::string line, all;
    while (std::getline(file, line)) {
        all += line + "\n";
        // Splits at the first equals sign and trims nothing: "a=b=c" gives key "a" and value
        // "b=c".
        const size_t equals = line.find('=');
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
        else if (!line.empty() && line[0] == '[') values["section"] = line;
    }
    // Set after the loop and in every case, because CreateAudio3 reads it with at(), which throws
    // on a missing key.
    values["text"] = all;
    return values;
}

class StandInCoder final : public WinampAudioCoder {
public:
    // These calls accept pointers that are still null, so a coder whose Start failed halfway can
    // be deleted too.
    ~StandInCoder() {
        av_packet_free(&packet_);
        av_frame_free(&frame_);
        avcodec_free_context(&context_);
    }

    // Leaves cleaning up to the destructor when it fails. Up to six channels the ADTS channel
    // configuration equals the channel count, which lets Receive write channels_ into the header
    // directly.
    bool Start(int channels, int sampleRate, int bitrate) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        const int* rate = std::find(std::begin(kSampleRates), std::end(kSampleRates), sampleRate);
        if (!codec || rate == std::end(kSampleRates) || channels < 1 || channels > 6) return false;
        rateIndex_ = static_cast<int>(rate - std::begin(kSampleRates));
        channels_ = channels;
        context_ = avcodec_alloc_context3(codec);
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (!context_ || !frame_ || !packet_) return false;
        context_->sample_fmt = AV_SAMPLE_FMT_FLTP;
        context_->sample_rate = sampleRate;
        context_->bit_rate = bitrate;
        av_channel_layout_default(&context_->ch_layout, channels);
        // Opening the codec also sets frame_size, which Encode needs to cut the samples into
        // frames.
        return avcodec_open2(context_, codec, nullptr) == 0;
    }

    // Takes all whole samples at once, however little output room there is; what does not fit is
    // given by later calls. Returns the bytes written, 0 when there is nothing to give yet, or -1
    // on failure.
    int32_t Encode(int32_t, void* input, int32_t inputBytes, int32_t* inputUsed, void* output,
                   int32_t outputSize) override {
        *inputUsed = 0;
        if (g_misbehaviour == 1) return 0;
        if (g_misbehaviour == 2) return -1;
        if (input && inputBytes > 0) {
            // An odd last byte is not taken: 4097 bytes in give 2048 samples and 4096 bytes used.
            const int samples = inputBytes / 2;
            const auto* from = static_cast<const int16_t*>(input);
            pending_.insert(pending_.end(), from, from + samples);
            *inputUsed = samples * 2;
        }
        // frame_size counts samples per channel while pending_ holds them interleaved, so a stereo
        // frame of 1024 needs 2048 values.
        const size_t frameSamples = static_cast<size_t>(context_->frame_size) * static_cast<size_t>(channels_);
        while (pending_.size() >= frameSamples)
            if (!EncodeFrame(context_->frame_size)) return -1;
        // The loop above leaves less than a full frame, which goes out here as a short last one:
        // 1000 stereo values make a frame of 500. drained_ keeps this to one time, since the codec
        // takes no frames after the drain.
        if (finishing_ && !drained_) {
            if (!pending_.empty() && !EncodeFrame(static_cast<int>(pending_.size()) / channels_)) return -1;
            Receive(true);
            drained_ = true;
        }
        // With 700 bytes ready and room for 500, this call gives 500 and the next one the other
        // 200.
        const int32_t given = static_cast<int32_t>(std::min<size_t>(ready_.size(), static_cast<size_t>(outputSize)));
        std::copy_n(ready_.begin(), given, static_cast<uint8_t*>(output));
        ready_.erase(ready_.begin(), ready_.begin() + given);
        return given;
    }

    // Only sets the mark; the remaining samples are encoded in the next Encode call.
    void Finishing() { finishing_ = true; }

private:
    // False when libavcodec refuses the frame.
    bool EncodeFrame(int samples) {
        // Each frame anew: the unref after each send clears every field.
        frame_->format = AV_SAMPLE_FMT_FLTP;
        frame_->sample_rate = context_->sample_rate;
        frame_->nb_samples = samples;
        // The buffer's size follows from the format, sample count and channel layout, so all three
        // must be set before it is requested.
        if (av_channel_layout_copy(&frame_->ch_layout, &context_->ch_layout) < 0 || av_frame_get_buffer(frame_, 0) < 0)
            return false;
        for (int c = 0; c < channels_; ++c) {
            auto* plane = reinterpret_cast<float*>(frame_->extended_data[c]);
            // Sorts the interleaved samples into one plane per channel and scales them to -1.0 up
            // to just below 1.0; 16384 becomes 0.5.
            for (int i = 0; i < samples; ++i) plane[i] = pending_[static_cast<size_t>(i * channels_ + c)] / 32768.0f;
        }
        pending_.erase(pending_.begin(), pending_.begin() + samples * channels_);
        frame_->pts = pts_;
        pts_ += samples;
        // The result is kept until the end so that the frame is released and waiting packets are
        // collected even when the send fails.
        const bool sent = avcodec_send_frame(context_, frame_) == 0;
        av_frame_unref(frame_);
        Receive(false);
        return sent;
    }

    // Moves every packet the codec has ready into ready_. With drain set, the null frame first
    // tells the codec that the input has ended, so it releases the packets it held back.
    void Receive(bool drain) {
        if (drain) avcodec_send_frame(context_, nullptr);
        while (avcodec_receive_packet(context_, packet_) == 0) {
            // The ADTS length counts the header too and is spread over three bytes. A packet of
            // 400 bytes gives 407: the top bits are 0, the middle byte is 50 and the low three
            // bits are 7.
            const int length = packet_->size + kAdtsHeaderBytes;
            const uint8_t header[kAdtsHeaderBytes] = {
                0xFF,
                0xF1,  // MPEG-4, no checksum
                static_cast<uint8_t>((1 << 6) | (rateIndex_ << 2) | (channels_ >> 2)),  // LC
                static_cast<uint8_t>(((channels_ & 3) << 6) | (length >> 11)),
                static_cast<uint8_t>((length >> 3) & 0xFF),
                static_cast<uint8_t>(((length & 7) << 5) | 0x1F),
                0xFC,
            };
            ready_.insert(ready_.end(), header, header + kAdtsHeaderBytes);
            ready_.insert(ready_.end(), packet_->data, packet_->data + packet_->size);
            av_packet_unref(packet_);
        }
    }

    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int channels_ = 0;
    int rateIndex_ = 0;
    int64_t pts_ = 0;
    std::vector<int16_t> pending_;
    std::deque<uint8_t> ready_;
    bool finishing_ = false;
    bool drained_ = false;
};

}  // namespace

// Unmangled names and default visibility let the entry points be looked up by name in the loaded
// library.
#define STAND_IN_EXPORT extern "C" __attribute__((visibility("default")))

STAND_IN_EXPORT WinampAudioCoder* CreateAudio3(int32_t channels, int32_t sampleRate, int32_t bits, uint32_t inputType,
                                               uint32_t* outputType, const char* configFile) {
    const std::map<std::string, std::string> config = ReadConfiguration(configFile);
    std::ostringstream report;
    // The report is written before the checks, so a refused start is recorded as well. outputType
    // must point to four readable bytes.
    report << "create channels=" << channels << " rate=" << sampleRate << " bits=" << bits
           << " input=" << (inputType == kWinampPcmInput ? "PCM " : "other") << " output="
           << std::string(reinterpret_cast<const char*>(outputType), 4) << "\n";
    char folder[4096];
    report << "folder " << (getcwd(folder, sizeof folder) ? folder : "?") << "\n";
    report << "config " << (configFile ? configFile : "") << "\n" << config.at("text");
    g_report += report.str();
    // A missing key gives -1 and text that is no number gives 0, so either one fails the bitrate
    // check below.
    const auto value = [&config](const char* key) {
        const auto found = config.find(key);
        return found == config.end() ? -1 : std::atoi(found->second.c_str());
    };
    if (bits != 16 || inputType != kWinampPcmInput || value("samplerate") != sampleRate ||
        value("channelmode") != channels || value("bitrate") <= 0)
        return nullptr;
    auto* coder = new StandInCoder;
    if (!coder->Start(channels, sampleRate, value("bitrate"))) {
        delete coder;
        return nullptr;
    }
    return coder;
}

// Index 0 is the only format, and 0 for any other index ends a listing. The description buffer
// needs at least 16 bytes.
STAND_IN_EXPORT int32_t GetAudioTypes3(int32_t index, char* description) {
    if (index != 0) return 0;
    std::strcpy(description, "LC-AAC stand-in");
    return static_cast<int32_t>(WinampFourCC("AACr"));
}

// The cast is unchecked: coder must come from this library's CreateAudio3 and not have been
// finished yet.
STAND_IN_EXPORT void PrepareToFinish(const char*, WinampAudioCoder* coder) {
    g_report += "prepare\n";
    static_cast<StandInCoder*>(coder)->Finishing();
}

STAND_IN_EXPORT void FinishAudio3(const char*, WinampAudioCoder* coder) {
    g_report += "finish\n";
    delete static_cast<StandInCoder*>(coder);
}

// The tests' side.
STAND_IN_EXPORT const char* velq_stand_in_report() { return g_report.c_str(); }
// Also changes how coders that already exist behave. Text from velq_stand_in_report must be copied
// before this call, as the pointer leads into g_report.
STAND_IN_EXPORT void velq_stand_in_reset(int misbehaviour) {
    g_report.clear();
    g_misbehaviour = misbehaviour;
}
