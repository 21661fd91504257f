// The XML-RPC endpoint on a real loopback server with the main URL table and
// a preference tree with the keys its methods treat specially.
#pragma once

#include "server/xmlrpc_endpoint.h"
#include "tests/server/web_fixture.h"
#include "tests/server/xmlrpc_client.h"

#include <fstream>
#include <string>

// Replaces the preferences with a small known tree and gives the tests short ways to post a call.
// SetUp writes this text to a file and loads it, after which PostCall returns the raw reply and
// Call the answer as text. The expected answers rest on the values here: crf starts at 23 with
// limits 0 and 51, ratio at 1.5 with a maximum of 10, and the encoder has three items. Changing a
// default, a range or a key means changing the tests that use it.
constexpr const char* kXmlRpcTestDefinitions = R"(<d>
<node type="node" key="overall" text="Overall">
  <node type="node" key="task" text="Tasks">
    <node type="dir" key="destdir" text="Output folder"><value>/tmp/out/</value></node>
    <node type="bool" key="saveQueue" text="Save the queue"><value>true</value></node>
    <node type="string" key="note" text="Note"><value>plain</value></node>
    <node type="float" key="ratio" text="Ratio" min="0" max="10"><value>1.5</value></node>
  </node>
  <node type="node" key="video" text="Video">
    <node type="enum" key="encoder" text="Encoder"><enum>x264|ffmpeg|xvid</enum><value>x264</value></node>
  </node>
  <node type="node" key="generic" text="Generic">
    <node type="file" key="logfile" text="Log file"><value>velq.log</value></node>
  </node>
  <node type="node" key="streaming" text="Streaming">
    <node type="dir" key="cacheDir" text="Cache"><value>/tmp/cache/</value></node>
  </node>
  <node type="node" key="preview" text="Preview">
    <node type="string" key="extPlayerPath" text="Player"><value>mpv</value></node>
  </node>
</node>
<node type="node" key="videosrc" text="Video sources">
  <node type="node" key="mplayer" text="MPlayer">
    <node type="string" key="path" text="MPlayer"><value>mplayer</value></node>
  </node>
  <node type="node" key="vlc" text="VLC">
    <node type="string" key="path" text="VLC"><value>cvlc</value></node>
  </node>
</node>
<node type="node" key="videoenc" text="Video encoders">
  <node type="node" key="x264" text="x264">
    <node type="string" key="options" text="Options"><value>--preset fast</value></node>
    <node type="int" key="crf" text="CRF" min="0" max="51"><value>23</value></node>
  </node>
  <node type="node" key="xvid" text="Xvid">
    <node type="string" key="path_sse3" text="Library"><value>libxvidcore.so</value></node>
  </node>
</node>
<node type="node" key="audioenc" text="Audio encoders">
  <node type="node" key="cli" text="Command line">
    <node type="string" key="command" text="Command"><value>lame</value></node>
  </node>
</node>
</d>)";

// Every test starts with a fresh tree, so values set by one test do not carry over into the next.
class XmlRpcTest : public WebTest {
protected:
    // The base goes first, since it prepares the server and the folder used here.
    void SetUp() override {
        WebTest::SetUp();
        // From a file, so a revert can read the defaults again.
        const std::string definitions = dir.file("definitions.xml");
        // The unnamed stream is closed with this statement, so the text is written out before
        // LoadDefinitions opens the file.
        std::ofstream(definitions) << kXmlRpcTestDefinitions;
        // Drops whatever the tree held before, so that only the keys above exist and "unknown key"
        // cases stay unknown.
        ThePrefs().Clear();
        // A fatal failure in SetUp keeps the test's body from running on a half-loaded tree.
        ASSERT_EQ(0, ThePrefs().LoadDefinitions(definitions.c_str(), "VelquarionPrefs"));
    }
    // Returns the whole reply for tests that look at the status or headers; extra holds complete
    // header lines, each with its CRLF.
    RawReply PostCall(const std::string& body, const std::string& extra = "") { return Post("/xmlrpc", body, extra); }
    // Faults, empty answers and other HTTP statuses come back as text too, so one comparison
    // covers them: kz.stats.progress without a run gives "int:0".
    std::string Call(const std::string& method, std::initializer_list<std::string> params = {}) {
        return XmlRpcAnswer(PostCall(XmlRpcCall(method, params)));
    }
};
