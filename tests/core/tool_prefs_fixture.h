// Preference keys the media tool base, the command builder and the variables
// read, with the types the real definition file gives them, loaded into the
// program's tree for one test and cleared after it.
#pragma once

#include "core/prefs/prefs.h"

#include <gtest/gtest.h>

// The raw literal lets Windows backslashes and the quotes in My "Song" stand unescaped. The text
// starts with the XML declaration directly after the opening delimiter, because XML allows nothing
// before it, not even a line break. An enum node's value is a number beside its list of names, not
// one of the names. Nodes without a value element, such as destdir, forceFileExt and empty, cover
// keys that have no default. Changing a value here changes what the tests built on this fixture
// start from.
inline const char* kToolPrefs = R"(<?xml version="1.0" encoding="UTF-8"?>
<definitions>
  <node type="node" key="overall">
    <node type="node" key="generic">
      <node type="enum" key="priority"><enum>Automatic|Lowest|Low|Below normal|Normal|High</enum><value>0</value></node>
    </node>
    <node type="node" key="task">
      <node type="dir" key="destdir"/>
      <node type="dir" key="tempdir"><value>/tmp/work/</value></node>
    </node>
    <node type="node" key="audio">
      <node type="bool" key="enabled"><value>true</value></node>
      <node type="int" key="encAffinity"><value>0</value></node>
      <node type="enum" key="format"><enum>Default|MP3|Vorbis|FLAC</enum><value>1</value></node>
    </node>
    <node type="node" key="video">
      <node type="bool" key="enabled"><value>true</value></node>
      <node type="int" key="bitrate"><value>1000</value></node>
    </node>
    <node type="node" key="output">
      <node type="bool" key="tag"><value>true</value></node>
      <node type="string" key="forceFileExt"/>
      <node type="int" key="maxFileNameLen"><value>0</value></node>
    </node>
    <node type="node" key="automation">
      <node type="bool" key="formatting"><value>false</value></node>
      <node type="string" key="fileNameFormat"><value>$(Artist) - $(Title)</value></node>
      <node type="string" key="customPreset"/>
    </node>
    <node type="node" key="streaming">
      <node type="enum" key="protocol"><enum>RTSP|HTTP</enum><value>1</value></node>
      <node type="string" key="dest"><value>127.0.0.1</value></node>
      <node type="int" key="audioPort"><value>5002</value></node>
      <node type="int" key="videoPort"><value>5004</value></node>
    </node>
    <node type="node" key="decoding"><node type="int" key="vid"><value>0</value></node></node>
    <node type="node" key="stack"><node type="enum" key="mode"><enum>Off|Side by side</enum><value>0</value></node></node>
  </node>
  <node type="node" key="videofilter">
    <node type="node" key="frame">
      <node type="bool" key="enabled"><value>false</value></node>
      <node type="int" key="fps"><value>0</value></node>
      <node type="int" key="fpsScale"><value>1</value></node>
    </node>
  </node>
  <node type="node" key="audioenc">
    <node type="node" key="lame">
      <node type="file" key="path"><value>C:\tools\lame.exe</value></node>
      <node type="enum" key="stereo"><enum>Stereo|Joint stereo|Mono</enum><value>1</value></node>
      <node type="bool" key="nohist"><value>false</value></node>
      <node type="int" key="quality"><value>4</value></node>
      <node type="int" key="minusOne"><value>-1</value></node>
      <node type="int" key="bitrate"><value>128</value></node>
      <node type="float" key="scale"><value>0.5</value></node>
      <node type="string" key="title"><value>My "Song"</value></node>
      <node type="string" key="empty"/>
      <node type="file" key="spacedPath"><value>/opt/my tools/lame</value></node>
    </node>
  </node>
</definitions>)";

// Tests reach the definitions through ThePrefs(), which is shared by the whole program, so the
// fixture object itself holds nothing. A derived fixture with its own SetUp has to call this one
// first, or it sets values in a tree that has no definitions yet.
class ToolPrefs : public ::testing::Test {
protected:
    // Clearing first keeps out values left by code that ran without this fixture. A failed load is
    // fatal: GoogleTest then skips the test body.
    void SetUp() override {
        ThePrefs().Clear();
        ASSERT_EQ(0, ThePrefs().LoadDefinitionsFromMemory(kToolPrefs, 0, "VelquarionPrefs"));
    }
    // GoogleTest runs this after a failed SetUp or a failed test body too, so values changed by
    // one test do not reach the next.
    void TearDown() override { ThePrefs().Clear(); }
};
