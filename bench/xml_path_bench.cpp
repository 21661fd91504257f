// The codec definitions are walked by key path for every encoder a job makes.
#include "kzcommon/cxml.h"

#include <benchmark/benchmark.h>

#include <string>

static void BM_GoToKeyPredicate(benchmark::State& state) {
    std::string text = "<kzcodecs><codecs><audio>";
    for (int i = 0; i < 40; ++i) text += "<encoder name=\"enc" + std::to_string(i) + "\"><bitrate>128</bitrate></encoder>";
    text += "</audio></codecs></kzcodecs>";
    CXML xml;
    xml.Read(text.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(xml.goToKey("/codecs/audio/encoder[@name=\"enc39\"]/bitrate"));
}
BENCHMARK(BM_GoToKeyPredicate);
