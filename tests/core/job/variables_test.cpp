// The "$(" variables and output names: templates against the texts they
// expand to, for tasks made as the queue makes them and a job filled by hand.
#include "core/job/variables.h"

#include "core/job/audio_encoder.h"
#include "core/job/audio_source.h"
#include "core/host/engine_host.h"
#include "core/tasks/engine_state.h"
#include "core/job/muxer.h"
#include "core/tasks/task_queue.h"
#include "core/job/transcode_job.h"
#include "core/job/video_encoder.h"
#include "core/job/video_source.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/md5.h"
#include "tests/core/host_recorder.h"
#include "tests/core/tool_prefs_fixture.h"
#include "tests/support/temp_dir.h"

#include <unistd.h>

#include <ctime>

namespace {

// Only the extension matters here: the audio output names end in it, and two different ones show
// which of the job's encoders a name was made for.
class Encoder : public CAudioEncoder {
public:
    explicit Encoder(const char* ext) { extension = ext; }
};

class VideoEncoder : public CVideoEncoder {
public:
    explicit VideoEncoder(const char* ext) { extension = ext; }
};

// Its extension differs from the video encoder's "mkv", so an expected name shows whether the
// encoder or the multiplexer supplied the ending.
class Muxer : public CMuxer {
public:
    const char* GetName() override { return "Test muxer"; }
    std::string GetOutputExtension(TranscodeJob*) override { return "mp4"; }
};

std::string Pid() { return std::to_string(getpid()); }

// The buffer holds 32 hex digits and the terminator. Skipping 20 leaves the last 12 digits, the
// part that temporary names carry. The returned string is a copy, so it survives the local buffer.
std::string Md5Tail(const char* text) {
    char digest[33];
    return std::string(GetMD5String(text, digest) + 20);
}

// Holds one queued task with known figures and a job wired by hand to encoders that are members of
// the fixture. The task does not point to the job at first; tests that need that link set
// task->job and clear it again before they end.
class Variables : public ToolPrefs {
protected:
    // The preferences and the engine state are set up before the task is queued, because queueing
    // works on that state. The size of 2000 bytes and the duration of 1000 ms are the figures
    // behind the expected bitrates and byte counts.
    void SetUp() override {
        ToolPrefs::SetUp();
        InitEngineState(TheEngineState());
        task = Queue("/media/clips/clip.avi");
        task->size = 2000;
        task->duration = 1000;
        AudioStreamInfo stream;
        stream.sampleRate = 44100;
        stream.channels = 2;
        stream.sampleBits = 16;
        task->audioStreams.push_back(std::move(stream));
        job.task = task;
        job.videoEncoder = &video;
        job.audioEncoders[0] = &audio;
        job.audioEncoders[1] = &audio2;
    }
    void TearDown() override {
        // The job owns what it points to; these are the fixture's.
        job.videoEncoder = nullptr;
        job.audioEncoders[0] = job.audioEncoders[1] = nullptr;
        job.audioSources[0] = nullptr;
        job.videoSource = nullptr;
        // The engine state and the host are globals that outlive the fixture, so the values tests
        // change in them are put back here; otherwise a later test would start with this one's
        // task table, mode or file count.
        ResetTaskTable(TheEngineState());
        InitEngineState(TheEngineState());
        GetEngineHost().taskMode = 0;
        GetEngineHost().stats.processedFiles = 0;
        ToolPrefs::TearDown();
    }
    // AppendTask reports failure with a negative number. The check does not stop the test, and the
    // pointer is returned either way.
    static Task* Queue(const char* source) {
        Task* t = AllocTask(source);
        EXPECT_GE(AppendTask(t), 0);
        return t;
    }
    // Without withJob the expansion gets no job at all, even though the fixture's job is filled
    // in, so the values must come from the task or from defaults.
    std::string Expand(const char* text, bool withJob = false) {
        return ExpandVariables(withJob ? &job : nullptr, text, task);
    }
    std::string DestFile() { return GetVariable(task, &job, "DestFile"); }

    Task* task = nullptr;
    // Members are destroyed in reverse order, so the job goes after the encoders declared below
    // it. TearDown has to detach them first, or the job would try to free objects that were never
    // on the heap.
    TranscodeJob job;
    VideoEncoder video{"mkv"};
    Encoder audio{"mp3"};
    Encoder audio2{"ogg"};
    Muxer muxer;
};

TEST_F(Variables, TemplatesExpandToTheTaskValues) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char yearMonth[16];
    std::strftime(yearMonth, sizeof yearMonth, "%Y%m", &local);
    SetString(&task->source, "C:\\Video\\clip.avi");
    SetString(&task->genre, "Rock \"n\" Roll");
    task->trackNumber = 7;
    // With 3 files processed, $(Counter) gives 3, while $(Counter,10) gives 10 + 3 - 1 = 12: the
    // number after the comma is what the first file gets.
    GetEngineHost().stats.processedFiles = 3;
    SetCurrentPresetPath("/presets/My.preset.xml");

    // A format is accepted when it holds a single plain integer conversion, with "%%" as a literal
    // percent sign. Strings, "%n", two conversions, "%ld", a star width and the huge width expand
    // to nothing, since printf would misread its arguments or write far too much. An unknown name
    // vanishes, but an unclosed "$(" stays as text. The audio bytes are 44100 * 2 channels * 2
    // bytes * 1 second = 176400.
    struct Case {
        const char* text;
        std::string expected;
    } cases[] = {
        {"$(SourceFileName)_$(NowYear)$(NowMonth)", std::string("clip_") + yearMonth},
        {"$(Track,%03d)", "007"},
        {"$(Track)", "7"},
        {"$(Counter,10)", "12"},
        {"$(Counter)", "3"},
        {"$(%05d)", "00003"},
        {"$(%x)|$(%%%d)", "3|%3"},
        {"[$(%n)][$(%s)][$(%d%d)][$(%ld)][$(%*d)][$(%9999d)]", "[][][][][][]"},
        {"a$(NoSuchName)b", "ab"},
        {"keep $(Title", "keep $(Title"},
        {"$(Title) by $(Artist)", "Untitled by Unknown artist"},
        {"$(Genre)", "Rock \"n\" Roll"},
        {"[$(Year)][$(Album)]", "[][]"},
        {"$(SourceFileExt) $(SourceFileSize) $(SourceFileDuration) $(SourceFileBitrate)", "avi 2000 1000 2000"},
        {"$(DestDir)", "C:\\Video\\"},
        {"$(TempDir)", "/tmp/work/"},
        {"$(TempFile)", "/tmp/work/kztemp" + Pid() + Md5Tail("C:\\Video\\clip.avi")},
        {"$(TempFileName)", "kztemp" + Pid() + Md5Tail("C:\\Video\\clip.avi")},
        {"$(PassLogFile)", "/tmp/work/kzpass" + Pid() + Md5Tail("C:\\Video\\clip.avi") + ".log"},
        {"$(SampleRate)/$(Channels)/[$(SampleRateKhz)][$(SampleBits)]", "44100/2/[][]"},
        {"$(AudioBitrate) $(AudioBitrate*1K) $(VideoBitrate) $(VideoBitrate*1K)", "128 128000 1000 1000000"},
        {"$(AudioBytes)", "176400"},
        {"$(ProcessID)", Pid()},
        {"$(AppPath)", GetAppPath()},
        {"$(PresetFile) $(PresetFileName)", "/presets/My.preset.xml My.preset"},
        {"$(VideoFPS)", "25"},
        {"[$(DestFile)][$(VideoWidth)][$(AudioFiles)]", "[][][]"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, Expand(c.text)) << c.text;
    // Track 0 stands for no track, so even a format that would print "000" gives an empty text.
    task->trackNumber = 0;
    EXPECT_EQ("", Expand("$(Track,%03d)")) << "no number for track 0";
    EXPECT_EQ("", ExpandVariables(nullptr, "$(Title)", nullptr)) << "neither job nor task";
    // The preset path is global and is not reset by TearDown, so it is cleared here for the tests
    // that follow.
    SetCurrentPresetPath("");
}

// The job's figures are made to differ from the task's, so each expected text shows which of the
// two was used: 48000 Hz against 44100, and 6 channels against 2.
TEST_F(Variables, JobValuesTakePrecedence) {
    task->job = &job;
    job.audioFormat.sampleRate = 48000;
    job.audioFormat.channels = 6;
    job.audioFormat.bitsPerSample = 24;
    job.audioBitrate = 192;
    job.videoBitrate = 500;
    job.format.width = 320;
    job.format.height = 240;
    job.format.fpsNum = 30000;
    job.format.fpsDen = 1001;
    // A job index other than zero is appended to the temporary name as "-2", which keeps the files
    // of several jobs for one source apart. In output names the same index appears as "_2".
    job.index = 2;
    CAudioSource source;
    InitWavHeader(source.header, 22050, 2, 16, 0);  // 88200 bytes a second
    job.audioSources[0] = &source;
    // The byte count follows the header of the audio source, not the job's output format: 88200 *
    // 1001 / 1000 = 88288.2, cut to 88288. The job's 48000 Hz, 6 channels and 24 bits would give
    // 864864.
    task->duration = 1001;
    // The video stream sits between two audio streams, so $(AudioFiles) has to pick by type and
    // not take a leading run of entries.
    job.muxStreams[0] = {"/tmp/work/a.mp3", MuxStreamAudio, 0};
    job.muxStreams[1] = {"/tmp/work/v.264", MuxStreamVideo, 0};
    job.muxStreams[2] = {"/tmp/work/b \"2\".mp3", MuxStreamAudio, 0};
    // The text of $(AudioFiles) starts without a quote and ends with a quote and a blank, so the
    // template has to supply the opening quote. Quotes inside a path come out with a backslash,
    // which keeps them from ending the argument.
    struct Case {
        const char* text;
        std::string expected;
    } cases[] = {
        {"$(SampleRate) $(SampleRateKhz) $(SampleBits) $(Channels)", "48000 48 24 6"},
        {"$(AudioBitrate) $(AudioBitrate*1K) $(VideoBitrate) $(VideoBitrate*1K)", "192 192000 500 500000"},
        {"$(VideoWidth)x$(VideoHeight) $(VideoFPS)", "320x240 30000/1001"},
        {"$(TempFileName)", "kztemp" + Pid() + Md5Tail("/media/clips/clip.avi") + "-2"},
        {"$(AudioBytes)", "88288"},
        {"\"$(AudioFiles)", "\"/tmp/work/a.mp3\" \"/tmp/work/b \\\"2\\\".mp3\" "},
        {"$(SourceFile)", "/media/clips/clip.avi"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, Expand(c.text, true)) << c.text;
    // The link is cut before TearDown resets the task table, so the queued task does not point at
    // the fixture's job by then.
    task->job = nullptr;
}

// Follows the frame rate through its sources: the task's target rate wins, then a plausible rate
// of the video stream, then 25. The forms differ too: a target rate is printed as a fraction, a
// stream rate with three decimals, and the default as a bare number.
TEST_F(Variables, FrameRateAndDivisionsWithoutFigures) {
    VideoStreamInfo stream;
    // 50 / 2 = 25, printed as "25.000"; the decimals tell it from the default "25" that the next
    // check expects.
    stream.fpsNum = 50;
    stream.fpsDen = 2;
    task->videoStreams.push_back(std::move(stream));
    EXPECT_EQ("25.000", Expand("$(VideoFPS)"));
    task->videoStreams[0].fpsNum = 1000;  // 500 fps: not a real rate
    EXPECT_EQ("25", Expand("$(VideoFPS)"));
    // The stream still has its implausible 1000 / 2, so this result can come only from the task.
    task->fpsNum = 30000;
    task->fpsDen = 1001;
    EXPECT_EQ("30000/1001", Expand("$(VideoFPS)")) << "the task's target rate";
    task->duration = 0;
    EXPECT_EQ("0 0", Expand("$(SourceFileBitrate) $(AudioBytes)")) << "no duration, no division";
    task->audioStreams.clear();
    // With no audio stream the byte count is still a number, 0, while the sample rate and the
    // channels are empty.
    EXPECT_EQ("0|||", Expand("$(AudioBytes)|$(SampleRate)|$(Channels)|"));
}

// $(SourceFile) is meant to stand between quotes in a template. The values of a group therefore
// carry inner quotes that close one path and open the next, but have no outer ones.
TEST_F(Variables, SourceFileIsWhatTheVideoSourceOpens) {
    task->group = 4;
    Task* part = Queue("/media/clips/part2.avi");
    // Tasks that share a group number are parts of one input, listed in queue order.
    part->group = 4;
    CVideoSource source;
    job.videoSource = &source;
    EXPECT_EQ("/media/clips/clip.avi\" \"/media/clips/part2.avi", GetVariable(task, &job, "SourceFile"));
    // In this stacking mode the group is no longer joined, so the same two queued tasks give the
    // first path alone.
    ThePrefs().SetInt("overall.stack.mode", 1);
    EXPECT_EQ("/media/clips/clip.avi", GetVariable(task, &job, "SourceFile")) << "stacking opens the task alone";
    VideoStreamInfo stream;
    stream.extractedFile = OwnedText("/tmp/work/video \"1\".264");
    task->videoStreams.push_back(std::move(stream));
    // An extracted stream file replaces the source path. Its own quotes are escaped, unlike the
    // separating quotes of a group, because here they belong to the name.
    EXPECT_EQ("/tmp/work/video \\\"1\\\".264", GetVariable(task, &job, "SourceFile"))
        << "the extracted stream, escaped for its quotes";
    job.videoSource = nullptr;
}

TEST_F(Variables, UserInputIsAskedFromTheHost) {
    // The host callback is a plain function pointer, so the lambda cannot capture. A static
    // variable carries the task out of it.
    static Task* asked = nullptr;
    SetHostCallback([](int32_t event, intptr_t first, intptr_t second) -> int32_t {
        if (event == int32_t(HostEvent::TextCommand) && std::string(HostText(first)) == "user_input") {
            asked = reinterpret_cast<Task*>(second);
            SetString(&asked->userInput, "typed text");
        }
        return 0;
    });
    // A text left from an earlier question must not be used: the host is asked again and its
    // answer replaces this one.
    SetString(&task->userInput, "stale");
    EXPECT_EQ("[typed text]", Expand("[$(UserInput)]"));
    EXPECT_EQ(task, asked);
    // The text serves one expansion and is then released, so an old answer does not linger in the
    // task.
    EXPECT_FALSE(task->userInput) << "freed once read";
    // The callback is global; left in place it would also receive the events of later tests.
    SetHostCallback(nullptr);
}

TEST_F(Variables, UrlSourceNamesAndTags) {
    SetString(&task->source, "http://host/a  b/*c?.mp4");
    SetString(&task->title, "The \"Best\"");
    SetString(&task->artist, "Artist");
    task->year = 2012;
    EXPECT_EQ("http_host_a_b_c.mp4", Expand("$(SourceFileName)"));
    // The double quotes of the title come out as single ones, while the genre in
    // TemplatesExpandToTheTaskValues keeps its double quotes.
    EXPECT_EQ("The 'Best' Artist 2012", Expand("$(Title) $(Artist) $(Year)"));
    task->flags |= TaskUsesAudioFile;
    SetString(&task->audioFile, "/m/extra.wav");
    SetString(&task->subtitle, "/m/s.srt");
    EXPECT_EQ("/m/extra.wav /m/s.srt", Expand("$(AudioFile) $(SubtitleFile)"));
}

// Each case changes a few settings on top of one common state and expects the resulting
// $(DestFile). With a multiplexer attached, the name depends on the phase: while encoding it is a
// temporary stream, and in the naming phase it is the finished file with the multiplexer's
// extension. An encoder that writes the container itself gets the final name at once.
TEST_F(Variables, OutputNames) {
    job.phase = JobEncoding;
    EngineHost& host = GetEngineHost();
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::string expected;
    } cases[] = {
        {"beside the source", [] {}, "/media/clips/clip.mkv"},
        {"output folder", [] { ThePrefs().SetFromText("overall.task.destdir", "/out"); }, "/out/clip.mkv"},
        {"index", [&] { job.index = 2; }, "/media/clips/clip_2.mkv"},
        {"track and chapter", [&] { task->track = 3, task->chapter = 2; }, "/media/clips/clip.track3.chapter2.mkv"},
        {"alias", [&] { task->track = 3, SetString(&task->alias, "My Alias"); }, "/media/clips/My Alias.mkv"},
        {"reserved characters of the name only",
         [&] {
             // The folder keeps its colon and semicolon because it already exists under that name.
             // Only the alias is cleaned, each reserved character becoming one underscore:
             // "a:b?c|d*e;f" gives "a_b_c_d_e_f".
             SetString(&task->source, "/media/a:b;c/clip.avi");
             SetString(&task->alias, "a:b?c|d*e;f");
         },
         "/media/a:b;c/a_b_c_d_e_f.mkv"},
        {"Windows path", [&] { SetString(&task->source, "C:\\Video\\clip.avi"), SetString(&task->alias, "x/y"); },
         "C:\\Video\\x_y.mkv"},
        {"same as the source", [&] { SetString(&task->source, "/media/clips/CLIP.mkv"); },
         "/media/clips/CLIP_transcoded.mkv"},
        {"test phase keeps the extension", [&] { task->testPhase = 1; }, "/media/clips/clip_sample.mkv"},
        {"forced extension", [] { ThePrefs().SetString("overall.output.forceFileExt", "xyz"); },
         "/media/clips/clip.xyz"},
        {"length limit in characters",
         [&] {
             // The alias is four UTF-8 characters of two bytes each. A limit of 2 keeps two
             // characters, which are 4 bytes; a limit counted in bytes would leave just one of
             // them.
             SetString(&task->alias, "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F");
             ThePrefs().SetInt("overall.output.maxFileNameLen", 2);
         },
         "/media/clips/\xC3\xA4\xC3\xB6.mkv"},
        {"common source folder", [] {
             ThePrefs().SetFromText("overall.task.destdir", "/out");
             // Cutting the 7 common characters from "/media/clips/clip.avi" leaves
             // "clips/clip.avi", so the subfolder is rebuilt below "/out" and equal names from
             // different folders do not meet there.
             TheEngineState().commonSourceLength = 7;  // "/media/"
         },
         "/out/clips/clip.mkv"},
        {"split part", [] { TheEngineState().splitSegment = 2; }, "/media/clips/clip2.mkv"},
        {"stream for the multiplexer", [&] { job.muxer = &muxer; },
         "/tmp/work/kztemp" + Pid() + Md5Tail("/media/clips/clip.avi") + ".mkv"},
        {"container written by the encoder", [&] { job.muxer = &muxer, job.container = 1; }, "/media/clips/clip.mkv"},
        {"final name of the multiplexer", [&] { job.muxer = &muxer, job.phase = JobNaming; }, "/media/clips/clip.mp4"},
        {"fixed destination", [&] { task->flags |= TaskFixedDest, SetString(&task->destFile, "/out/chosen.mkv"); },
         "/out/chosen.mkv"},
        {"fixed destination on the source",
         [&] { task->flags |= TaskFixedDest, SetString(&task->destFile, "/media/clips/clip.avi"); },
         "/media/clips/clip_transcoded.avi"},
        {"fixed destination split",
         [&] {
             // A fixed destination is used as it is until splitting needs several files. Then the
             // part number goes between stem and extension, so "chosen.mkv" becomes "chosen2.mkv".
             task->flags |= TaskFixedDest, SetString(&task->destFile, "/out/chosen.mkv");
             host.taskMode = int32_t(TaskMode::Split);
             TheEngineState().splitSegment = 2;
         },
         "/out/chosen2.mkv"},
        {"benchmark", [&] { host.taskMode = int32_t(TaskMode::Benchmark); }, "/dev/null"},
        {"streaming to a pipe", [&] { job.noPrompts = true; }, "-"},
        {"streaming over RTP",
         [&] {
             host.taskMode = int32_t(TaskMode::Streaming);
             ThePrefs().SetInt("overall.streaming.protocol", 0);
         },
         "rtp://127.0.0.1:5004"},
        {"network source", [&] { SetString(&task->source, "http://host/live/stream.ts"); },
         "/tmp/work/http_host_live_stream.ts.mkv"},
        {"bare source name stays relative", [&] { SetString(&task->source, "clip.avi"); }, "clip.mkv"},
    };
    for (Case& c : cases) {
        // Clear removes the definitions along with the values, so they are loaded again before a
        // case sets anything. Without this a forced extension or an output folder would leak into
        // the cases after it.
        ThePrefs().Clear();
        ASSERT_EQ(0, ThePrefs().LoadDefinitionsFromMemory(kToolPrefs, 0, "VelquarionPrefs"));
        SetString(&task->source, "/media/clips/clip.avi");
        task->alias.reset();
        task->destFile.reset();
        // Only this flag is dropped, so other flags of the task keep their state.
        task->flags &= ~uint32_t(TaskFixedDest);
        task->track = task->chapter = 0;
        task->testPhase = 0;
        job.index = 0;
        job.muxer = nullptr;
        job.container = 0;
        job.phase = JobEncoding;
        job.noPrompts = false;
        host.taskMode = 0;
        TheEngineState().commonSourceLength = 0;
        TheEngineState().splitSegment = 0;
        // The case's own changes come after the resets; run earlier, they would be wiped out.
        c.setUp();
        EXPECT_EQ(c.expected, DestFile()) << c.what;
    }
    // The name depends on the job's encoders and phase, so a task alone gives an empty text and
    // not a guess.
    EXPECT_EQ("", GetVariable(task, nullptr, "DestFile")) << "no job, no name";
}

// With a multiplexer the video and audio streams share one temporary stem and differ in what
// follows it. The first audio output has no number and the second gets ".1", which keeps the two
// apart even if their encoders had the same extension.
TEST_F(Variables, AudioOutputNames) {
    job.phase = JobEncoding;
    job.muxer = &muxer;
    job.audioOutputs = 2;
    const std::string temp = "/tmp/work/kztemp" + Pid() + Md5Tail("/media/clips/clip.avi");
    EXPECT_EQ(temp + ".mkv", GetVariable(task, &job, "DestFile")) << "the temporary video stream";
    EXPECT_EQ(temp + ".mp3", GetVariable(task, &job, "DestFileAudio"));
    job.currentAudioTrack = 1;
    EXPECT_EQ(temp + ".1.ogg", GetVariable(task, &job, "DestFileAudio")) << "the second audio output";
    // Without video and multiplexer the audio file is the final output, so it moves from the
    // temporary folder to the source's folder, and $(DestFile) ends in the audio encoder's
    // extension.
    job.videoEnabled = false;
    job.muxer = nullptr;
    job.currentAudioTrack = 0;
    EXPECT_EQ("/media/clips/clip.mp3", GetVariable(task, &job, "DestFile")) << "a job without video";
}

// Separators written in the format make folders, but those inside a tag value become underscores,
// so a tag cannot add a folder level. A part that would be exactly ".." becomes "_", and this is
// judged on the joined part: an empty album followed by the title ".." gives "A/_". In ".. -
// .._.._.._etc_passwd" the dots are just part of a longer name and stay.
TEST_F(Variables, NamesFromTagsStayInTheirFolder) {
    ThePrefs().SetBool("overall.automation.formatting", true);
    task->flags |= TaskHasTags;
    job.phase = JobEncoding;
    struct Case {
        const char* format;
        const char* artist;
        const char* title;
        const char* expected;
    } cases[] = {
        {"$(Artist) - $(Title)", "AC/DC", "Back\\In Black", "/media/clips/AC_DC - Back_In Black.mkv"},
        {"$(Artist) - $(Title)", "..", "../../../etc/passwd", "/media/clips/.. - .._.._.._etc_passwd.mkv"},
        {"$(Artist)/$(Title)", "..", "x", "/media/clips/_/x.mkv"},
        {"$(Artist)/$(Album)$(Title)", "A", "..", "/media/clips/A/_.mkv"},
        {"$(Artist)/$(Title)", "Band", "Song", "/media/clips/Band/Song.mkv"},
        {"$(DestFile)-$(Title)", "A", "T", "/media/clips/-T.mkv"},  // names itself: no endless expansion
        {"$(Title)", "A", "", "/media/clips/clip.mkv"},             // a format naming an absent title: the source name
    };
    for (const Case& c : cases) {
        ThePrefs().SetString("overall.automation.fileNameFormat", c.format);
        SetString(&task->artist, c.artist);
        SetString(&task->title, c.title);
        EXPECT_EQ(c.expected, DestFile()) << c.format << " / " << c.artist << " / " << c.title;
    }
    // The format applies only to a task marked as having tags. The texts set by the last case are
    // still there, but no longer count.
    task->flags &= ~uint32_t(TaskHasTags);
    ThePrefs().SetString("overall.automation.fileNameFormat", "$(Artist) - $(Title)");
    EXPECT_EQ("/media/clips/clip.mkv", DestFile()) << "no tags: the source name";
}

// The job's stream list may also name files that are not temporary, so being listed is not enough
// for deletion: the path must also start with the task's $(TempFile) and a dot.
TEST_F(Variables, DeleteTempFilesRemovesOnlyTheTasksStreams) {
    EXPECT_EQ(-1, task->DeleteTempFiles(true)) << "no job";
    TempDir dir;
    ThePrefs().SetFromText("overall.task.tempdir", dir.path().c_str());
    task->job = &job;
    // Read after the temporary folder is set, since the value starts with that folder.
    const std::string temp = GetVariable(task, &job, "TempFile");
    // The first two have the form that may be deleted. The third lies in the same folder under
    // another name, and the fourth shares the whole stem but goes on with "x" where the dot should
    // be.
    const std::string files[] = {temp + ".264", temp + ".mp3", dir.file("keep.mkv"), temp + "x.mp3"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(WriteFile(files[i], "x"));
        job.muxStreams[i] = {files[i], i == 0 ? MuxStreamVideo : MuxStreamAudio, 0};
    }
    EXPECT_EQ(0, task->DeleteTempFiles(false));
    for (const std::string& f : files) EXPECT_TRUE(FileExist(f.c_str())) << f;
    // The paths are filled in again so that the second call starts from the full list, whatever
    // the first one left of it.
    for (int i = 0; i < 4; ++i) job.muxStreams[i].path = files[i];
    EXPECT_EQ(0, task->DeleteTempFiles(true));
    EXPECT_FALSE(FileExist(files[0].c_str()));
    EXPECT_FALSE(FileExist(files[1].c_str()));
    EXPECT_TRUE(FileExist(files[2].c_str())) << "a file of the user's";
    EXPECT_TRUE(FileExist(files[3].c_str())) << "only names of the form TempFile and a dot";
    // The list is emptied even for the two files that were kept, so the job no longer refers to
    // them.
    for (const MuxStreamEntry& e : job.muxStreams) EXPECT_TRUE(e.path.empty());
    task->job = nullptr;
}

// The first argument picks the command: 10 is the custom preset, 0 the audio encoder and 2 the
// video encoder. Numbers without a command give an empty text and not a null pointer, so the
// result can be compared directly.
TEST_F(Variables, CommandLinesShownForATask) {
    ThePrefs().SetString("overall.automation.customPreset", "tag \"$(SourceFileName).txt\"");
    EXPECT_STREQ("tag \"clip.txt\"", GetEncoderCommandLines(10, task));
    EXPECT_STREQ("tag \"clip.txt\"", GetEncoderCommandLines(10, nullptr)) << "the first queued task";
    EXPECT_STREQ("", GetEncoderCommandLines(0, task)) << "no running job";
    task->job = &job;
    // The audio encoder has a finished command text, which is shown as it is. The video encoder
    // has only a template, so its "$(DestFile)" appears unexpanded.
    audio.commandText = "lame - out.mp3";
    video.commandTemplate = "x264 -o \"$(DestFile)\" -";
    EXPECT_STREQ("lame - out.mp3", GetEncoderCommandLines(0, task));
    EXPECT_STREQ("x264 -o \"$(DestFile)\" -", GetEncoderCommandLines(2, task));
    EXPECT_STREQ("", GetEncoderCommandLines(7, task));
    EXPECT_STREQ("", GetEncoderCommandLines(99, task));
    // With audio and video switched off their commands are hidden, although the encoders are still
    // attached and hold their texts.
    ThePrefs().SetBool("overall.audio.enabled", false);
    ThePrefs().SetBool("overall.video.enabled", false);
    EXPECT_STREQ("", GetEncoderCommandLines(0, task));
    EXPECT_STREQ("", GetEncoderCommandLines(2, task));
    task->job = nullptr;
}

}  // namespace

#include "platform/command_line.h"

namespace {

// A command template's values reach the tool whole, with their quotes and blanks.
TEST_F(Variables, CommandLinesCarryValuesAsSingleArguments) {
    SetString(&task->source, "/media/my \"best\" clip.avi");
    SetString(&task->genre, "Rock \"n\" Roll");
    // The quotes inside a value must not end the argument, and its blanks must not split it,
    // whether or not the template puts quotes around the variable. The first two cases give the
    // same genre argument for that reason.
    struct Case {
        const char* text;
        std::vector<std::string> argv;
    } cases[] = {
        {"tool --genre \"$(Genre)\" -x", {"tool", "--genre", "Rock \"n\" Roll", "-x"}},
        {"tool --genre $(Genre)", {"tool", "--genre", "Rock \"n\" Roll"}},
        {"tool --name=\"$(SourceFileName)\"", {"tool", "--name=my \"best\" clip"}},
        {"tool \"$(SourceFileExt)\"", {"tool", "avi"}},
    };
    // Expansion and splitting are checked together, because escaping done by one is right only if
    // the other undoes it exactly.
    for (const Case& c : cases)
        EXPECT_EQ(c.argv, CommandLineToArgv(ExpandCommandLine(nullptr, c.text, task))) << c.text;
}

}  // namespace
