/*
 * Runs ffmpeg to make small test clips and ffprobe to measure files, turning the printed text into
 * numbers. Nothing is kept between calls, and failures come back as values: an empty path, zeroed
 * facts or -1. The two counting functions decode the whole stream, so they report what can really
 * be played rather than what a header claims.
 */
#include "tests/support/media_fixtures.h"

#include "tests/support/run_program.h"

#include <cstdlib>
#include <sstream>
#include <vector>

std::string MakeClip(const std::string& folder, const std::string& name, const ClipSpec& spec) {
    std::string path = folder + "/" + name + "." + spec.container;
    std::string seconds = std::to_string(spec.seconds);
    // -nostdin keeps ffmpeg from reading the test's own input, and -y replaces a clip of the same
    // name.
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    if (spec.video) {
        argv.insert(argv.end(), {"-f", "lavfi", "-i",
                                 "testsrc2=size=" + std::to_string(spec.width) + "x" + std::to_string(spec.height) +
                                     ":rate=" + std::to_string(spec.frameRate) + ":duration=" + seconds});
    }
    if (spec.audio) {
        argv.insert(argv.end(), {"-f", "lavfi", "-i",
                                 "sine=frequency=440:sample_rate=" + std::to_string(spec.sampleRate) +
                                     ":duration=" + seconds});
        // The sine source is mono; -ac spreads it over the wanted channels. It stands behind the
        // last -i and so applies to the output.
        argv.insert(argv.end(), {"-ac", std::to_string(spec.channels)});
    }
    // The video options wait until both inputs are listed, since in front of the second -i they
    // would be taken as options of that input.
    if (spec.video) {
        argv.insert(argv.end(), {"-pix_fmt", "yuv420p"});
        if (!spec.videoCodec.empty()) argv.insert(argv.end(), {"-c:v", spec.videoCodec});
    }
    if (spec.audio && !spec.audioCodec.empty()) argv.insert(argv.end(), {"-c:a", spec.audioCodec});
    argv.push_back(path);
    // ffmpeg may leave a partial file behind when it fails, so the exit code decides, not the
    // file's presence.
    return RunProgram(argv).exitCode == 0 ? path : std::string();
}

ClipFacts ProbeClip(const std::string& path) {
    ClipFacts facts;
    // Experimental decoders (Sonic) allowed, so a file that holds such a stream can be read.
    ProgramResult r = RunProgram({"ffprobe", "-v", "error", "-strict", "-2", "-show_entries",
                                  "stream=codec_type,width,height:format=duration", "-of", "default=nw=1",
                                  path});
    if (r.exitCode != 0) return facts;
    std::istringstream lines(r.output);
    std::string line;
    // Each line is one key=value pair, such as "width=160". Streams are counted by their
    // codec_type, the first width and height that are not zero are kept, and a duration that is
    // not a number reads as 0.
    while (std::getline(lines, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "codec_type" && value == "video") ++facts.videoStreams;
        else if (key == "codec_type" && value == "audio") ++facts.audioStreams;
        else if (key == "width" && facts.width == 0) facts.width = std::atoi(value.c_str());
        else if (key == "height" && facts.height == 0) facts.height = std::atoi(value.c_str());
        else if (key == "duration") facts.seconds = std::strtod(value.c_str(), nullptr);
    }
    return facts;
}

int ProbeFrameCount(const std::string& path) {
    ProgramResult probe = RunProgram({"ffprobe", "-v", "error", "-strict", "-2", "-count_frames", "-select_streams",
                                      "v:0", "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path});
    // The output is a bare number such as "50". An empty output reads as 0, which sets a file
    // without frames apart from one that could not be read.
    return probe.exitCode == 0 ? std::atoi(probe.output.c_str()) : -1;
}

long long ProbeSampleCount(const std::string& path) {
    ProgramResult probe = RunProgram({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                      "frame=nb_samples", "-of", "csv=p=0", path});
    if (probe.exitCode != 0) return -1;
    std::istringstream lines(probe.output);
    long long total = 0;
    // ffprobe prints one count per decoded frame, for example 1152 for each full MP3 frame, and
    // the sum is the stream's length. Reading stops at the first text that is not a number.
    for (long long n; lines >> n;) total += n;
    return total;
}
