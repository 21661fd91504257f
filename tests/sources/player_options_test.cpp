// The option builders' texts: the tables of cases, the crop and border
// rectangles, and the free texts and paths as the tools receive them.
#include "platform/command_line.h"
#include "tests/sources/option_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace option_cases;

namespace {

// Scenes in the tests below are changed freely because each test builds its own; the preferences
// are the shared state, set through free functions with no object to hold them, so the fixture has
// to reset them.
class OptionText : public ::testing::Test {
protected:
    // Runs before each test and each table row, so a preference set by one does not leak into the
    // next.
    void SetUp() override { LoadDefaults(); }
    // GoogleTest builds a new fixture object for each test, so each one gets its own directory
    // object.
    TempDir dir;
};

// One fixture type per table, because GetParam() returns the row type named here and
// INSTANTIATE_TEST_SUITE_P ties a table to a fixture type.
class AudioText : public OptionText, public ::testing::WithParamInterface<AudioCase> {};
class VideoText : public OptionText, public ::testing::WithParamInterface<VideoCase> {};
class InputText : public OptionText, public ::testing::WithParamInterface<InputCase> {};

TEST_P(AudioText, Builds) {
    EXPECT_EQ(GetParam().expected, BuildAudio(GetParam(), dir.file("clip.mkv"), dir.path()));
}
// The table is built when GoogleTest registers the tests, before any SetUp, so its rows cannot
// depend on loaded preferences or on dir. CaseName supplies the test name suffix, which must be
// unique within the table.
INSTANTIATE_TEST_SUITE_P(Table, AudioText, ::testing::ValuesIn(AudioCases()), CaseName<AudioCase>);

TEST_P(VideoText, Builds) {
    EXPECT_EQ(GetParam().expected, BuildVideo(GetParam(), dir.file("clip.mkv"), dir.path()));
}
INSTANTIATE_TEST_SUITE_P(Table, VideoText, ::testing::ValuesIn(VideoCases()), CaseName<VideoCase>);

TEST_P(InputText, Builds) {
    // The row's files have to be in place before BuildInput runs. The directory is known only at
    // run time, so the expected text goes through Expand with the same path.
    MakeFiles(GetParam(), dir.path());
    EXPECT_EQ(Expand(GetParam().expected, dir.path()), BuildInput(GetParam(), dir.path()));
}
INSTANTIATE_TEST_SUITE_P(Table, InputText, ::testing::ValuesIn(InputCases()), CaseName<InputCase>);

TEST_F(OptionText, NoTrackNoAudioChainNoStreamNoVideoChain) {
    Scene scene("clip.mkv");
    // Both preferences ask for a filter, so an empty result comes from the missing stream and not
    // from having nothing to build.
    SetPrefFromText("audiofilter.compressor.enabled", "true");
    SetPrefFromText("videofilter.eq.hue", "30");
    EXPECT_EQ("", BuildAudioFilterOptions(scene.task, nullptr, false));
    // The video builder takes no stream argument and finds it through the task, so the list is
    // emptied here, where the audio call simply passes null.
    scene.task.videoStreams.clear();
    EXPECT_EQ("", BuildVideoFilterOptions(scene.task, scene.output, "harddup", true, 0));
}

struct CropCase {
    const char* name;
    std::vector<Setting> settings;
    int width, height, darNum, darDen;  // the source stream
    // Left as {} it is all zeros, meaning the task brings no rectangle of its own.
    CropRect taskCrop;
    // For expand, width and height are the size of the bordered picture and x, y the place of the
    // source inside it. A zero means that side is not set.
    CropRect crop, expand;
    // Starts with a comma so it can follow other filters. The order is width:height:x:y, unlike
    // CropRect's, and zero expand fields are left blank: {16, 0, 736, 0} gives expand=736::16:.
    const char* filter;
};

// The output picture is the source's size in every case.
TEST_F(OptionText, CropAndBorderRectangles) {
    // Worked numbers: top -8 with height 140 covers rows -8 to 132 of a 120-row picture, so 8 rows
    // of border lie above and 12 below. Cropping 1920x1080 to 4:3 keeps 1080 * 4 / 3 = 1440
    // columns, starting at (1920 - 1440) / 2 = 240. Padding 640x480 to 16:9 needs 853 columns,
    // with the picture at 213 / 2 = 106. Margins of 8 and 8 leave 160 - 16 = 144.
    const CropCase cases[] = {
        {"crop reaching left of the picture becomes a border",
         {{"videofilter.crop.mode", "Manual"},
          {"videofilter.crop.left", "-16"},
          {"videofilter.crop.width", "736"},
          {"videofilter.crop.height", "576"}},
         720, 576, 4, 3, {}, {0, 0, 720, 576}, {16, 0, 736, 0}, ",crop=720:576:0:0,expand=736::16:"},
        {"crop reaching past the bottom",
         {{"videofilter.crop.mode", "Manual"},
          {"videofilter.crop.top", "-8"},
          {"videofilter.crop.width", "160"},
          {"videofilter.crop.height", "140"}},
         160, 120, 4, 3, {}, {0, 0, 160, 120}, {0, 8, 0, 140}, ",crop=160:120:0:0,expand=:140::8"},
        {"the task's rectangle when the preferences give none",
         {{"videofilter.crop.mode", "Manual"}}, 160, 120, 4, 3, {4, 2, 100, 80}, {4, 2, 100, 80}, {},
         ",crop=100:80:4:2"},
        {"the whole picture keeps the border preferences",
         {{"videofilter.crop.mode", "Manual"},
          {"videofilter.crop.width", "160"},
          {"videofilter.crop.height", "120"},
          {"videofilter.expand.width", "200"},
          {"videofilter.expand.height", "160"}},
         160, 120, 4, 3, {}, {0, 0, 160, 120}, {0, 0, 200, 160}, ",crop=160:120:0:0,expand=200:160::"},
        {"16:9 cropped to 4:3",
         {{"videofilter.crop.mode", "Crop to fit"},
          {"overall.video.ar", "Set display aspect"},
          {"overall.video.arNum", "4"},
          {"overall.video.arDen", "3"}},
         1920, 1080, 16, 9, {}, {240, 0, 1440, 1080}, {}, ",crop=1440:1080:240:0"},
        {"4:3 cropped to 16:9",
         {{"videofilter.crop.mode", "Crop to fit"}, {"overall.video.ar", "Set display aspect"}},
         // 16/9 in single precision is a hair above 16/9, so the height truncates to 359.
         640, 480, 4, 3, {}, {0, 60, 640, 359}, {}, ",crop=640:359:0:60"},
        {"equal aspects crop nothing",
         {{"videofilter.crop.mode", "Crop to fit"}}, 640, 480, 4, 3, {}, {}, {}, ""},
        {"4:3 padded to 16:9",
         {{"videofilter.crop.mode", "Expand to fit"}, {"overall.video.ar", "Set display aspect"}},
         640, 480, 4, 3, {}, {}, {106, 0, 853, 0}, ",expand=853::106:"},
        {"an unknown display aspect pads nothing",
         {{"videofilter.crop.mode", "Expand to fit"}}, 640, 480, 0, 0, {}, {}, {}, ""},
        {"margins",
         {{"videofilter.crop.mode", "Margins"},
          {"videofilter.crop.left", "8"},
          {"videofilter.crop.top", "4"},
          {"videofilter.crop.right", "8"},
          {"videofilter.crop.bottom", "6"}},
         160, 120, 4, 3, {}, {8, 4, 144, 110}, {}, ",crop=144:110:8:4"},
        {"margins from the task's corner",
         {{"videofilter.crop.mode", "Margins"}, {"videofilter.crop.right", "10"}},
         160, 120, 4, 3, {10, 6, 0, 0}, {10, 6, 140, 114}, {}, ",crop=140:114:10:6"},
        {"a border as wide as the source is dropped",
         {{"videofilter.expand.width", "160"}, {"videofilter.expand.height", "140"}},
         160, 120, 4, 3, {}, {}, {0, 0, 0, 140}, ",expand=:140::"},
    };
    for (const CropCase& c : cases) {
        // SetUp runs once for the whole table here, so each case must clear the previous one's
        // preferences itself.
        LoadDefaults();
        Apply(c.settings, dir.path());
        Scene scene("clip.mkv");
        VideoStreamInfo& v = scene.video();
        v.width = c.width;
        v.height = c.height;
        v.darNum = c.darNum;
        v.darDen = c.darDen;
        scene.task.cropLeft = c.taskCrop.x;
        scene.task.cropTop = c.taskCrop.y;
        scene.task.cropWidth = c.taskCrop.width;
        scene.task.cropHeight = c.taskCrop.height;
        scene.output.width = c.width;
        scene.output.height = c.height;
        // Filled with ones so that a case expecting zeros passes only if the function writes them.
        CropRect crop{1, 1, 1, 1}, expand{1, 1, 1, 1};
        // A false return ends the whole test, skipping the later cases, while the EXPECT lines
        // below let the loop go on.
        ASSERT_TRUE(ComputeCropExpand(scene.task, scene.output, crop, expand)) << c.name;
        // Comparing as text shows all four numbers of both rectangles when a case fails.
        auto text = [](const CropRect& r) {
            return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
                   std::to_string(r.height);
        };
        EXPECT_EQ(text(c.crop), text(crop)) << c.name;
        EXPECT_EQ(text(c.expand), text(expand)) << c.name;
        EXPECT_EQ(c.filter, BuildCropExpandFilter(scene.task, scene.output)) << c.name;
    }
}

TEST_F(OptionText, CropRectanglesNeedAPictureAndAnOutputSize) {
    // A left margin asks for a crop, so the empty filter below is due to the missing size or
    // stream.
    SetPrefFromText("videofilter.crop.mode", "Margins");
    SetPrefFromText("videofilter.crop.left", "8");
    const CropRect marker{7, 7, 7, 7};
    // On failure the function must return false and leave the caller's rectangles alone, which the
    // sevens reveal, and the filter text must be empty.
    auto untouched = [&](const Task& task, const OutputPicture& output) {
        CropRect crop = marker, expand = marker;
        bool ok = ComputeCropExpand(task, output, crop, expand);
        return !ok && crop.x == 7 && crop.width == 7 && expand.y == 7 && expand.height == 7 &&
               BuildCropExpandFilter(task, output).empty();
    };
    Scene noOutput("clip.mkv");
    // One zero dimension is enough to refuse, here in the output and below in the source.
    noOutput.output.height = 0;
    EXPECT_TRUE(untouched(noOutput.task, noOutput.output));
    Scene noWidth("clip.mkv");
    noWidth.video().width = 0;
    EXPECT_TRUE(untouched(noWidth.task, noWidth.output));
    Scene noVideo("clip.mkv");
    noVideo.task.videoStreams.clear();
    EXPECT_TRUE(untouched(noVideo.task, noVideo.output));
}

// The free option texts reach the tool's argv as the user wrote them: split
// by the command-line rules, never read by a shell.
TEST_F(OptionText, FreeOptionsReachTheToolAsWritten) {
    SetPrefFromText("videosrc.mplayer.options", "-vf-add flip $(touch x) ;rm -rf \"a b\"");
    // The temporary Scene lives until the end of the full statement, so its task is valid
    // throughout the build.
    std::vector<std::string> argv = CommandLineToArgv(BuildInputOptions(Scene("clip.mkv").task, {}, nullptr,
                                                                        nullptr, false));
    // Quotes group "a b" into one argument and disappear, while $( and ; stay plain characters and
    // split only at spaces. The builder's own -demuxer follows the user's options.
    EXPECT_EQ((std::vector<std::string>{"-vf-add", "flip", "$(touch", "x)", ";rm", "-rf", "a b", "-demuxer", "mkv"}),
              argv);

    Scene scene("clip.mkv");
    // Unlike the source options, a filter text stays one argument, so its space must not split it.
    SetPrefFromText("videofilter.extra.options", "eq2=1.1 ;x");
    argv = CommandLineToArgv(BuildVideoFilterOptions(scene.task, scene.output, nullptr, false, -1));
    EXPECT_EQ((std::vector<std::string>{"-vf-add", "eq2=1.1 ;x"}), argv);

    SetPrefFromText("audiofilter.extra.options", "volume=3 $(id)");
    argv = CommandLineToArgv(BuildAudioFilterOptions(scene.task, &scene.audio(), false));
    EXPECT_EQ((std::vector<std::string>{"-af", "volume=3 $(id)"}), argv);
}

// Paths are single arguments whatever they hold; Linux names may hold quotes.
TEST_F(OptionText, PathsAreSingleArguments) {
    // Holds quotes, spaces and a comma: the first two test argument splitting, the comma tests the
    // escaping -sub needs.
    const std::string odd = dir.path() + "/my \"best\" subs, part 1.srt";
    ASSERT_TRUE(WriteFile(odd, ""));
    SetPrefFromText("overall.subtitle.mode", "Text subtitles");
    SetPrefFromText("overall.subtitle.file", odd.c_str());
    // This font file is never created, so -subfont is expected without the file existing.
    SetPrefFromText("overall.subtitle.font", (dir.path() + "/Deja Vu.ttf").c_str());
    Scene scene("dvd://1");
    scene.task.discRoot = OwnedText("/media/disc \"one\"");
    std::vector<std::string> argv =
        CommandLineToArgv(BuildInputOptions(scene.task, scene.output, &scene.video(), nullptr, false));
    // Captures argv by reference, so it also searches the list assigned further down. Testing i +
    // 1 against the size keeps an option in last place from reading past the end, and an absent
    // option yields a text no path equals.
    auto after = [&](const std::string& option) {
        for (size_t i = 0; i + 1 < argv.size(); ++i)
            if (argv[i] == option) return argv[i + 1];
        return std::string("(missing)");
    };
    // MPlayer's -sub takes a comma-separated list, so a comma inside a name is escaped with one
    // backslash.
    EXPECT_EQ(dir.path() + "/my \"best\" subs\\, part 1.srt", after("-sub"));
    EXPECT_EQ(dir.path() + "/Deja Vu.ttf", after("-subfont"));
    EXPECT_EQ("/media/disc \"one\"", after("-dvd-device"));

    SetPrefFromText("overall.subtitle.mode", "VobSub");
    argv = CommandLineToArgv(BuildInputOptions(scene.task, scene.output, &scene.video(), nullptr, false));
    // -vobsub takes a base name, so the .srt ending is dropped, and the comma is not escaped as it
    // is for -sub.
    EXPECT_EQ(dir.path() + "/my \"best\" subs, part 1", after("-vobsub"));
}

}  // namespace
