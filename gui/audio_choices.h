// The rules the audio pages apply between their choices: which formats each
// audio encoder can produce, the AAC+ mode and type that suit a bitrate, the
// sample-rate texts, and how many source channels the channel mapping offers.
#pragma once

#include <string>
#include <string_view>

// The item texts of "overall.audio.format" that the encoder (an
// AudioEncoderType) can produce, joined by '|'; null when it is not restricted.
const char* EncoderFormats(int encoder);
// True when the '|'-separated list has the text as one whole item.
bool ListHasItem(std::string_view list, std::string_view text);
// True when the encoder can produce the format text (always for an unrestricted encoder).
bool EncoderProducesFormat(int encoder, std::string_view format);
// The first item of "overall.audio.format" from item 1 on that the encoder
// produces; -1 when none (or the encoder is not restricted).
int FirstFormatOf(int encoder);

// The settings a format chosen by its item text implies for the AAC+ encoder.
struct AacPlusChoice {
    int type = -1;  // -1: left as it is
    int mode = -1;
};
AacPlusChoice AacPlusChoiceForFormat(std::string_view format);
// What the AAC+ page makes of a bitrate (kbit/s): parametric stereo only up
// to 48 kbit/s, plain HE-AAC up to 128, the high-bitrate type above, and LC
// above 256. Changes mode and type in place.
void FitAacPlusToBitrate(int kbps, int& mode, int& type);

// The sample rate a typed or picked text stands for: its leading digits
// ("44100 Hz" is 44100); 0 (the source's rate) for a text without them.
int SampleRateFromText(std::string_view text);
// The preset rates (separated by '|', else ';', ',' or ':') each followed by
// " Hz", joined by '|'; empty items are skipped.
std::string SampleRateItems(std::string_view presets);

// The external audio file dialog's filter (wx wildcards): every audio type of
// the file-type table together, then each on its own, then all files.
std::string AudioFileFilter();

// How many source channels the channel mapping can pick from for a value of
// "overall.audio.channels": what the decoder is asked to deliver then.
int SourceChannelsFor(int channelsValue);
