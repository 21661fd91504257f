/*
 * Runs one background worker that probes for the GPU, waits for the main window, then scans the
 * plug-ins, shows the processor status and checks for updates. StartStartupThread clears the flags
 * and launches RunStartup, whose own waits go through Pause, which StopStartupThread cuts short.
 * Detection fills g_gpu, from which the status text takes the GPU's name.
 */
#include "gui/startup_thread.h"

#include "core/tools/child_process.h"
#include "core/tools/dll_module.h"
#include "core/engine/engine.h"
#include "core/host/engine_host.h"
#include "core/prefs/pref_access.h"
#include "gui/dlg_main_base.h"
#include "gui/gui_calls.h"
#include "gui/news_check.h"
#include "gui/startup_state.h"
#include "platform/command_line.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

namespace {

constexpr const char* kCudaLibrary = "libcuda.so.1";
constexpr const char* kCudaEncoderLibrary = "libnvcuvenc.so.1";
constexpr int kDetectTimeoutMs = 10000;
constexpr int kWindowPollMs = 100;
constexpr int kPlacementPollMs = 1000;

// stop is guarded by the mutex for the condition variable, stopping is the copy that can be polled
// without it, and done is set last so that the stopper can keep pumping before it joins.
struct StartupWorker {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable stopped;
    bool stop = false;
    std::atomic<bool> stopping{false};  // the same, for the news check
    std::atomic<bool> done{false};
};

StartupWorker& Worker() {
    static StartupWorker worker;
    return worker;
}

GpuReport g_gpu;

// Waits; false when the thread is to stop.
bool Pause(int ms) {
    StartupWorker& w = Worker();
    std::unique_lock<std::mutex> lock(w.mutex);
    // The predicate makes a stop set before the wait count too, so no wake-up is lost; a plain
    // timeout gives true.
    return !w.stopped.wait_for(lock, std::chrono::milliseconds(ms), [&] { return w.stop; });
}

void ShowProcessorStatus(const std::string& status) {
    WithMainWindow([&](CDlgMainBase& main) { main.SetStatusText(1, status.c_str()); });
}

// The main window's show state; ShowHidden when there is none.
int MainWindowShowState() {
    int state = ShowHidden;
    WithMainWindow([&](CDlgMainBase& main) { state = main.GetShowState(); });
    return state;
}

void RunStartup() {
    bool gpu = DetectCudaGpu();
    EngineHost& host = AppHost();
    while (!host.mainWindow)
        if (!Pause(kWindowPollMs)) return;
    ScanPlugins(&host);
    const std::string status = ProcessorStatusText(host.cpu.name, gpu ? g_gpu.name : "");
    ShowProcessorStatus(status);
    // The feed is fetched at most once an hour: its stamp names the hour of the last fetch.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    if (UpdateCheckDue(local)) CheckForUpdates(kCheckRefreshNews, &Worker().stopping);
    // A window that starts minimised gets its status bar laid out anew when restored.
    for (;;) {
        int state = MainWindowShowState();
        if (state == ShowNormal) break;
        // ShowHidden also stands for a missing window, so only host.mainWindow tells a hidden
        // window, which is waited for, from a missing one, which ends the thread.
        if (state == ShowHidden && !host.mainWindow) return;
        if (!Pause(kPlacementPollMs)) return;
    }
    ShowProcessorStatus(status);
    OfferUpdate(Pause);
}

// The encoder library beside the encoder program, as its folder holds it.
std::string EncoderLibraryBeside(const char* program) {
    std::string path = program ? program : "";
    size_t slash = path.find_last_of("/\\");
    // "/opt/enc/tool" gives "/opt/enc/libnvcuvenc.so.1"; a bare program name has no folder and
    // gives an empty path, which DetectCudaGpu takes as failure.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1) + kCudaEncoderLibrary;
}

}  // namespace

std::string ProcessorStatusText(const std::string& cpuName, const std::string& gpuName) {
    size_t at = cpuName.find('@');
    std::string text = at != std::string::npos && at > 0 ? cpuName.substr(0, at) : cpuName;
    if (!gpuName.empty()) text += " / " + gpuName;
    return text;
}

std::string GpuNameOf(const std::string& output) {
    size_t open = output.find('<');
    if (open == std::string::npos) return "";
    size_t close = output.find('>', open + 1);
    // For "x <G1> y" open is 2 and close is 5, so two characters from index 3 are taken.
    return output.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

bool DetectCudaGpu() {
    // Cleared first, so a failure at a later step leaves an empty report and not the one from an
    // earlier call.
    g_gpu = GpuReport{};
    {
        CDllModule cuda;
        if (!cuda.Load(kCudaLibrary)) return false;
    }
    const char* program = GetPrefString("videoenc.cuda264.path");
    CDllModule encoderLibrary;
    if (!encoderLibrary.Load(kCudaEncoderLibrary)) {
        std::string beside = EncoderLibraryBeside(program);
        if (beside.empty() || !encoderLibrary.Load(beside.c_str())) return false;
    }
    CChildProcess detect(PipeStdout | StderrToStdout | GrowableOutput);
    std::string command = QuoteArgument(program) + " -detectgpu";
    if (!detect.Run(command.c_str())) return false;
    detect.ReadAll(kDetectTimeoutMs);
    std::string output = detect.GetOutput();
    if (output.find('<') == std::string::npos) return false;
    g_gpu = {true, GpuNameOf(output), output};
    return true;
}

const GpuReport& DetectedGpu() { return g_gpu; }

void StartStartupThread() {
    StartupWorker& w = Worker();
    // A thread that has finished stays joinable until StopStartupThread joins it, so a second
    // start before that does nothing.
    if (w.thread.joinable()) return;
    w.stop = false;
    w.stopping = false;
    w.done = false;
    w.thread = std::thread([&w] {
        RunStartup();
        w.done = true;
    });
}

void StopStartupThread() {
    StartupWorker& w = Worker();
    if (!w.thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        // Set under the mutex so that it can't fall between Pause's test of the flag and its
        // sleep, where the notification would be missed.
        w.stop = true;
    }
    w.stopping = true;
    w.stopped.notify_all();
    // The thread may be sending to the GUI thread, so the GUI thread waits pumping.
    WaitPumping([&w] { return w.done.load(); }, -1);
    w.thread.join();
}
