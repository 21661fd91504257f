// CDlgTime: option page 8 (dialog 228), the part of the source the selected
// tasks transcode (start and end, written straight into the tasks), the
// delay of their first audio stream, and the queue's split settings.
#pragma once

#include "gui/option_tab.h"

#include <cstdint>
#include <string>

enum TimePageId : int {
    DialogTime = 228,
    TimeSplitModeList = 1195,
    TimeSplitValueEdit = 1193,
    TimeSplitUnitLabel = 1194,
    TimeSelectButton = 1226,
    TimeStartHoursEdit = 1090,
    TimeStartMinutesEdit = 1070,
    TimeStartSecondsEdit = 1091,
    TimeStartMillisecondsEdit = 1092,
    TimeEndHoursEdit = 1093,
    TimeEndMinutesEdit = 1094,
    TimeEndSecondsEdit = 1095,
    TimeEndMillisecondsEdit = 1096,
    TimeDelayEdit = 1097,
    TimeDelayTrackBar = 1084,
};

// The delay track bar: 10 ms a step, position 3000 is no delay.
inline constexpr int kDelayTrackMaximum = 6000;
int DelayTrackPosition(int32_t delayMs);
int32_t DelayOfTrackPosition(int position);

// Hours, minutes, seconds and milliseconds fields (decimal, empty = 0) as
// milliseconds, kept within 0 and the largest int32.
int32_t TimeOfFields(const std::string& hours, const std::string& minutes, const std::string& seconds,
                     const std::string& milliseconds);

class CDlgTime final : public COptionTab {
public:
    CDlgTime();

    bool OnInit() override;
    void OnUpdate() override;
    ControlBinding* GetBindings() override;
    bool OnEditChanged(int id) override;
    bool OnScrolled(int id, int code) override;
    bool OnCommand(int id) override;

private:
    using TimeFields = int[4];  // hours, minutes, seconds, milliseconds
    void ShowTime(const TimeFields& fields, int32_t ms);
    // Writes a field unless the user is typing a text of the same value there.
    void ShowField(int id, int value, size_t digits);
    int32_t ReadTime(const TimeFields& fields);
    void StoreDelay(int32_t delayMs);
};
