// The FFmpeg page's list of preset files ("videoenc.ffmpeg.preset"): names
// of files in the preset folder, or full paths, separated by ';'.
#pragma once

#include <string>

// The preset folder of "videoenc.ffmpeg.presetDir" without a trailing '/':
// under the program folder unless it is absolute.
std::string FfmpegPresetFolder();

// Adds a chosen file to the list: a file of the preset folder by its name
// without extension, any other by its full path; an entry the list holds
// already is not added again. False when the path names no file in a folder.
bool AddPresetFile(std::string& list, const std::string& path, const std::string& presetFolder);
