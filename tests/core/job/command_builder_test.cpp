// The command builder over a small codec-definition document: templates and
// the command lines they build, conditions, value elements, and the quoting
// that gives each tool exactly the values meant for it.
#include "core/job/audio_encoder.h"
#include "core/tools/codec_defs.h"
#include "core/tasks/engine_state.h"
#include "core/tasks/task_queue.h"
#include "core/job/transcode_job.h"
#include "platform/command_line.h"
#include "tests/core/tool_prefs_fixture.h"

#include <vector>

namespace {

// Elements are found by their case text, which the test tables repeat, so change both together.
// The expected results also depend on preference values set outside this document: they fit a
// quality of 4, a bitrate of 128 and a scale of 0.5.
const char* kCodecFixture = R"(<?xml version="1.0" encoding="UTF-8"?>
<kzcodecs>
  <codecs><audio>
    <encoder name="example">
      <path key="audioenc.lame.path"/>
      <arg key="audioenc.lame.stereo">-m s|-m j|-m m</arg>
      <if test="audioenc.lame.nohist" expr="&gt;"><arg>--nohist</arg></if>
      <var name="SourceFile" prefix="&quot;" postfix="&quot;"/>
    </encoder>
    <encoder name="flags">
      <bitrate>96</bitrate>
      <input type="pcm"/>
      <extname>mp2</extname>
      <path>twolame</path>
    </encoder>
  </audio></codecs>
  <muxers><muxer name="VCD"><path>vcdimager</path></muxer></muxers>
  <templates>
    <t case="option joined to its value"><arg key="audioenc.lame.quality">-V</arg></t>
    <t case="default equals value, postfix stays"><arg>-a</arg><arg key="audioenc.lame.quality" default="4" postfix="X">-q </arg></t>
    <t case="default differs"><arg key="audioenc.lame.quality" default="5">-q </arg></t>
    <t case="colon joins"><arg>-x</arg><arg>:opt</arg></t>
    <t case="equals joins"><arg>-x</arg><arg>=1</arg></t>
    <t case="switch joins"><arg>-x</arg><arg>/q</arg></t>
    <t case="path never joins"><arg>-o</arg><arg>/dev/null</arg></t>
    <t case="missing key keeps prefix only"><arg key="no.such.key" prefix="--p" postfix="Z">-v</arg></t>
    <t case="prefix separator serves the option"><arg>-x</arg><arg key="audioenc.lame.quality" prefix=":q">=</arg></t>
    <t case="int ratio"><arg key="audioenc.lame.bitrate" ratio="1000">-b </arg></t>
    <t case="int ratio at default"><arg key="audioenc.lame.bitrate" ratio="1000" default="128">-b </arg></t>
    <t case="float ratio"><arg key="audioenc.lame.scale" ratio="3">-s </arg></t>
    <t case="text ratio writes the value alone"><arg key="audioenc.lame.title" ratio="1">--tt </arg></t>
    <t case="text ratio at default"><arg key="audioenc.lame.title" ratio="1" default="My &quot;Song&quot;"/></t>
    <t case="text option quoted"><arg key="audioenc.lame.title">--tt </arg></t>
    <t case="empty text writes nothing"><arg key="audioenc.lame.empty">--e </arg></t>
    <t case="bool alternatives"><arg key="audioenc.lame.nohist">-a|-b</arg></t>
    <t case="empty arg writes a blank"><arg/><arg>-z</arg></t>
    <t case="path with blank quoted"><path key="audioenc.lame.spacedPath"/><arg>-</arg></t>
    <t case="ifnot"><ifnot test="audioenc.lame.nohist" value="true"><arg>-off</arg></ifnot><if test="audioenc.lame.nohist" value="true"><arg>-on</arg></if></t>
    <t case="nested conditions"><if channels="2"><arg>-st</arg><if samplerate="32000~48000"><arg>-r</arg></if><ifnot samplerate="44100"><arg>-never</arg></ifnot></if></t>
    <t case="unknown elements skipped"><bitrate>5</bitrate><verinfo arg="-v"/><arg>-k</arg></t>
    <t case="var outside quotes"><var name="Genre" prefix="--tg "/></t>
    <t case="var inside quotes"><var name="Genre" prefix="--tg=&quot;" postfix="&quot;"/></t>
    <t case="var with empty value keeps its place"><var name="Year" prefix="--ty "/><arg>-</arg></t>
    <t case="tag quotes become apostrophes"><var name="Title" prefix="--tt &quot;" postfix="&quot;"/></t>
  </templates>
  <conditions>
    <c case="test value equal" test="audioenc.lame.stereo" value="Joint stereo"/>
    <c case="test value before" test="audioenc.lame.stereo" value="Mono" expr="&lt;"/>
    <c case="test int plus one" test="audioenc.lame.nohist"/>
    <c case="test int plus one above" test="audioenc.lame.nohist" expr="&gt;"/>
    <c case="minus one is zero" test="audioenc.lame.minusOne"/>
    <c case="minus one not above" test="audioenc.lame.minusOne" expr="&gt;"/>
    <c case="channels" channels="2"/>
    <c case="fewer channels" channels="6" expr="&lt;"/>
    <c case="rate range" samplerate="32000~48000"/>
    <c case="rate open range" samplerate="32000~0"/>
    <c case="rate exact" samplerate="44100"/>
    <c case="tagging" tagging="TRUE"/>
    <c case="stdin" stdin="true"/>
    <c case="source codec" source_acodec="mp3"/>
    <c case="nothing" other="1"/>
    <c case="nothing above" expr="&gt;"/>
    <c case="unknown expr" test="audioenc.lame.minusOne" expr="="/>
  </conditions>
  <values>
    <v case="text">128</v>
    <v case="ratio and offset" ratio="2" offset="3">10</v>
    <v case="truncated">12.9</v>
    <v case="int key" key="audioenc.lame.bitrate" ratio="0" offset="1"/>
    <v case="float key" key="audioenc.lame.scale" ratio="10" offset="1"/>
    <v case="text key" key="audioenc.lame.title"/>
    <v case="missing key" key="no.such.key"/>
  </values>
</kzcodecs>)";

class TestEncoder : public CAudioEncoder {};

class CommandBuilder : public ToolPrefs {
protected:
    // The base sets up first, and the engine state is initialised before the task is appended.
    void SetUp() override {
        ToolPrefs::SetUp();
        InitEngineState(TheEngineState());
        ASSERT_EQ(0, LoadCodecDefs(true, kCodecFixture, 0));
        task = AllocTask("C:\\Video\\clip.avi");
        ASSERT_GE(AppendTask(task), 0);
        // Both tags hold quotes because they are treated differently: the genre's are escaped, the
        // title's become apostrophes.
        SetString(&task->genre, "Rock \"n\" Roll");
        SetString(&task->title, "Say \"hi\"");
        task->flags |= TaskHasTags;
        // The templates are built without a job, so their channel and sample rate conditions read
        // this stream.
        AudioStreamInfo stream;
        stream.codec = OwnedText("mp3");
        stream.channels = 2;
        stream.sampleRate = 44100;
        task->audioStreams.push_back(std::move(stream));
    }
    void TearDown() override {
        // Tasks left in the table could join a later test's command line through their group.
        ResetTaskTable(TheEngineState());
        ToolPrefs::TearDown();
    }
    // Builds from the first child of the element at the path.
    std::string Build(const std::string& path, Task* forTask) {
        CXML& doc = CodecDefs();
        // The document keeps a current position that the lookup moves and the builder reads on
        // from, so the lock must span both.
        CXMLLock lock(doc);
        std::string out;
        // An unknown path or an element without children gives an empty string, the same as a
        // template that writes nothing. A misspelt case name therefore goes unnoticed where
        // nothing is expected.
        if (doc.goToKey(path.c_str()) && doc.goChild()) encoder.BuildCommandLine(forTask, doc, out);
        return out;
    }
    std::string Template(const char* name) { return Build(std::string("/templates/t[@case=\"") + name + "\"]", task); }
    bool Condition(const char* name, Task* forTask) {
        CXML& doc = CodecDefs();
        CXMLLock lock(doc);
        // The attributes of the c element itself are tested, so there is no step to a child here.
        // An unknown case name gives false.
        if (!doc.goToKey((std::string("/conditions/c[@case=\"") + name + "\"]").c_str())) return false;
        return encoder.TestCondition(forTask, doc);
    }
    // Each test gets a fresh fixture and so a fresh encoder, which the exact comparisons of its
    // flags rely on.
    TestEncoder encoder;
    Task* task = nullptr;
};

TEST_F(CommandBuilder, ExampleTemplateOfTheToolsEntry) {
    // The stereo preference picks the second of the three alternatives between bars, and --nohist
    // comes from the "above" condition. The path, being first, has no blank before it.
    EXPECT_EQ("C:\\tools\\lame.exe -m j --nohist \"C:\\Video\\clip.avi\"", Build(CodecEncoderPath("example"), task));
    // Without a task the variable goes entirely, with its quotes.
    EXPECT_EQ("C:\\tools\\lame.exe -m j --nohist", Build(CodecEncoderPath("example"), nullptr))
        << "variables need a task";
}

// An arg normally puts a blank before its text. Text starting with a colon, an equals sign or a
// switch such as /q joins what precedes it, but a path such as /dev/null does not. A separator in
// the prefix works the same way: ":q", "=" and the value 4 after -x give "-x:q=4".
TEST_F(CommandBuilder, TemplatesAndTheirCommandLines) {
    // A value equal to its default drops the option and the value but not the postfix, so quality
    // 4 with default 4 leaves only the X of " -aX". The comparison is made before the ratio:
    // bitrate 128 matches default 128 although 128000 would be written.
    struct Case {
        const char* name;
        const char* expected;
    } cases[] = {
        {"option joined to its value", " -V4"},
        {"default equals value, postfix stays", " -aX"},
        {"default differs", " -q 4"},
        {"colon joins", " -x:opt"},
        {"equals joins", " -x=1"},
        {"switch joins", " -x/q"},
        {"path never joins", " -o /dev/null"},
        {"missing key keeps prefix only", " --p"},
        {"prefix separator serves the option", " -x:q=4"},
        {"int ratio", " -b 128000"},
        {"int ratio at default", ""},
        {"float ratio", " -s 1.5"},
        {"text ratio writes the value alone", " \"My \\\"Song\\\"\""},
        {"text ratio at default", ""},
        {"text option quoted", " --tt \"My \\\"Song\\\"\""},
        {"empty text writes nothing", ""},
        {"bool alternatives", " -a"},
        {"empty arg writes a blank", "  -z"},
        {"path with blank quoted", "\"/opt/my tools/lame\" -"},
        {"ifnot", " -off"},
        {"nested conditions", " -st -r"},
        {"unknown elements skipped", " -k"},
        {"var outside quotes", " --tg \"Rock \\\"n\\\" Roll\""},
        {"var inside quotes", " --tg=\"Rock \\\"n\\\" Roll\""},
        {"var with empty value keeps its place", " --ty \"\" -"},
        {"tag quotes become apostrophes", " --tt \"Say 'hi'\""},
    };
    // A ratio multiplies numbers, so 0.5 by 3 gives 1.5, but on a text it drops the option and
    // writes the quoted value alone. An empty text preference writes nothing, whereas an empty
    // variable writes a pair of quotes; otherwise the tool would take the following "-" as the
    // year.
    for (const Case& c : cases) EXPECT_EQ(c.expected, Template(c.name)) << c.name;
}

// What the tool receives: the splitter's arguments equal the values, quotes,
// blanks and backslashes included.
TEST_F(CommandBuilder, ToolReceivesExactlyTheValues) {
    // The hard spots for quoting: a backslash right before an inner quote, and one at the very
    // end, which would escape the closing quote if it were not doubled.
    SetString(&task->genre, "a\\\"b\\ c\\");
    SetString(&task->source, "/media/odd \"name\"\\.wav");
    using Args = std::vector<std::string>;
    // Splitting the line again checks the values themselves, whatever form of escaping the builder
    // chose.
    EXPECT_EQ((Args{"--tg", "a\\\"b\\ c\\"}), CommandLineToArgv(Template("var outside quotes")));
    EXPECT_EQ((Args{"--tg=a\\\"b\\ c\\"}), CommandLineToArgv(Template("var inside quotes")));
    EXPECT_EQ((Args{"--tt", "My \"Song\""}), CommandLineToArgv(Template("text option quoted")));
    EXPECT_EQ((Args{"C:\\tools\\lame.exe", "-m", "j", "--nohist", "/media/odd \"name\"\\.wav"}),
              CommandLineToArgv(Build(CodecEncoderPath("example"), task)));
}

// The template has one SourceFile element with one pair of quotes, yet two arguments must come
// out. Only the first task is passed in, so the second has to be found in the queue by its group.
TEST_F(CommandBuilder, JoinGroupGivesEachSourceAsOneArgument) {
    task->group = 3;
    Task* second = AllocTask("/media/part \"2\".avi");
    second->group = 3;
    // Its group is left unset, so it must not appear in the command line.
    Task* other = AllocTask("/media/other.avi");
    ASSERT_GE(AppendTask(second), 0);
    ASSERT_GE(AppendTask(other), 0);
    EXPECT_EQ((std::vector<std::string>{"C:\\tools\\lame.exe", "-m", "j", "--nohist", "C:\\Video\\clip.avi",
                                        "/media/part \"2\".avi"}),
              CommandLineToArgv(Build(CodecEncoderPath("example"), task)));
}

TEST_F(CommandBuilder, InputAndExtensionElementsSetTheToolsState) {
    // The bitrate, input and extname elements add no text; the last two leave their mark on the
    // encoder, checked next.
    EXPECT_EQ("twolame", Build(CodecEncoderPath("flags"), task));
    EXPECT_EQ(uint32_t(RawPcm), encoder.flags);
    EXPECT_STREQ("mp2", encoder.GetExtension());
    // The path is literal text here rather than a preference key, and no variable is used, so no
    // task is needed.
    EXPECT_EQ("vcdimager", Build(CodecMuxerPath("VCD"), nullptr));
}

TEST_F(CommandBuilder, ConditionsAsATable) {
    TranscodeJob job;
    job.audioFormat.channels = 2;
    job.audioFormat.sampleRate = 44100;
    job.videoEnabled = true;
    // While a job is set, its audio format is what the channel and rate conditions read; the loop
    // below changes only the job.
    task->job = &job;
    struct Case {
        const char* name;
        bool expected;
    } cases[] = {
        {"test value equal", true},  {"test value before", true},    {"test int plus one", false},
        {"test int plus one above", true}, {"minus one is zero", true}, {"minus one not above", false},
        {"channels", true},          {"fewer channels", true},       {"rate range", true},
        {"rate open range", true},   {"rate exact", true},           {"tagging", true},
        {"stdin", true},             {"source codec", true},         {"nothing", true},
        {"nothing above", false},    {"unknown expr", false},
    };
    // A test without a value adds one to the integer and compares it with 0, so -1 counts as equal
    // and 0 or more as above. An upper rate of 0 means no limit. A condition with nothing to test
    // holds as equal but not as above, and an unknown expr fails even where equality would hold.
    for (const Case& c : cases) EXPECT_EQ(c.expected, Condition(c.name, task)) << c.name;
    EXPECT_EQ(uint32_t(TagsItself), encoder.flags) << "a tagging condition with a task: the tool writes the tags";

    // The lower bound is excluded and the upper one included: 32000 fails, 48000 passes.
    for (int rate : {48000, 32000, 96000}) {
        job.audioFormat.sampleRate = static_cast<uint32_t>(rate);
        EXPECT_EQ(rate == 48000, Condition("rate range", task)) << rate;
    }
    job.audioFormat.channels = 6;
    EXPECT_FALSE(Condition("channels", task));
    // Video or a source type other than the default is enough for the stdin condition; each is
    // tried alone.
    job.videoEnabled = false;
    EXPECT_FALSE(Condition("stdin", task)) << "no video and the default audio source";
    job.audioSourceType = 1;
    EXPECT_TRUE(Condition("stdin", task));
    // The job is a local, so the task must let go of it before TearDown resets the table.
    task->job = nullptr;

    // Without a job the first audio stream decides; without a task the defaults.
    task->audioStreams[0].sampleRate = 32000;
    EXPECT_FALSE(Condition("rate range", task));
    // The defaults are 44100 Hz and two channels, so this holds although the stream now says
    // 32000.
    EXPECT_TRUE(Condition("rate exact", nullptr));
    EXPECT_TRUE(Condition("channels", nullptr));
    EXPECT_FALSE(Condition("stdin", task));
    ThePrefs().SetBool("overall.output.tag", false);
    EXPECT_FALSE(Condition("tagging", task));
    // The earlier tagging conditions set a flag, which would hide whether this call sets one.
    encoder.flags = 0;
    EXPECT_FALSE(Condition("tagging", nullptr));
    EXPECT_EQ(0u, encoder.flags) << "no task: nothing about tags is decided";
    // Unlike rate and channels, the codec has no default that matches.
    EXPECT_FALSE(Condition("source codec", nullptr));
    SetString(&task->audioStreams[0].codec, "MP3");
    EXPECT_FALSE(Condition("source codec", task)) << "codec texts compare exactly";
}

// The result is the value times the ratio plus the offset, cut to an integer: 10 * 2 + 3 gives 23,
// and 12.9 gives 12. A ratio of 0 counts as none, so 128 gives 129, while the scale of 0.5 gives
// 0.5 * 10 + 1 = 6. A text or a missing key counts as 0.
TEST_F(CommandBuilder, ValueElements) {
    struct Case {
        const char* name;
        int expected;
    } cases[] = {
        {"text", 128}, {"ratio and offset", 23}, {"truncated", 12}, {"int key", 129},
        {"float key", 6}, {"text key", 0},         {"missing key", 0},
    };
    CXML& doc = CodecDefs();
    // Held to the end of the test, since each read depends on where the lookup before it left the
    // document.
    CXMLLock lock(doc);
    for (const Case& c : cases) {
        ASSERT_TRUE(doc.goToKey((std::string("/values/v[@case=\"") + c.name + "\"]").c_str())) << c.name;
        EXPECT_EQ(c.expected, GetXmlValueInt(doc)) << c.name;
    }
    ASSERT_TRUE(doc.goToKey("/values/v[@case=\"text key\"]"));
    // The plain value, without the quoting a command line would add.
    EXPECT_STREQ("My \"Song\"", GetXmlValueText(doc));
    ASSERT_TRUE(doc.goToKey("/values/v[@case=\"text\"]"));
    EXPECT_STREQ("128", GetXmlValueText(doc));
    ASSERT_TRUE(doc.goToKey("/values/v[@case=\"missing key\"]"));
    // A missing key reads as an empty text, not as null.
    EXPECT_STREQ("", GetXmlValueText(doc));
}

}  // namespace
