// The option builders' cases as tables of preference settings with the text
// each gives. The unit tests compare the texts; the tools tests hand the same
// texts to the installed mplayer and mencoder.
#pragma once

#include "core/media/color_space.h"
#include "core/tasks/engine_state.h"
#include "core/files/file_types.h"
#include "core/prefs/pref_access.h"
#include "core/tasks/task.h"
#include "core/job/transcode_job.h"
#include "sources/player_options.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace option_cases {

// A preference and its value as the settings pages write it; "{dir}" stands
// for the test's temporary folder.
struct Setting {
    // Only the pointer is kept, so it must refer to text that outlives the case; the tables use
    // string literals.
    const char* key;
    // Kept unexpanded: Apply replaces "{dir}" at each use, so one table serves tests with
    // different folders.
    std::string value;
};

// Replaces every "{dir}" in its own copy of the text and leaves the table's entry as written. Text
// without the mark comes back unchanged.
inline std::string Expand(std::string text, const std::string& dir) {
    // The search goes on after the inserted folder, so a folder name that itself contained the
    // mark could not make the loop endless. The 5 is the length of "{dir}". With the folder
    // /tmp/x, "{dir}/a" becomes "/tmp/x/a" and the next search starts at index 6.
    for (size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}", at + dir.size()))
        text.replace(at, 5, dir);
    return text;
}

// The program's own definitions, every value at its default, the engine not quiet.
inline std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// Has to run before each case. The Build functions only add a case's settings to whatever the
// global preferences hold, so without a fresh start one case's filters would appear in the next
// one's text.
inline void LoadDefaults() {
    ASSERT_EQ(0, ThePrefs().LoadDefinitions(VELQ_SOURCE_DIR "/data/kzcore.xml", "VelquarionPrefs"));
    // The QuietAndCache case turns this on and does not turn it off again. Left alone, it could
    // put -really-quiet into the options of later cases.
    TheEngineState().quiet = false;
}

// Settings are applied in list order, so the later of two with the same key wins. A refused key
// ends this function and fails the test, but the calling Build function still goes on, so its text
// is then built from incomplete settings.
inline void Apply(const std::vector<Setting>& settings, const std::string& dir) {
    // The expanded string is a temporary that lives until the call has returned, which is long
    // enough for the pointer passed here.
    for (const Setting& s : settings) ASSERT_TRUE(SetPrefFromText(s.key, Expand(s.value, dir).c_str())) << s.key;
}

// What the builders get: a task with one progressive 160x120 4:3 video stream
// and one 44.1 kHz stereo track, its output picture, and a job when asked for.
struct Scene {
    // The builders read this task by reference, and its job pointer leads back into the same
    // scene, so the scene must live until the options text has been built.
    Task task;
    // The same size as the source, so no scaling is needed by default: the video case Nothing
    // expects an empty text, while an output of 320x240 brings in scale=320:240.
    OutputPicture output{160, 120, 25.0f, "25"};
    // Owns the job, while task.job only points at it. Null until AddJob is called.
    std::unique_ptr<TranscodeJob> job;

    // The source does more than name a file. Its type is looked up at once and steers the input
    // options: clip.mkv leads to "-demuxer mkv", clip.ts to "-demuxer mpegts", and clip.avi to no
    // demuxer option.
    explicit Scene(const std::string& source) {
        task.source = OwnedText(source.c_str());
        // Only the address is kept, so the entry returned by GetFileType has to outlive the scene.
        task.fileType = &GetFileType(source.c_str());
        VideoStreamInfo video;
        video.width = 160;
        video.height = 120;
        // The aspect and the size agree: 160:120 reduces to 4:3, so the pixels are square and
        // pixelAspect is 1.0. A case that changes one of these values has to keep the others in
        // step if it still means the same picture.
        video.darNum = 4;
        video.darDen = 3;
        video.pixelAspect = 1.0;
        // A progressive stream gives automatic deinterlacing nothing to do. With 't' in its place,
        // the default settings already produce yadif=0.
        video.scanMode = 'p';
        // The list takes a copy, so later changes have to go through video(), not through this
        // local.
        task.videoStreams.push_back(video);
        AudioStreamInfo audio;
        audio.sampleRate = 44100;
        audio.channels = 2;
        task.audioStreams.push_back(audio);
    }
    // The track count changes what the builders write. With one track, per-channel gains become a
    // pan matrix; with two, only the first gain is used. With two tracks the input options also
    // take the audio track's own id instead of the task's aid.
    void AddJob(int audioTracks) {
        job = std::make_unique<TranscodeJob>();
        job->audioTracks = audioTracks;
        // Set on every call, because making a new job destroys the former one and would leave this
        // pointer dangling.
        task.job = job.get();
    }
    // Both accessors need a list that is not empty, which the constructor sees to. The reference
    // ends when the list grows, so ask for it again after a push_back.
    VideoStreamInfo& video() { return task.videoStreams.front(); }
    AudioStreamInfo& audio() { return task.audioStreams.front(); }
};

// ---------------------------------------------------------------- audio

struct AudioCase {
    // Becomes part of a gtest test name through CaseName, so it must consist of letters, digits or
    // underscores and be unique within its table.
    const char* name;
    std::vector<Setting> settings;
    // Compared with the whole text, so the leading space and the order of the filters count.
    // Filters in one -af share it and are separated by commas, as in surround=15,delay=..., while
    // -af-add stands for a filter added on its own.
    std::string expected;
    int jobTracks = 0;  // 0: no job
    // The pre-pass has to hear the track without gain: with a set gain of 5 and a measured gain of
    // 2, only the compressor remains in the text.
    bool prePass = false;
    // In decibels. A measured gain and the gain preference are added: 2.5 measured and 1 set give
    // volume=3.5.
    float gain1 = 0.0f, gain2 = 0.0f;  // the track's measured gains
    bool run = true;                   // worth a run of the real mplayer
};

// The table is built on the first call and lives until the program ends, so references and name
// pointers taken from it stay valid. Building it inside the function also avoids depending on the
// order in which globals are initialised.
inline const std::vector<AudioCase>& AudioCases() {
    // Some results need a second look. DownSamplingOnlyKeepsLowerRate asks for 48000, but the
    // track has 44100, so nothing is resampled. The equalizer and delay texts list all their bands
    // or channels, with 0 for those not set. In ChannelRoutesSwapped, channels 1 and 2 of the
    // settings are 0 and 1 for the filter, so the swap reads 1:0 and 0:1. Mono takes half of each
    // channel, so the sum cannot exceed the louder one.
    static const std::vector<AudioCase> cases = {
        {.name = "Nothing", .settings = {}, .expected = "", .run = false},
        {.name = "CompressorOnly", .settings = {{"audiofilter.compressor.enabled", "true"}}, .expected = " -af comp"},
        {.name = "Resample", .settings = {{"audiofilter.resample.samplerate", "22050"}},
         .expected = " -af resample=22050:1:1"},
        {.name = "ResamplePrecious",
         .settings = {{"audiofilter.resample.samplerate", "22050"},
                      {"audiofilter.resample.precious", "true"},
                      {"audiofilter.resample.method", "Linear interpolation"}},
         .expected = " -af resample=22050:0:0"},
        {.name = "LavcResampler",
         .settings = {{"audiofilter.resample.samplerate", "22050"}, {"audiofilter.resample.lavcResampler", "true"}},
         .expected = " -af lavcresample=22050"},
        {.name = "DownSamplingOnlyKeepsLowerRate",
         .settings = {{"audiofilter.resample.samplerate", "48000"}, {"audiofilter.resample.downSamplingOnly", "true"}},
         .expected = "", .run = false},
        {.name = "EqualizerEndsWithColon",
         .settings = {{"audiofilter.equalizer.enabled", "true"},
                      {"audiofilter.equalizer.band0", "3"},
                      {"audiofilter.equalizer.band9", "-2"}},
         .expected = " -af equalizer=3:0:0:0:0:0:0:0:0:-2:"},
        {.name = "ChannelRoutesSwapped",
         .settings = {{"audiofilter.channels.enabled", "true"},
                      {"audiofilter.channels.channel1", "2"},
                      {"audiofilter.channels.channel2", "1"}},
         .expected = " -af channels=2:2:1:0:0:1"},
        {.name = "Mono", .settings = {{"overall.audio.channels", "Mono"}}, .expected = " -af pan=1:0.5:0.5"},
        {.name = "LeftChannel", .settings = {{"overall.audio.channels", "Left channel"}},
         .expected = " -af channels=1:1:0:0"},
        {.name = "SurroundAndDelays",
         .settings = {{"audiofilter.surround.delay", "15"},
                      {"audiofilter.delay.enabled", "true"},
                      {"audiofilter.delay.channel2", "10"}},
         .expected = " -af surround=15,delay=0:10:0:0:0:0:"},
        {.name = "ExtraStereo", .settings = {{"audiofilter.extraStereo.enabled", "true"}},
         .expected = " -af extrastereo=2.5"},
        {.name = "VolumeNormalizer", .settings = {{"audiofilter.volume.normalization", "Single sample smoothing"}},
         .expected = " -af volnorm=1:0.25"},
        {.name = "GainOf60Written", .settings = {{"audiofilter.volume.gain", "60"}}, .expected = " -af volume=60:1"},
        // The clipping switch goes in as the number the filter reads.
        {.name = "ClippingOffIsZero",
         .settings = {{"audiofilter.volume.gain", "-3.5"}, {"audiofilter.volume.clipping", "false"}},
         .expected = " -af volume=-3.5:0"},
        {.name = "MeasuredGainAdded",
         .settings = {{"audiofilter.volume.normalization", "Measured gain"}, {"audiofilter.volume.gain", "1"}},
         .expected = " -af volume=3.5:1", .gain1 = 2.5f},
        // Per-channel gains: the installed volume filter is for all channels
        // and only once per stream, so they become a pan matrix.
        {.name = "PerChannelGains",
         .settings = {{"audiofilter.volume.normalization", "Measured gain per channel"}},
         .expected = " -af-add pan=2:1.1885:0:0:0.794328 -af-add volume=0:1", .jobTracks = 1, .gain1 = 1.5f,
         .gain2 = -2.0f},
        {.name = "PerChannelGainsOnMono",
         .settings = {{"audiofilter.volume.normalization", "Measured gain per channel"},
                      {"audiofilter.volume.clipping", "false"},
                      {"overall.audio.channels", "Mono"}},
         .expected = " -af pan=1:0.5:0.5 -af-add pan=1:1.41254", .jobTracks = 1, .gain1 = 3.0f},
        {.name = "PerChannelWithTwoTracksUsesFirstGain",
         .settings = {{"audiofilter.volume.normalization", "Measured gain per channel"}},
         .expected = " -af volume=1.5:1", .jobTracks = 2, .gain1 = 1.5f, .gain2 = -2.0f},
        {.name = "PrePassHearsNoGains",
         .settings = {{"audiofilter.volume.normalization", "Measured gain"},
                      {"audiofilter.volume.gain", "5"},
                      {"audiofilter.compressor.enabled", "true"}},
         .expected = " -af comp", .jobTracks = 1, .prePass = true, .gain1 = 2.0f},
        {.name = "ExtraOptionsLast",
         .settings = {{"audiofilter.compressor.enabled", "true"}, {"audiofilter.extra.options", "extrastereo=1.5"}},
         .expected = " -af comp,extrastereo=1.5"},
    };
    return cases;
}

// Applies a case and returns its filter text. The settings stay in the global preferences
// afterwards; the scene is gone, so the returned string is a value of its own.
inline std::string BuildAudio(const AudioCase& c, const std::string& source, const std::string& dir) {
    Apply(c.settings, dir);
    Scene scene(source);
    // Zero tracks leave task.job null, which is a different case from a job with one track.
    if (c.jobTracks) scene.AddJob(c.jobTracks);
    // The two gains travel in the track's volume and peak fields. In PerChannelGains, 1.5 and -2
    // dB become the factors 10^(1.5/20) = 1.1885 and 10^(-2/20) = 0.794328, which stand on the
    // diagonal of the pan matrix, while its zeros keep the channels apart.
    scene.audio().volume = c.gain1;
    scene.audio().peak = c.gain2;
    return BuildAudioFilterOptions(scene.task, &scene.audio(), c.prePass);
}

// ---------------------------------------------------------------- video

struct VideoCase {
    const char* name;
    // The preferences use other scales than the filters. For eq2, contrast 60 becomes 1.20,
    // brightness 10 becomes 0.10 and saturation 120 becomes 1.20. Changing one colour's gamma
    // switches to the longer form with a value for each colour.
    std::vector<Setting> settings;
    // Each step has its own -vf-add, and their order is the order in which the picture passes
    // through them. Rotate180AndFlip shows this: flip and mirror make the half turn, and the
    // second flip comes from the separate flip setting.
    std::string expected;
    // Set in the soft-skip case and in the cases that ask for a colour space, whose filters are
    // there for MEncoder.
    bool forMEncoder = false;
    // -1 asks for no conversion. Otherwise a format filter ends the chain with a scale before it:
    // a bare one is added when the size stays, but ScaledFramesInI420 already has scale=320:240
    // and gets no second.
    int colorSpace = -1;
    // Compared with the size left after cropping, not with the source: margins of 8 and 4 on every
    // side turn 160x120 into 144x112, so an output of that size needs no scale. It can differ from
    // the delivered picture below, as when a rotation turns 160x120 into 120x160.
    int outWidth = 160, outHeight = 120;  // the output picture the caller gives
    // Copied into the scene's stream. With 't' the kernel deinterlacer's text ends in 1, for the
    // top field first.
    char scanMode = 'p';
    // A filter text from the caller, added as it stands; null adds nothing.
    const char* extra = nullptr;
    // The picture MEncoder delivers through the chain; 0 when not run.
    int pictureWidth = 160, pictureHeight = 120;
};

// Each entry holds the expected text and also the size of the picture after the chain, so a
// comparison of texts and a real run can share the table. When a filter that changes the size is
// edited, both have to be brought up to date.
inline const std::vector<VideoCase>& VideoCases() {
    // CropOutsideBecomesBorder starts 16 columns left of the picture and is 176 wide. The crop can
    // take only the 160 that exist, and expand then adds the missing 16 on the left. In LogoList
    // the entries are separated by bars: the time range after the blank is left out and the empty
    // entries at the end give no filter.
    static const std::vector<VideoCase> cases = {
        {.name = "Nothing", .settings = {}, .expected = "", .pictureWidth = 0},
        {.name = "LinearBlend",
         .settings = {{"videofilter.deint.mode", "Enabled"}, {"videofilter.deint.algorithm", "Linear blend"}},
         .expected = " -vf-add pp=lb"},
        {.name = "AutoDeinterlaceOnInterlaced", .settings = {}, .expected = " -vf-add yadif=0", .scanMode = 't'},
        {.name = "KernelDeinterlacerTopFirst",
         .settings = {{"videofilter.deint.mode", "Enabled"},
                      {"videofilter.deint.algorithm", "Kernel deinterlacer"},
                      {"videofilter.deint.kerndeint", "10"}},
         .expected = " -vf-add kerndeint=10::1", .scanMode = 't'},
        // The installed MPlayer has no mcdeint, and its dint aborts.
        {.name = "MotionCompensatedBecomesYadif",
         .settings = {{"videofilter.deint.mode", "Enabled"}, {"videofilter.deint.algorithm", "Motion compensated"}},
         .expected = " -vf-add yadif"},
        {.name = "DropInterlacedBecomesYadif",
         .settings = {{"videofilter.deint.mode", "Enabled"}, {"videofilter.deint.algorithm", "Drop interlaced frames"}},
         .expected = " -vf-add yadif"},
        // The installed delogo has no frame range.
        {.name = "LogoWithoutFrameRange",
         .settings = {{"videofilter.delogo.enabled", "true"},
                      {"videofilter.delogo.x", "10"},
                      {"videofilter.delogo.y", "10"},
                      {"videofilter.delogo.w", "20"},
                      {"videofilter.delogo.h", "20"},
                      {"videofilter.delogo.start", "1"},
                      {"videofilter.delogo.end", "2"}},
         .expected = " -vf-add delogo=10:10:20:20:4"},
        {.name = "LogoList",
         .settings = {{"videofilter.delogo.enabled", "true"},
                      {"videofilter.delogo.list", "10:10:20:20:4 0.5~1.5|40:40:20:20:2||"}},
         .expected = " -vf-add delogo=10:10:20:20:4 -vf-add delogo=40:40:20:20:2"},
        {.name = "CropOutsideBecomesBorder",
         .settings = {{"videofilter.crop.mode", "Manual"},
                      {"videofilter.crop.left", "-16"},
                      {"videofilter.crop.width", "176"},
                      {"videofilter.crop.height", "120"}},
         .expected = " -vf-add crop=160:120:0:0 -vf-add expand=176::16:", .pictureWidth = 176},
        {.name = "Pullup", .settings = {{"videofilter.itf.type", "Pullup"}}, .expected = " -vf-add pullup"},
        {.name = "InverseTelecine", .settings = {{"videofilter.itf.type", "Inverse telecine"}},
         .expected = " -vf-add detc"},
        {.name = "PostProcessing",
         .settings = {{"videofilter.postproc.level", "Auto levels"},
                      {"videofilter.postproc.hdeblock", "true"},
                      {"videofilter.postproc.vdeblock", "true"},
                      {"videofilter.postproc.dering", "true"},
                      {"videofilter.denoise.mode", "Temporal noise reducer"}},
         .expected = " -vf-add pp=al/ha/va/dr/tn:1:2:3"},
        {.name = "Denoise3D", .settings = {{"videofilter.denoise.mode", "Denoise3D"}},
         .expected = " -vf-add denoise3d=4:3:6"},
        {.name = "HighQualityDenoise3D", .settings = {{"videofilter.denoise.mode", "High quality Denoise3D"}},
         .expected = " -vf-add hqdn3d=4:3:6"},
        // Bicubic is item 3, libswscale's 1 << 2 and MPlayer's -sws 2; its B and C follow.
        {.name = "ScaleBicubic", .settings = {{"videofilter.scale.algorithm", "Bicubic"}},
         .expected = " -vf-add scale=320:240:0:0:0:0.6 -sws 2", .outWidth = 320, .outHeight = 240,
         .pictureWidth = 320, .pictureHeight = 240},
        {.name = "ScaleBilinearHasNoCubicParameters", .settings = {{"videofilter.scale.algorithm", "Bilinear"}},
         .expected = " -vf-add scale=320:240:0:0 -sws 1", .outWidth = 320, .outHeight = 240,
         .pictureWidth = 320, .pictureHeight = 240},
        {.name = "ScaleParameterText",
         .settings = {{"videofilter.scale.algorithm", "Bicubic"}, {"videofilter.scale.param", "0.33:0.33"}},
         .expected = " -vf-add scale=320:240:0:0:0.33:0.33 -sws 2", .outWidth = 320, .outHeight = 240,
         .pictureWidth = 320, .pictureHeight = 240},
        // The interlaced switch goes in as the number the filter reads.
        {.name = "ScaleInterlacedIsOne",
         .settings = {{"videofilter.scale.interlaced", "true"}, {"videofilter.scale.chroma", "1"}},
         .expected = " -vf-add scale=320:240:1:1", .outWidth = 320, .outHeight = 240, .pictureWidth = 320,
         .pictureHeight = 240},
        {.name = "CropToOutputSizeNeedsNoScale",
         .settings = {{"videofilter.scale.enabled", "true"},
                      {"videofilter.crop.mode", "Margins"},
                      {"videofilter.crop.left", "8"},
                      {"videofilter.crop.top", "4"},
                      {"videofilter.crop.right", "8"},
                      {"videofilter.crop.bottom", "4"}},
         .expected = " -vf-add crop=144:112:8:4", .outWidth = 144, .outHeight = 112, .pictureWidth = 144,
         .pictureHeight = 112},
        {.name = "SharpenLuma", .settings = {{"videofilter.unsharp.mode", "Sharpen"}},
         .expected = " -vf-add unsharp=l5x5:0.5:"},
        {.name = "BlurChroma",
         .settings = {{"videofilter.unsharp.mode", "Blur"},
                      {"videofilter.unsharp.luma", "false"},
                      {"videofilter.unsharp.chroma", "true"}},
         .expected = " -vf-add unsharp=c5x5:-0.5"},
        {.name = "Borders",
         .settings = {{"videofilter.expand.enabled", "true"},
                      {"videofilter.expand.width", "200"},
                      {"videofilter.expand.height", "160"},
                      {"videofilter.expand.y", "20"}},
         .expected = " -vf-add expand=200:160::20", .pictureWidth = 200, .pictureHeight = 160},
        {.name = "BordersWithOsd",
         .settings = {{"videofilter.expand.enabled", "true"},
                      {"videofilter.expand.width", "720"},
                      {"videofilter.expand.height", "576"},
                      {"videofilter.expand.y", "48"},
                      {"videofilter.expand.osd", "true"}},
         .expected = " -vf-add expand=720:576::48:1", .pictureWidth = 720, .pictureHeight = 576},
        {.name = "EqualiserOneGamma",
         .settings = {{"videofilter.eq.contrast", "60"},
                      {"videofilter.eq.brightness", "10"},
                      {"videofilter.eq.saturation", "120"}},
         .expected = " -vf-add eq2=1.00:1.20:0.10:1.20"},
        {.name = "EqualiserThreeGammas", .settings = {{"videofilter.eq.gammaRed", "1.2"}},
         .expected = " -vf-add eq2=1:1.00:0.00:1.00:1.20:1.00:1.00"},
        {.name = "Hue", .settings = {{"videofilter.eq.hue", "30"}}, .expected = " -vf-add hue=30"},
        {.name = "RotateClockwise", .settings = {{"videofilter.rotate.mode", "90 degrees clockwise"}},
         .expected = " -vf-add rotate=1", .pictureWidth = 120, .pictureHeight = 160},
        {.name = "Rotate180AndFlip",
         .settings = {{"videofilter.rotate.mode", "180 degrees"}, {"videofilter.rotate.flip", "true"}},
         .expected = " -vf-add flip -vf-add mirror -vf-add flip"},
        {.name = "SwapUVAndExtraOptions",
         .settings = {{"videofilter.extra.swapuv", "true"}, {"videofilter.extra.options", "mirror,flip"}},
         .expected = " -vf-add swapuv -vf-add mirror,flip"},
        {.name = "SoftSkipForMEncoder", .settings = {{"videoenc.mencoder.softskip", "true"}},
         .expected = " -vf-add softskip", .forMEncoder = true},
        {.name = "CallersFilterText", .settings = {}, .expected = " -vf-add harddup", .extra = "harddup"},
        {.name = "ScaledFramesInI420",
         .settings = {}, .expected = " -vf-add scale=320:240:0:0 -vf-add format=i420", .forMEncoder = true,
         .colorSpace = kColorI420, .outWidth = 320, .outHeight = 240, .pictureWidth = 320, .pictureHeight = 240},
        {.name = "FormatYV12", .settings = {}, .expected = " -vf-add scale -vf-add format=yv12", .forMEncoder = true,
         .colorSpace = kColorYV12},
        {.name = "FormatI422", .settings = {}, .expected = " -vf-add scale -vf-add format=422p", .forMEncoder = true,
         .colorSpace = kColorI422},
        {.name = "FormatI444", .settings = {}, .expected = " -vf-add scale -vf-add format=444p", .forMEncoder = true,
         .colorSpace = kColorI444},
        {.name = "FormatYUY2", .settings = {}, .expected = " -vf-add scale -vf-add format=yuy2", .forMEncoder = true,
         .colorSpace = kColorYUY2},
        {.name = "FormatRGB24", .settings = {}, .expected = " -vf-add scale -vf-add format=rgb24",
         .forMEncoder = true, .colorSpace = kColorRGB24},
        {.name = "FormatBGR24", .settings = {}, .expected = " -vf-add scale -vf-add format=bgr24",
         .forMEncoder = true, .colorSpace = kColorBGR24},
        // MPlayer names 32-bit layouts by the native word: our RGB32 is its bgr32.
        {.name = "FormatRGB32", .settings = {}, .expected = " -vf-add scale -vf-add format=bgr32",
         .forMEncoder = true, .colorSpace = kColorRGB32},
        {.name = "FormatBGR32", .settings = {}, .expected = " -vf-add scale -vf-add format=rgb32",
         .forMEncoder = true, .colorSpace = kColorBGR32},
    };
    return cases;
}

// Applies a case's settings, shapes the scene to match and returns the video filter text. As with
// BuildAudio, the preferences keep the settings afterwards.
inline std::string BuildVideo(const VideoCase& c, const std::string& source, const std::string& dir) {
    Apply(c.settings, dir);
    Scene scene(source);
    // The builder is given the task and not a stream, so the scan mode has to be changed in the
    // task's own entry before the call.
    scene.video().scanMode = c.scanMode;
    // Only the size is replaced; the output keeps the scene's rate of 25.
    scene.output.width = c.outWidth;
    scene.output.height = c.outHeight;
    return BuildVideoFilterOptions(scene.task, scene.output, c.extra, c.forMEncoder, c.colorSpace);
}

// ---------------------------------------------------------------- input

// Which fixture a tools run decodes, by the source's extension.
struct InputCase {
    const char* name;
    std::vector<Setting> settings;
    // May contain "{dir}", while the built text holds the real folder, so it has to go through
    // Expand with the same folder before the two are compared. A path with a blank is expected in
    // quotes, as in EditList.
    std::string expected;
    // The first two decide whether the builder gets the stream or null. Without video there is no
    // aspect and no subtitle option; without audio there is no -channels. With forMEncoder the
    // same .mkv source gives -ofps and no demuxer hint.
    bool video = false, audio = false, forMEncoder = false;
    std::string source = "{dir}/clip.mkv";
    // Changes what preferences cannot express, such as stream ids, a disc path or a job. It runs
    // after the settings are applied and the scene is built, just before the options are.
    std::function<void(Scene&)> prepare = nullptr;
    // Names relative to the test's folder, without the "{dir}" mark. The missing.srt of the
    // fallback case is not listed, because its absence is what sends the builder to the task's own
    // subtitle file.
    std::vector<std::string> files = {};  // made empty before the build
    // False for cases whose text is still compared but which are not meant to be handed to a real
    // tool.
    bool run = true;                      // worth a run of the real tool
};

// Built once and shared, like the other tables. The prepare functions capture nothing and work
// only on the scene they are given or on global state, so a case can be built any number of times.
inline const std::vector<InputCase>& InputCases() {
    // Start times are in milliseconds and written in seconds: 250 becomes 0.25. StartFromTask sets
    // both the preference and the task's begin, and the task's 1500 wins. SetPixelAspect uses the
    // same 16:9 as SetDisplayAspect but as the shape of one pixel, so the picture's aspect is 16/9
    // x 160/120 = 2.37037. The free options come before the demuxer hint and are passed on as
    // written.
    static const std::vector<InputCase> cases = {
        {.name = "Defaults", .settings = {},
         .expected = " -channels 2 -noautosub -nosub -aspect 4:3 -demuxer mkv", .video = true, .audio = true},
        {.name = "FreeOptionsAsWritten", .settings = {{"videosrc.mplayer.options", "-vf-add flip -nocache"}},
         .expected = " -vf-add flip -nocache -demuxer mkv"},
        {.name = "EditList", .settings = {{"videosrc.mplayer.edl", "{dir}/cut list.edl"}},
         .expected = " -edl \"{dir}/cut list.edl\" -demuxer mkv", .files = {"cut list.edl"}},
        {.name = "MEncoderOutputRate", .settings = {},
         .expected = " -ofps 25 -noautosub -nosub", .video = true, .forMEncoder = true},
        {.name = "MEncoderDoubledRate", .settings = {},
         .expected = " -ofps 50 -noautosub -nosub", .video = true, .forMEncoder = true,
         .prepare = [](Scene& s) { s.video().flags |= VideoFrameDoubling; }},
        {.name = "SixChannels", .settings = {{"overall.audio.channels", "5.1 channels"}},
         .expected = " -channels 6 -demuxer mkv", .audio = true},
        // The installed MPlayer has no -rate: the output rate is -srate.
        {.name = "DecodingRateAndChannels",
         .settings = {{"overall.decoding.sampleRate", "22050"}, {"overall.decoding.channels", "1"}},
         .expected = " -channels 2 -srate 22050 -channels 1 -demuxer mkv", .audio = true},
        {.name = "RawAudio",
         .settings = {{"overall.decoding.sampleRate", "44100"}, {"overall.decoding.channels", "2"}},
         .expected = " -channels 2 -demuxer rawaudio -rawaudio samplesize=2:rate=44100:channels=2", .audio = true,
         .source = "{dir}/clip.pcm"},
        {.name = "RawVideo",
         .settings = {{"overall.decoding.width", "160"},
                      {"overall.decoding.height", "120"},
                      {"overall.decoding.color", "i420"}},
         .expected = " -demuxer rawvideo -rawvideo w=160:h=120:format=i420 -noautosub -nosub -aspect 4:3",
         .video = true, .source = "{dir}/clip.yuv"},
        {.name = "StartFromTask", .settings = {{"overall.decoding.startTime", "250"}},
         .expected = " -ss 1.5 -demuxer mkv", .prepare = [](Scene& s) { s.task.begin = 1500; }},
        {.name = "StartFromPreference", .settings = {{"overall.decoding.startTime", "250"}},
         .expected = " -ss 0.25 -demuxer mkv"},
        {.name = "StartFromJob", .settings = {}, .expected = " -ss 0.5 -demuxer mkv",
         .prepare =
             [](Scene& s) {
                 // Set so that two start times compete: the job's 500 ms must win and give 0.5,
                 // not the task's 1.5.
                 s.task.begin = 1500;
                 // Must come before startTime is set, because the scene has no job until then.
                 s.AddJob(1);
                 s.job->startTime = 500;
             }},
        {.name = "DvdDevice", .settings = {}, .expected = " -dvd-device \"/media/my dvd\"",
         .source = "dvdnav://1", .prepare = [](Scene& s) { s.task.discRoot = OwnedText("/media/my dvd"); }},
        {.name = "CdromDevice", .settings = {}, .expected = " -cdrom-device /dev/sr0", .source = "vcd://2",
         .prepare = [](Scene& s) { s.task.discRoot = OwnedText("/dev/sr0"); }},
        {.name = "DeviceIgnoredForFiles", .settings = {}, .expected = " -demuxer mkv",
         .prepare = [](Scene& s) { s.task.discRoot = OwnedText("/dev/sr0"); }, .run = false},
        {.name = "Chapter", .settings = {}, .expected = " -chapter 3-3 -demuxer mkv",
         .prepare = [](Scene& s) { s.task.chapter = 3; }},
        // A missing subtitle file falls back to the task's; -sub splits at commas, so one is escaped.
        {.name = "TextSubtitlesFallBackToTaskFile",
         .settings = {{"overall.subtitle.mode", "Text subtitles"}, {"overall.subtitle.file", "{dir}/missing.srt"}},
         .expected = " -sub-fuzziness 1 -subpos 100 -subfont-autoscale 3 -subfont-blur 2 -subfont-outline 2"
                     " -subfont-text-scale 3.5 -sub {dir}/a\\,b.srt -aspect 4:3 -demuxer mkv",
         .video = true,
         .prepare = [](Scene& s) { s.task.subtitle = OwnedText((FolderOf(s.task.source.str()) + "/a,b.srt").c_str()); },
         .files = {"a,b.srt"}},
        {.name = "VobSubDropsOnlyTheExtension",
         .settings = {{"overall.subtitle.mode", "VobSub"}, {"overall.subtitle.file", "{dir}/movie.d/subs.idx"}},
         .expected = " -sub-fuzziness 1 -subpos 100 -subfont-autoscale 3 -subfont-blur 2 -subfont-outline 2"
                     " -subfont-text-scale 3.5 -vobsub {dir}/movie.d/subs -aspect 4:3 -demuxer mkv",
         .video = true, .files = {"movie.d/subs.idx"}},
        {.name = "SubtitleCodePageAndCaptions",
         .settings = {{"overall.subtitle.mode", "Text subtitles"},
                      {"overall.subtitle.encoding", "Code page"},
                      {"overall.subtitle.codepage", "cp1250"},
                      {"overall.subtitle.subcc", "true"},
                      {"overall.subtitle.fuzziness", "0"},
                      {"overall.subtitle.scale", "40"}},
         .expected = " -subcp cp1250 -sub-fuzziness 0 -subcc 1 -subpos 100 -subfont-autoscale 3 -subfont-blur 2"
                     " -subfont-outline 2 -noutf8 -subfont-text-scale 4 -aspect 4:3 -demuxer mkv",
         .video = true},
        {.name = "SubtitleUtf8", .settings = {{"overall.subtitle.mode", "Text subtitles"},
                                              {"overall.subtitle.encoding", "UTF-8"},
                                              {"overall.subtitle.codepage", "cp1250"}},
         .expected = " -sub-fuzziness 1 -subpos 100 -subfont-autoscale 3 -subfont-blur 2 -subfont-outline 2"
                     " -utf8 -subfont-text-scale 3.5 -aspect 4:3 -demuxer mkv",
         .video = true},
        {.name = "NoSubtitlesForScripts", .settings = {{"overall.subtitle.mode", "Text subtitles"}},
         .expected = " -noautosub -nosub -aspect 4:3", .video = true, .source = "{dir}/clip.avs", .run = false},
        {.name = "SubtitleTrack", .settings = {}, .expected = " -sid 2 -demuxer mkv",
         .prepare = [](Scene& s) { s.task.subtitleId = 2; }},
        {.name = "QuietAndCache", .settings = {{"overall.preview.cache", "2048"}},
         .expected = " -really-quiet -cache 2048 -demuxer mkv",
         .prepare = [](Scene&) { TheEngineState().quiet = true; }},
        {.name = "StreamIdOfTrack", .settings = {{"overall.decoding.alang", "en"}},
         .expected = " -channels 2 -alang en -aid 1", .audio = true, .source = "{dir}/clip.avi",
         .prepare = [](Scene& s) { s.audio().id = 1; }},
        {.name = "TasksOwnAudioTrack", .settings = {}, .expected = " -channels 2 -aid 3 -demuxer mkv", .audio = true,
         .prepare =
             [](Scene& s) {
                 // The two numbers differ so that the text shows which was used: without a
                 // two-track job, the task's 3 takes the place of the track's 1.
                 s.audio().id = 1;
                 s.task.aid = 3;
             }},
        {.name = "TwoTrackJobUsesTheTrack", .settings = {}, .expected = " -channels 2 -aid 1", .audio = true,
         .source = "{dir}/clip.avi",
         .prepare =
             [](Scene& s) {
                 // The same pair of ids as in the case before, but now with two tracks in the job.
                 // The task's single aid cannot name both, so the track's own 1 is expected.
                 s.audio().id = 1;
                 s.task.aid = 3;
                 s.AddJob(2);
             }},
        // Matroska track numbers (the media-information tool's ids) are not MPlayer's.
        {.name = "MatroskaTrackNamedByItsPlace", .settings = {}, .expected = " -channels 2 -aid 0 -demuxer mkv",
         .audio = true,
         .prepare =
             [](Scene& s) {
                 // Ids 2 and 3 stand at places 0 and 1. The builder is asked for the first track,
                 // so the option must say 0, not 2.
                 s.audio().id = 2;
                 s.task.audioStreams.push_back(s.audio());
                 // The new entry is a copy of the first, so its id has to be changed to make it a
                 // track of its own.
                 s.task.audioStreams.back().id = 3;
                 s.AddJob(2);
             }},
        {.name = "GroupedTaskGetsNoAid", .settings = {}, .expected = " -channels 2 -demuxer mkv", .audio = true,
         .prepare =
             [](Scene& s) {
                 // Set on purpose, so that the missing -aid comes from the group and not from an
                 // id left unset.
                 s.audio().id = 1;
                 s.task.group = 4;
             },
         .run = false},
        {.name = "VideoDecoding",
         .settings = {{"overall.decoding.fps", "25"}, {"overall.decoding.rebuildAVIIndex", "true"}},
         .expected = " -noautosub -nosub -fps 25 -forceidx -vid 2 -aspect 4:3 -demuxer mkv", .video = true,
         .prepare = [](Scene& s) { s.video().id = 2; }},
        {.name = "KeepPixelAspect", .settings = {{"overall.video.ar", "Keep pixel aspect"}},
         .expected = " -noautosub -nosub -aspect 1.33333 -demuxer mkv", .video = true,
         .prepare =
             [](Scene& s) {
                 // Both sides are doubled, so the shape is unchanged, and 320/240 is written as
                 // the number 1.33333 instead of the stream's 4:3.
                 s.output.width = 320;
                 s.output.height = 240;
             }},
        {.name = "SetDisplayAspect", .settings = {{"overall.video.ar", "Set display aspect"}},
         .expected = " -noautosub -nosub -aspect 16:9 -demuxer mkv", .video = true},
        {.name = "SetPixelAspect", .settings = {{"overall.video.ar", "Set pixel aspect"}},
         .expected = " -noautosub -nosub -aspect 2.37037 -demuxer mkv", .video = true},
        {.name = "NoAspectWhileCropping",
         .settings = {{"overall.video.ar", "Set pixel aspect"}, {"videofilter.crop.mode", "Crop to fit"}},
         .expected = " -noautosub -nosub -demuxer mkv", .video = true, .run = false},
        {.name = "TransportStream", .settings = {}, .expected = " -demuxer mpegts", .source = "{dir}/clip.ts"},
        {.name = "Mpeg4Audio", .settings = {}, .expected = " -channels 2 -demuxer mov", .audio = true,
         .source = "{dir}/clip.m4a"},
        // The installed MPlayer decodes Ogg/Vorbis with tremor; it has no libvorbis family.
        {.name = "OggVorbis", .settings = {}, .expected = " -channels 2 -ac tremor -afm tremor", .audio = true,
         .source = "{dir}/clip.ogg"},
        {.name = "H264Stream", .settings = {}, .expected = " -demuxer h264es", .source = "{dir}/clip.264"},
        {.name = "NoHintWhileDemultiplexing", .settings = {{"overall.demux.enabled", "true"}}, .expected = "",
         .source = "{dir}/clip.ts", .run = false},
    };
    return cases;
}

// The case's files under dir; a subtitle file gets one cue.
inline void MakeFiles(const InputCase& c, const std::string& dir) {
    // BuildInput does not make these files, so this has to run first with the same folder. The
    // builder's choice of subtitle file depends on which files exist.
    for (const std::string& name : c.files) {
        std::string path = dir + "/" + name;
        // Makes the folders in between, such as movie.d for movie.d/subs.idx. A folder that
        // already exists is no error; a real failure throws.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The length is tested first because path.size() - 4 would wrap around for a shorter text.
        bool srt = path.size() > 4 && path.compare(path.size() - 4, 4, ".srt") == 0;
        ASSERT_TRUE(WriteFile(path, srt ? "1\n00:00:00,000 --> 00:00:01,000\nHello\n" : "")) << path;
    }
}

// Turns one case into the input options' text: settings first, then the scene, then the case's own
// changes, and the builder last. It relies on LoadDefaults and MakeFiles having run before it.
inline std::string BuildInput(const InputCase& c, const std::string& dir) {
    Apply(c.settings, dir);
    // The source is expanded before the scene is made, so the task holds a real path. The subtitle
    // fallback case takes its folder from that path.
    Scene scene(Expand(c.source, dir));
    // Calling an empty std::function throws, so cases without a prepare step are passed over.
    if (c.prepare) c.prepare(scene);
    // The stream pointers are taken only now, after prepare, because a prepare step may add a
    // track, and a growing list moves its entries and would leave earlier pointers dangling.
    return BuildInputOptions(scene.task, scene.output, c.video ? &scene.video() : nullptr,
                             c.audio ? &scene.audio() : nullptr, c.forMEncoder);
}

// gtest parameter names, and the name alone when a case is printed.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    // Works for every case type with a name member, so the three tables share it.
    return info.param.name;
}
// gtest finds these overloads through the namespace of the case type, so they have to stay beside
// the structs. Without them a failing case would be printed as raw bytes.
inline void PrintTo(const AudioCase& c, std::ostream* os) { *os << c.name; }
inline void PrintTo(const VideoCase& c, std::ostream* os) { *os << c.name; }
inline void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

// The cases of a table that pass the test.
template <typename Case, typename Test>
std::vector<Case> Only(const std::vector<Case>& cases, Test test) {
    // The chosen cases are copied in table order, so the result does not depend on the list passed
    // in. A test that looks at run, for example, leaves the cases meant for the real tools; when
    // nothing passes, the result is empty.
    std::vector<Case> chosen;
    for (const Case& c : cases)
        if (test(c)) chosen.push_back(c);
    return chosen;
}

}  // namespace option_cases
