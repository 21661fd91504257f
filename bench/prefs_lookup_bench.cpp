// Typed reads happen per frame on the transcoding threads: a lookup must be
// cheap and must not allocate.
#include "core/prefs/prefs.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// 2,000 leaves: 20 areas x 10 groups x 10 keys, each group one level deeper.
std::string BigDefinitions() {
    std::string xml = "<defs>";
    for (int a = 0; a < 20; ++a) {
        xml += "<node type=\"node\" key=\"area" + std::to_string(a) + "\">";
        for (int g = 0; g < 10; ++g) {
            xml += "<node type=\"node\" key=\"group" + std::to_string(g) + "\"><node type=\"node\" key=\"sub\">";
            for (int k = 0; k < 10; ++k)
                xml += "<node type=\"int\" key=\"key" + std::to_string(k) + "\"><value>" + std::to_string(k) + "</value></node>";
            xml += "</node></node>";
        }
        xml += "</node>";
    }
    return xml + "</defs>";
}

void BM_PrefsGetInt(benchmark::State& state, const char* key) {
    Prefs prefs;
    std::string xml = BigDefinitions();
    prefs.LoadDefinitionsFromMemory(xml.c_str(), xml.size(), "R");
    for (auto _ : state) benchmark::DoNotOptimize(prefs.GetInt(key));
}
BENCHMARK_CAPTURE(BM_PrefsGetInt, dotted, "area19.group9.sub.key9");
BENCHMARK_CAPTURE(BM_PrefsGetInt, slashed, "area19/group9/sub/key9");

}  // namespace
