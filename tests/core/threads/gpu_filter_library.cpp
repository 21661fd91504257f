// A GPU filter library for the tests, with the library's entry points: its
// filter takes only denoising (flag word 0x1000) and inverts every byte of
// each frame, so a test can tell a filtered frame from a source frame. It
// holds back up to four frames, as a filter on a graphics processor does.
#include "core/threads/gpu_filter.h"

#include <cstring>
#include <deque>
#include <vector>

namespace {

class InvertingFilter final : public GpuFilter {
public:
    bool Init(uint32_t flags, int32_t) override { return flags == GpuDenoise2; }
    bool Open(int32_t, int32_t, int32_t width, int32_t height, int32_t targetWidth, int32_t targetHeight,
              float) override {
        if (width != targetWidth || height != targetHeight) return false;
        frameBytes_ = static_cast<size_t>(width) * height * 3 / 2;
        input_.resize(frameBytes_);
        return true;
    }
    void Unused() override {}
    uint8_t* GetInputBuffer(int32_t, int32_t) override { return input_.data(); }
    int32_t IsAlive(int32_t, int32_t) override { return !(ended_ && queue_.empty()); }
    bool Submit(int32_t, int32_t, bool last) override {
        if (last) {
            ended_ = true;
            return true;
        }
        std::vector<uint8_t> frame(input_);
        for (uint8_t& b : frame) b = static_cast<uint8_t>(~b);
        queue_.push_back(std::move(frame));
        return true;
    }
    bool OutputReady(int32_t, int32_t) override { return queue_.size() > 4 || (ended_ && !queue_.empty()); }
    void GetOutput(int32_t, int32_t, uint8_t* destination) override {
        std::memcpy(destination, queue_.front().data(), frameBytes_);
        queue_.pop_front();
    }
    void Stop(int32_t) override {}
    void Close() override {}

private:
    size_t frameBytes_ = 0;
    std::vector<uint8_t> input_;
    std::deque<std::vector<uint8_t>> queue_;
    bool ended_ = false;
};

}  // namespace

extern "C" GpuFilter* vfNew() { return new InvertingFilter; }
extern "C" void vfDelete(GpuFilter* filter) { delete static_cast<InvertingFilter*>(filter); }
