// The program's own preference files load through the real loader, and every
// preference key the sources name exists in the definition file.
#include "core/prefs/prefs.h"
#include "core/prefs/pref_enums.h"
#include "kzcommon/file_utils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// Checks the program's preference definitions against what leans on them. The suite loads them
// once into a shared Prefs object, and each test looks at it from one side: whether nodes were
// dropped, whether the value files apply, whether types and item numbers match the code, and
// whether the keys named in the sources exist. The value files are applied to that same object, so
// the values compared in another test have to hold both before and after them, whichever order the
// tests run in.
const std::string kData = VELQ_SOURCE_DIR "/data/";

// Parses the large definition file once for the suite instead of once per test. The pointer is
// static because the suite's setup runs before a test object exists, and tests that change values
// change them for the tests that follow.
class DefinitionFile : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        prefs = new Prefs;
        ASSERT_EQ(0, prefs->LoadDefinitions((kData + "kzcore.xml").c_str(), "VelquarionPrefs"));
    }
    static void TearDownTestSuite() {
        delete prefs;
        prefs = nullptr;
    }
    static Prefs* prefs;
};
Prefs* DefinitionFile::prefs = nullptr;

// Counts the descendants and leaves out the node itself: a root with one child that has two
// children gives 1 + 2 = 3. That matches a count of node elements in the text, where the root
// element has another name.
int CountNodes(const PrefNode& node) {
    int n = 0;
    for (const auto& child : node.children) n += 1 + CountNodes(*child);
    return n;
}

// An invalid type or a stray element would silently hide the rest of its level.
TEST_F(DefinitionFile, EveryDefinedNodeLoads) {
    std::ifstream in(kData + "kzcore.xml");
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    int elements = 0;
    // Counts the raw text so that the figure does not depend on the loader being tested. The blank
    // in the pattern keeps longer element names out and closing tags do not match. A node inside
    // an XML comment would be counted too and upset the comparison.
    for (size_t at = s.find("<node "); at != std::string::npos; at = s.find("<node ", at + 1)) ++elements;
    // Without a lower bound a file that could not be read would pass, as zero elements equal zero
    // nodes.
    EXPECT_GT(elements, 700);
    EXPECT_EQ(elements, CountNodes(prefs->root()));
}

TEST_F(DefinitionFile, ValueFilesApplyCleanly) {
    // Both files go onto the same object, one after the other, with no reload between them, so the
    // second is applied on top of the first.
    for (const char* file : {"kzcore64.xml", "defaults.xml"}) {
        std::string path = kData + file;
        // Asked first, so that a missing file is told apart from one that the loader rejects.
        ASSERT_TRUE(FileExist(path.c_str())) << file;
        EXPECT_EQ(0, prefs->LoadPresetFile(path.c_str(), nullptr, false)) << file;
    }
    // Every key of the revert keep list exists.
    for (const char* const* k = kRevertKeepList; *k; ++k) EXPECT_NE(nullptr, prefs->Lookup(*k)) << *k;
}

// Keys whose type, items or default the program's own parts rely on exactly.
TEST_F(DefinitionFile, KeysTheCodeReliesOn) {
    struct Case {
        const char* key;
        PrefType type;
        int items;              // -1: not checked
        const char* valueText;  // null: not checked
    } cases[] = {
        {"overall.task.mode", PrefType::Enum, 6, "Transcode"},
        {"overall.container.muxer", PrefType::Enum, 8, nullptr},
        {"overall.streaming.bindIP", PrefType::Enum, 3, nullptr},
        {"overall.task.tempdir", PrefType::Dir, -1, nullptr},
        {"overall.generic.fileTypes", PrefType::String, -1, nullptr},
        {"videoenc.x264.path", PrefType::File, -1, "x264"},
        {"videosrc.mencoder.path", PrefType::File, -1, "mencoder"},
        {"audioenc.lame.path", PrefType::File, -1, "lame"},
        {"muxer.matroska.path", PrefType::File, -1, "mkvmerge"},
        {"audiosrc.winamp.dir", PrefType::Dir, -1, ""},
        {"videofilter.crop.mode", PrefType::Enum, -1, "Disabled"},
        {"audiofilter.volume.normalization", PrefType::Enum, -1, "Disabled"},
    };
    // A key that is not defined ends the test here, because the lines after it read through the
    // node pointer.
    for (const Case& c : cases) {
        const PrefNode* node = prefs->Lookup(c.key);
        ASSERT_NE(nullptr, node) << c.key;
        EXPECT_EQ(c.type, node->type) << c.key;
        // The sign is tested before the cast: -1 turned into size_t would be the largest size and
        // match no list.
        if (c.items >= 0) {
            EXPECT_EQ(static_cast<size_t>(c.items), node->items.size()) << c.key;
        }
        // For an enum the value is compared as the item's text, so overall.task.mode must read as
        // Transcode and not as a number.
        if (c.valueText) {
            EXPECT_EQ(c.valueText, prefs->GetValueString(c.key)) << c.key;
        }
    }
    // The audio encoder types the core numbers 0 to 22, ending with PCM.
    EXPECT_STREQ("LAME", prefs->GetEnumText("overall.audio.encoder", 0));
    // Together with the first and last items this pins the numbering: an item inserted before 7
    // breaks this check and the one for 22, while one inserted between 8 and 22 breaks only the
    // last.
    EXPECT_STREQ("Windows Media Audio", prefs->GetEnumText("overall.audio.encoder", 7));
    EXPECT_STREQ("PCM", prefs->GetEnumText("overall.audio.encoder", 22));
}

// The core's enumerators are item numbers of their preferences: each names
// the item it stands for, so a shifted list or value shows here.
TEST_F(DefinitionFile, PreferenceEnumeratorsNameTheirItems) {
    // Each row ties a constant fixed at compile time to a list read at run time. A new enumerator
    // is not checked until it gets a row here, and reordering the items in the definition file
    // means changing the enumerator too.
    struct Case {
        const char* key;
        int value;
        const char* text;
    } cases[] = {
        {"overall.video.encoder", VideoEncoderX264, "x264"},
        {"overall.video.encoder", VideoEncoderCuda, "CUDA H.264"},
        {"overall.video.encoder", VideoEncoderIntel, "Intel Encoder"},
        {"overall.video.encoder", VideoEncoderJm, "JM Encoder"},
        {"overall.video.encoder", VideoEncoderXvid, "Xvid"},
        {"overall.video.encoder", VideoEncoderVpx, "VPX Encoder"},
        {"overall.video.encoder", VideoEncoderTheora, "Theora Encoder"},
        {"overall.video.encoder", VideoEncoderVfw, "VFW Encoder"},
        {"overall.video.encoder", VideoEncoderWindowsMedia, "Windows Media Encoder"},
        {"overall.video.encoder", VideoEncoderMencoder, "MEncoder"},
        {"overall.video.encoder", VideoEncoderFFmpeg, "FFmpeg"},
        {"overall.video.encoder", VideoEncoderDirac, "Dirac"},
        {"overall.video.encoder", VideoEncoderAmv, "AMV Encoder"},
        {"overall.video.encoder", VideoEncoderImageSequence, "Image Sequencer"},
        {"overall.video.encoder", VideoEncoderStreamDumper, "Video Stream Dumper"},
        {"overall.video.encoder", VideoEncoderFrameDumper, "Frame Dumper"},
        {"overall.video.encoder", VideoEncoderNull, "Null Video Encoder"},
        {"overall.video.encoder", VideoEncoderX264Remote, "x264 Remote"},
        {"overall.audio.encoder", AudioEncoderLame, "LAME"},
        {"overall.audio.encoder", AudioEncoderVorbis, "Vorbis"},
        {"overall.audio.encoder", AudioEncoderNeroAac, "Nero AAC"},
        {"overall.audio.encoder", AudioEncoderFaac, "FAAC"},
        {"overall.audio.encoder", AudioEncoderAacPlus, "AAC+"},
        {"overall.audio.encoder", AudioEncoderQuickTimeAac, "QuickTime AAC"},
        {"overall.audio.encoder", AudioEncoder3gppAacPlus, "3GPP AAC+"},
        {"overall.audio.encoder", AudioEncoderWindowsMedia, "Windows Media Audio"},
        {"overall.audio.encoder", AudioEncoderHelixMp3, "Helix MP3"},
        {"overall.audio.encoder", AudioEncoderFraunhoferMp3, "Fraunhofer MP3"},
        {"overall.audio.encoder", AudioEncoderMusePack, "MusePack"},
        {"overall.audio.encoder", AudioEncoderSpeex, "Speex"},
        {"overall.audio.encoder", AudioEncoderAmr, "AMR"},
        {"overall.audio.encoder", AudioEncoderFFmpeg, "FFmpeg"},
        {"overall.audio.encoder", AudioEncoderMencoder, "MEncoder"},
        {"overall.audio.encoder", AudioEncoderWavPack, "WavPack"},
        {"overall.audio.encoder", AudioEncoderFlac, "FLAC"},
        {"overall.audio.encoder", AudioEncoderApe, "Monkey's Audio"},
        {"overall.audio.encoder", AudioEncoderMp3Hd, "MP3HD"},
        {"overall.audio.encoder", AudioEncoderTta, "TTA"},
        {"overall.audio.encoder", AudioEncoderAls, "ALS"},
        {"overall.audio.encoder", AudioEncoderOptimFrog, "OptimFROG"},
        {"overall.audio.encoder", AudioEncoderPcm, "PCM"},
        {"overall.audio.encoder", AudioEncoderAdpcm, "ADPCM"},
        {"overall.audio.encoder", AudioEncoderCommandLine, "Command Line"},
        {"overall.audio.encoder", AudioEncoderNone, "None"},
        {"overall.audio.encoder", AudioEncoderTwoLame, "TwoLAME"},
        {"overall.audio.encoder", AudioEncoderOpus, "Opus"},
        {"overall.video.source", VideoSourceMencoder, "MEncoder"},
        {"overall.video.source", VideoSourceFFmpeg, "FFmpeg"},
        {"overall.video.source", VideoSourceAvisynth, "AviSynth"},
        {"overall.video.source", VideoSourceVlc, "VLC"},
        {"overall.video.source", VideoSourceWmDecoder, "WM Decoder"},
        {"overall.video.source", VideoSourceJm, "JM Decoder"},
        {"overall.video.source", VideoSourceAviFile, "AVIFile"},
        {"overall.video.source", VideoSourceCapture, "DShow Capture"},
        {"overall.video.source", VideoSourceImage, "Image Decoder"},
        {"overall.video.source", VideoSourceDefault, "Default Source"},
        {"overall.video.source", VideoSourceNoDecoding, "Stream Copy"},
        {"overall.video.source", VideoSourceMplayer, "MPlayer"},
        {"overall.audio.source", AudioSourceDefault, "Default Audio Source"},
        {"overall.audio.source", AudioSourceMplayer, "MPlayer"},
        {"overall.audio.source", AudioSourceMencoder, "MEncoder"},
        {"overall.audio.source", AudioSourceFFmpeg, "FFmpeg"},
        {"overall.audio.source", AudioSourceWinamp, "Winamp Input Plugins"},
        {"overall.audio.source", AudioSourceAvisynth, "AVISynth"},
        {"overall.audio.source", AudioSourceCapture, "Audio Capture"},
        {"overall.audio.source", AudioSourceLame, "LAME Decoder"},
        {"overall.audio.source", AudioSourceFlac, "FLAC Decoder"},
        {"overall.audio.source", AudioSourceWavPack, "WavPack Decoder"},
        {"overall.audio.source", AudioSourceApe, "APE Decoder"},
        {"overall.audio.source", AudioSourceWaveform, "Waveform File"},
        {"overall.audio.source", AudioSourceWaveComposer, "Waveform Channel Composer"},
        {"overall.audio.source", AudioSourceCdAudio, "CD Audio"},
        {"overall.container.format", ContainerNone, "Default"},
        {"overall.container.format", ContainerRaw, "Elementary Stream"},
        {"overall.container.format", ContainerAvi, "AVI"},
        {"overall.container.format", ContainerMp4, "MP4"},
        {"overall.container.format", ContainerM4v, "M4V"},
        {"overall.container.format", ContainerMatroska, "MKV"},
        {"overall.container.format", ContainerMpeg1, "MPEG1"},
        {"overall.container.format", ContainerMpeg2Ps, "MPEG2"},
        {"overall.container.format", ContainerMpegTs, "MPEG TS"},
        {"overall.container.format", ContainerM2ts, "M2TS"},
        {"overall.container.format", ContainerFlv, "FLV"},
        {"overall.container.format", ContainerF4v, "F4V"},
        {"overall.container.format", ContainerAsf, "ASF"},
        {"overall.container.format", Container3gp, "3GP"},
        {"overall.container.format", Container3g2, "3GP2"},
        {"overall.container.format", ContainerMov, "MOV"},
        {"overall.container.format", ContainerOgg, "OGG"},
        {"overall.container.format", ContainerWebm, "WebM"},
        {"overall.container.format", ContainerMjpeg, "MJPEG"},
        {"overall.container.format", ContainerRealMedia, "RealMedia"},
        {"overall.container.format", ContainerDv, "DV"},
        {"overall.container.format", ContainerNut, "NUT"},
        {"overall.container.format", ContainerPmp, "PMP"},
        {"overall.video.format", VideoCodecH264, "H.264"},
        {"overall.video.format", VideoCodecVp8, "VP8"},
        {"overall.video.format", VideoCodecXvid, "Xvid"},
        {"overall.video.format", VideoCodecMpeg1, "MPEG1"},
        {"overall.video.format", VideoCodecMpeg2, "MPEG2"},
        {"overall.video.format", VideoCodecMpeg4, "MPEG4"},
        {"overall.video.format", VideoCodecFlash, "Flash Video"},
        {"overall.video.format", VideoCodecTheora, "Theora"},
        {"overall.video.format", VideoCodecWmv1, "WMV 7"},
        {"overall.video.format", VideoCodecWmv2, "WMV 8"},
        {"overall.video.format", VideoCodecVc1, "WMV 9"},
        {"overall.video.format", VideoCodecDirac, "Dirac"},
        {"overall.video.format", VideoCodecRealVideo, "RealVideo"},
        {"overall.video.format", VideoCodecH263, "H.263"},
        {"overall.video.format", VideoCodecH263Plus, "H.263+"},
        {"overall.video.format", VideoCodecH261, "H.261"},
        {"overall.video.format", VideoCodecMsMpeg4V2, "MS-MPEG4-V2"},
        {"overall.video.format", VideoCodecDv, "DV Video"},
        {"overall.video.format", VideoCodecMjpeg, "Motion JPEG"},
        {"overall.video.format", VideoCodecLjpeg, "Lossless JPEG"},
        {"overall.video.format", VideoCodecHuffyuv, "Huffyuv"},
        {"overall.video.format", VideoCodecSnow, "Snow"},
        {"overall.video.format", VideoCodecAmv, "AMV"},
        {"overall.video.format", VideoCodecImageSequence, "Image Sequence"},
        {"overall.video.format", VideoCodecRaw, "Raw Video"},
        {"overall.container.external", MuxingDisabled, "Disabled"},
        {"overall.container.external", MuxingChosen, "Chosen below"},
        {"overall.container.external", MuxingAutomatic, "Automatic"},
        {"overall.container.muxer", MuxerMp4Box, "MP4Box"},
        {"overall.container.muxer", MuxerMatroska, "MKVMerge"},
        {"overall.container.muxer", MuxerTsMuxer, "tsMuxeR"},
        {"overall.container.muxer", MuxerMencoder, "MEncoder"},
        {"overall.container.muxer", MuxerFfmpeg, "FFmpeg"},
        {"overall.container.muxer", MuxerPmp, "PMP"},
        {"overall.container.muxer", MuxerMp4Creator, "MP4Creator"},
        {"overall.container.muxer", MuxerVcd, "VCD"},
    };
    // The checks are not fatal, so a single run shows the full extent of a shift: an item inserted
    // at position 3 fails the rows of that key from 3 upwards, while the rows for 0 to 2 still
    // pass.
    for (const Case& c : cases) {
        // A number without an item can give null. The replacement text equals none of the expected
        // names, so the row still fails, with a readable message.
        const char* text = prefs->GetEnumText(c.key, c.value);
        EXPECT_STREQ(c.text, text ? text : "(no item)") << c.key << " item " << c.value;
    }
}

// Every "area.key..." literal in the program's sources names a defined key.
TEST_F(DefinitionFile, EveryKeyTheSourcesNameIsDefined) {
    // Matches a string literal that is a key from quote to quote: a known area followed by one to
    // six dotted parts. "overall.audio.encoder" matches with two parts, while "overall" alone and
    // a prefix ending in a dot, to be completed at run time, do not. The raw string needs its own
    // delimiter, re, because the pattern contains a closing bracket followed by a quote, which
    // would otherwise end it.
    const std::regex literal(
        R"re("((?:overall|videoenc|videofilter|audioenc|audiofilter|videosrc|audiosrc|muxer|demuxer)(?:\.[A-Za-z0-9_]+){1,6})")re");
    // Holds the key together with the file name, so a key used ten times in one file is listed
    // once, but a key used in two files is listed for both. The set also keeps the list sorted.
    std::set<std::string> missing;
    int scanned = 0;
    // The folders are named by hand, so a new source folder is not scanned until it is added. The
    // tests are not in the list, which leaves them free to name keys that do not exist.
    for (const char* folder : {"platform", "kzcommon", "core", "sources", "encoders", "server", "gui", "app", "codecs"}) {
        std::filesystem::path dir = std::filesystem::path(VELQ_SOURCE_DIR) / folder;
        // The directory iterator throws on a folder that is absent, so such a folder is passed
        // over. The count at the end catches the case where none of them is found.
        if (!std::filesystem::exists(dir)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
            std::string ext = entry.path().extension().string();
            // The comparison is exact, so sources with another extension, .hpp for example, are
            // not looked at.
            if (ext != ".cpp" && ext != ".h") continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            std::string s = text.str();
            ++scanned;
            // The iterators point into s, which must stay unchanged while they run. The text is
            // searched without regard to C++ syntax, so a quoted key inside a comment has to be
            // defined as well.
            for (std::sregex_iterator it(s.begin(), s.end(), literal), end; it != end; ++it) {
                // Group 1 is the key without its quotes, the form Lookup takes.
                std::string key = (*it)[1];
                if (!prefs->Lookup(key.c_str())) missing.insert(key + " (" + entry.path().filename().string() + ")");
            }
        }
    }
    // With a wrong source folder nothing would be scanned, and the empty set of missing keys would
    // look like success.
    EXPECT_GT(scanned, 10);
    std::string list;
    // The names are gathered into one message, so that a renamed area shows all its broken uses in
    // a single run.
    for (const std::string& m : missing) list += "\n  " + m;
    EXPECT_TRUE(missing.empty()) << "keys named in the sources but not defined:" << list;
}

}  // namespace
