// Start-up of the application: preference tree, value files, user data
// folder, host record, core, string tables, caption and version texts.
#pragma once

#include <string>

// 0, or -1 after telling the user why the program cannot start.
int InitApplication();
// Tells the user (on the terminal, and in a message box without owner or
// caption that counts down when the program ends by itself) why start-up failed: -1.
int ShowStartupError(const char* text);

// The edition tag of a device plug-in name: from its fifth character up to
// its first '.' (when that is not within the first four), at most 31 characters.
std::string EditionTagOf(const char* pluginName);
// The edition a tag names; empty for an unknown tag.
std::string EditionNameOf(const std::string& tag);
// The application's title from "overall.ui.caption": ".title" is the title
// itself, a caption without the product's name gives way to the default one.
std::string BuildCaption(const char* setting);
// The About box's text: the build's date, "ver_info" and "copyright_info".
std::string BuildVersionText();
// Starts the streaming server with its cache folder: the port bound, 0 on failure.
int StartStreaming();
