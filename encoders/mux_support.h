// What every multiplexer's command line is made of: the job's stream entries
// by kind, the frame rate and display aspect as the tools are told them, and
// paths in double quotes that read back exactly as they are.
#pragma once

#include "core/prefs/prefs.h"
#include "core/job/transcode_job.h"
#include "kzcommon/value_utils.h"

#include <string>
#include <string_view>
#include <vector>

// Q + text + Q, escaped so the tool receives exactly the text.
std::string Quoted(std::string_view text);

// The video entries (type 2) in list order.
std::vector<const MuxStreamEntry*> VideoEntries(const TranscodeJob& job);
// The audio entries (type 1) in list order, last to first when "overall.audio.reverseTracks" is set.
std::vector<const MuxStreamEntry*> AudioEntries(const TranscodeJob& job);
// The entries of any other type, in list order.
std::vector<const MuxStreamEntry*> OtherEntries(const TranscodeJob& job);

// The frame rate as a number with up to six significant digits (25, 29.97).
std::string FrameRateNumber(const VideoFormat& format);
// Width / height times the pixel aspect when both its terms are positive.
double DisplayAspect(const VideoFormat& format);
// The display aspect as "n/d" with terms up to 9999.
std::string DisplayAspectFraction(const VideoFormat& format);

// The options of a {key, option} table, each that is on led by a blank.
std::string PrefOptions(const PrefOption* table);
// A blank and the key's text, or nothing when it has none.
std::string ExtraOptions(const char* key);
// The text of a preference, "" when it has none.
std::string PrefText(const char* key);
