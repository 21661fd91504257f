// The subtitle file that lies beside a media file, for the task list and the
// web interface's additions alike.
#pragma once

#include <string>
#include <string_view>

// The media path with its extension replaced by ".sub", ".srt", ".ssa" and
// ".ass", in that order: the first that exists. Empty when none does (and
// for a name without an extension, whose folder's '.' does not count).
std::string FindSubtitleBeside(std::string_view mediaPath);
