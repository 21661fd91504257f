// A small definition file with every type, items chosen by "sel", flags, and
// an invalid type that ends its level; a tree loaded from it, and one with a
// temporary folder for its value files.
#pragma once

#include "core/prefs/prefs.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

inline const char* kPrefFixture = R"(<?xml version="1.0" encoding="UTF-8"?>
<definitions>
  <node type="node" key="overall" text="General">
    <desc>Settings of every task</desc>
    <node type="node" key="video" text="Video">
      <node type="enum" key="encoder" text="Video encoder">
        <enum>x264|Xvid</enum>
        <enum>	FFmpeg</enum>
        <enum sel="1">VP8</enum>
      </node>
      <node type="int" key="bitrate" text="Bitrate" min="1" max="50000"><value>1000</value></node>
      <node type="bool" key="enabled" text="Video"><value>true</value></node>
      <node type="float" key="fps" text="Frame rate"><value>23.976</value></node>
      <node type="float" key="scale" text="Scale"/>
      <node type="int" key="zero" text="Zero"/>
    </node>
    <node type="node" key="task">
      <node type="dir" key="destdir" text="Output folder"/>
      <node type="dir" key="tempdir" text="Temporary folder"><value>/var/tmp</value></node>
      <node type="string" key="title" text="Title"><value>untitled</value><desc>The title</desc></node>
      <node type="file" key="preset" max="100"/>
      <node type="int" key="cookie"><value>7</value><flag nosave="1"/></node>
      <node type="int" key="kept"><value>3</value><flag norevert="1"/></node>
    </node>
    <node type="node" key="ui">
      <node type="int" key="mode"><value>0</value></node>
      <node type="int" key="param"/>
      <node type="int" key="language"/>
      <node type="bool" key="noWelcome"/>
    </node>
    <node type="node" key="generic">
      <node type="string" key="ignoredBuild"/>
      <node type="bool" key="autoRevert"/>
      <node type="string" key="fileTypes"/>
    </node>
    <node type="node" key="plugin"><node type="int" key="onclose"/></node>
    <node type="widget" key="broken"/>
    <node type="int" key="hidden"/>
  </node>
  <node type="node" key="audioenc">
    <node type="node" key="lame">
      <node type="enum" key="mode"><enum>-m s|-m j|-m m</enum><value>1</value></node>
      <node type="string" key="extra"/>
    </node>
  </node>
</definitions>)";

// A tree of the definitions above.
class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, prefs.LoadDefinitionsFromMemory(kPrefFixture, 0, "VelquarionPrefs")); }
    Prefs prefs;
};

// The tree above, values applied from a text, and a temporary folder.
class PrefFilesTest : public PrefsTest {
protected:
    int Apply(const std::string& xml, const char* start = nullptr) {
        return prefs.LoadValuesFromMemory(xml.c_str(), xml.size(), start);
    }
    TempDir dir;
};
