// The channel composer: channel i of the stream is the mono file whose digit
// "audiofilter.channels.channel<i>" names, beside the task's source.
#include "sources/wave_file_source.h"

#include "core/files/path_text.h"
#include "core/media/channel_choice.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "kzcommon/value_utils.h"

#include <algorithm>
#include <cctype>

namespace {

// The number of the file that feeds each channel.
const char* const kChannelFeeds[CMultiWaveFileSource::kMaxChannels] = {
    "audiofilter.channels.channel1", "audiofilter.channels.channel2", "audiofilter.channels.channel3",
    "audiofilter.channels.channel4", "audiofilter.channels.channel5", "audiofilter.channels.channel6",
};

}  // namespace

CMultiWaveFileSource::CMultiWaveFileSource() { CopyTag(log, "Waveform Channel Composer"); }

int CMultiWaveFileSource::ChannelsFor(int channelsItem) {
    const int chosen = ChosenOutputChannels(channelsItem);
    return chosen ? chosen : 1;  // the original: the files are mono
}

// Counts feedingFile from the digit before the extension, so the source's own digit is file 1:
// "take1.wav" with 3 gives "take3.wav", and "take3.wav" with 2 gives "take4.wav". Only that one
// digit changes, so "take8.wav" with 3, which would need 10, gives an empty path.
std::string CMultiWaveFileSource::ChannelFile(const std::string& sourcePath, int feedingFile) {
    const size_t dot = ExtensionStart(sourcePath);
    if (dot == sourcePath.size()) return std::string();
    std::string path = sourcePath;
    // A source of another type stands for files named after it: "movie.mkv" turns into
    // "movie1.wav", and feeding file 2 is then "movie2.wav".
    if (!HasExtension(sourcePath, "wav")) path = sourcePath.substr(0, dot) + "1.wav";
    const size_t digitAt = path.rfind('.') - 1;
    // If the only dot is the path's first character, the subtraction wraps to npos, so that test
    // has to come before path[digitAt] is read.
    if (digitAt == std::string::npos || !std::isdigit(static_cast<unsigned char>(path[digitAt]))) return std::string();
    const int digit = path[digitAt] - '0' - 1 + feedingFile;
    if (digit < 0 || digit > 9) return std::string();
    path[digitAt] = static_cast<char>('0' + digit);
    return path;
}

// Also closes the channels opened before the failing one, so a refused Open leaves no file open.
bool CMultiWaveFileSource::Refuse(const std::string& text) {
    log.Log(text, 1);
    Close();
    return false;
}

bool CMultiWaveFileSource::Open(TranscodeJob* job) {
    Close();
    const int count = ChannelsFor(GetPrefInt("overall.audio.channels"));
    const std::string source = AudioInputFile(job ? job->task : nullptr);
    uint32_t rate = 0;
    for (int i = 1; i <= count; ++i) {
        const int feeding = GetPrefInt(kChannelFeeds[i - 1]);
        const std::string path = ChannelFile(source, feeding);
        const std::string channel = FormatInt(i);
        if (path.empty()) return Refuse(source + " names no channel file for channel " + channel);
        WavSampleFile& file = channels_[static_cast<size_t>(i - 1)];
        std::string reason;
        if (file.Open(path.c_str(), &reason) != 0)
            return Refuse(path + " cannot be used as the waveform file for channel " + channel + ": " + reason);
        const WavFileLayout& layout = file.layout();
        if (layout.channels != 1)
            return Refuse(path + " is not a mono waveform file. Waveform file for channel composition must be mono");
        if (layout.bitsPerSample != 16 || layout.formatTag != kWavFormatPcm)
            return Refuse(path + " is not a 16-bit waveform file. Waveform files for channel composition must be 16-bit");
        // Channel 1 sets the rate ahead of the comparison, so it passes by itself and each later
        // file is held to it.
        if (i == 1) rate = layout.sampleRate;
        if (layout.sampleRate != rate)
            return Refuse(path + " has a sample rate of " + FormatInt(static_cast<int64_t>(layout.sampleRate)) +
                          " Hz, not the " + FormatInt(static_cast<int64_t>(rate)) + " Hz of channel 1");
    }
    // Set only after the whole loop has passed, since StreamFrames and ReadFramesAt take this many
    // entries of channels_ as open.
    channelCount_ = count;
    InitWavHeader(header, static_cast<int>(rate), count, 16, -1);
    audioDescriptor = 1;
    nextFrame_ = 0;
    return true;
}

void CMultiWaveFileSource::Close() {
    for (WavSampleFile& file : channels_) file.Close();
    channelCount_ = 0;
    audioDescriptor = 0;
}

uint64_t CMultiWaveFileSource::StreamFrames() const {
    // Without this, the minimum over no channels would come out as UINT64_MAX frames.
    if (channelCount_ == 0) return 0;
    uint64_t frames = UINT64_MAX;
    for (int i = 0; i < channelCount_; ++i) frames = std::min(frames, channels_[static_cast<size_t>(i)].FrameCount());
    return frames;
}

// Reads the same frame range from each channel in turn and interleaves it: with 2 channels, frame
// 3 of channel index 1 lands in to[7]. out must hold frames times channelCount_ samples.
int64_t CMultiWaveFileSource::ReadFramesAt(uint64_t frame, uint64_t frames, void* out) {
    piece_.resize(frames);
    int16_t* to = static_cast<int16_t*>(out);
    uint64_t delivered = frames;
    for (int c = 0; c < channelCount_; ++c) {
        // Asks for no more than the channels before it gave. If the first of two gives 100 frames
        // and the second 60, the result is 60; the first one's samples for frames 60 to 99 are in
        // out already but are not counted.
        const int64_t got = channels_[static_cast<size_t>(c)].ReadFrames(frame, delivered, piece_.data());
        if (got < 0) return -1;
        // A channel that ends early ends the stream; what every channel has so far is delivered.
        delivered = std::min(delivered, static_cast<uint64_t>(got));
        for (uint64_t i = 0; i < delivered; ++i) to[i * static_cast<uint64_t>(channelCount_) + static_cast<uint64_t>(c)] = piece_[i];
    }
    return static_cast<int64_t>(delivered);
}
