// The start-up background thread: it looks for a CUDA graphics processor,
// waits for the main window, scans the plug-ins, puts the processor's name
// into the status bar, runs the news check once an hour and offers a newer
// build. Its waits end at once when it is told to stop.
#pragma once

#include <string>

void StartStartupThread();
// Tells the thread to stop and waits until it has ended (on the GUI thread the
// call queue keeps moving meanwhile).
void StopStartupThread();

// The status text: the processor's name, cut before its first '@' unless that
// is its first character, then " / " and the GPU's name when there is one.
std::string ProcessorStatusText(const std::string& cpuName, const std::string& gpuName);
// The GPU's name in the CUDA encoder's "-detectgpu" output: the text after its
// first '<' up to the next '>' (or the end); empty when there is no '<'.
std::string GpuNameOf(const std::string& output);
// Whether a CUDA graphics processor and the CUDA encoder are there; the GPU's
// name and the encoder's report go to DetectedGpu().
bool DetectCudaGpu();

struct GpuReport {
    bool present = false;
    std::string name;
    std::string text;
};
const GpuReport& DetectedGpu();
