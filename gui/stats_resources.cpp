// Dialog 167, the statistics window: three groups of read-only figures, each
// beside its label. The run's counters and the performance figures fill the
// left column, the current task's figures the right one.
#include "gui/resources.h"
#include "gui/stats_figures.h"

namespace {

constexpr int16_t kRowHeight = 12;
// Two units more than the row height, which leaves that gap between rows.
constexpr int16_t kRowPitch = 14;
constexpr int16_t kLabelWidth = 78;
constexpr int16_t kFigureWidth = 62;
constexpr int16_t kLeftColumn = 6;
// The left column ends at 6 + 78 + 62 = 146, so ten units separate it from this one.
constexpr int16_t kRightColumn = 156;
constexpr int16_t kFirstRow = 18;

// Spans label and figure together, the column's full width. The output heading passes an id of its
// own; the other two pass -1.
constexpr ControlTemplate Heading(int id, const char* key, int16_t x, int16_t y) {
    return {.kind = ControlKind::Static, .id = id, .text = key, .x = x, .y = y,
            .width = kLabelWidth + kFigureWidth, .height = kRowHeight};
}
// The extra 2 moves the text down against the figure's box in the same row: in row 3 the figure is
// at 18 + 3 * 14 = 60 and the label at 62.
constexpr ControlTemplate Label(const char* key, int16_t x, int row, int16_t top = kFirstRow) {
    return {.kind = ControlKind::Static, .text = key, .x = x, .y = static_cast<int16_t>(top + row * kRowPitch + 2),
            .width = kLabelWidth, .height = kRowHeight};
}
// Shares its row arithmetic with Label, so both need the same column, row and top to stay side by
// side. The id comes from StatsControl, as the ids in StatsField do.
constexpr ControlTemplate Figure(int id, int16_t x, int row, int16_t top = kFirstRow) {
    // The sum is an int, and braces refuse to narrow it to int16_t without the cast.
    return {.kind = ControlKind::Edit, .id = id, .x = static_cast<int16_t>(x + kLabelWidth),
            .y = static_cast<int16_t>(top + row * kRowPitch), .width = kFigureWidth, .height = kRowHeight,
            .style = CtlReadOnly};
}

// The upper group has six rows: 18 + 6 * 14 + 22 = 124 leaves room for the heading at 110. A
// seventh counter needs the 6 raised.
constexpr int16_t kPerformanceTop = kFirstRow + 6 * kRowPitch + 22;

// The check box takes row 0 of the performance group, so the figures there start at row 1. The
// right column counts its rows from kFirstRow again.
constexpr ControlTemplate kStatsControls[] = {
    Heading(-1, "_task_stats", kLeftColumn, 4),
    Label("_processed_files", kLeftColumn, 0), Figure(StatsProcessed, kLeftColumn, 0),
    Label("_encoded_files", kLeftColumn, 1), Figure(StatsEncoded, kLeftColumn, 1),
    Label("_skipped_files", kLeftColumn, 2), Figure(StatsSkipped, kLeftColumn, 2),
    Label("_error_files", kLeftColumn, 3), Figure(StatsErrors, kLeftColumn, 3),
    Label("_encoded_mb", kLeftColumn, 4), Figure(StatsEncodedMB, kLeftColumn, 4),
    Label("_time_elapsed", kLeftColumn, 5), Figure(StatsRunElapsed, kLeftColumn, 5),

    Heading(-1, "_performance", kLeftColumn, kPerformanceTop - 14),
    {.kind = ControlKind::CheckBox, .id = StatsCombined, .text = "_combined", .x = kLeftColumn,
     .y = kPerformanceTop, .width = kLabelWidth + kFigureWidth, .height = kRowHeight},
    Label("_encoding_speed", kLeftColumn, 1, kPerformanceTop), Figure(StatsSpeed, kLeftColumn, 1, kPerformanceTop),
    Label("_fps", kLeftColumn, 2, kPerformanceTop), Figure(StatsFps, kLeftColumn, 2, kPerformanceTop),
    Label("_throughput", kLeftColumn, 3, kPerformanceTop), Figure(StatsThroughput, kLeftColumn, 3, kPerformanceTop),
    Label("_mem_usage", kLeftColumn, 4, kPerformanceTop), Figure(StatsMemory, kLeftColumn, 4, kPerformanceTop),
    Label("_dec_usage", kLeftColumn, 5, kPerformanceTop), Figure(StatsDecoderCpu, kLeftColumn, 5, kPerformanceTop),
    Label("_enc_usage", kLeftColumn, 6, kPerformanceTop), Figure(StatsEncoderCpu, kLeftColumn, 6, kPerformanceTop),
    Label("_cpu_usage", kLeftColumn, 7, kPerformanceTop), Figure(StatsCpu, kLeftColumn, 7, kPerformanceTop),
    Label("_cpu_freq", kLeftColumn, 8, kPerformanceTop), Figure(StatsClock, kLeftColumn, 8, kPerformanceTop),

    Heading(StatsOutputGroup, "_output_stats", kRightColumn, 4),
    Label("_time_elapsed", kRightColumn, 0), Figure(StatsTaskElapsed, kRightColumn, 0),
    Label("_time_remained", kRightColumn, 1), Figure(StatsRemaining, kRightColumn, 1),
    Label("_position", kRightColumn, 2), Figure(StatsPosition, kRightColumn, 2),
    Label("_frames", kRightColumn, 3), Figure(StatsFrames, kRightColumn, 3),
    Label("_raw_video_data", kRightColumn, 4), Figure(StatsRawVideo, kRightColumn, 4),
    Label("_raw_audio_data", kRightColumn, 5), Figure(StatsRawAudio, kRightColumn, 5),
    Label("_video_bitrate", kRightColumn, 6), Figure(StatsVideoBitrate, kRightColumn, 6),
    Label("_audio_bitrate", kRightColumn, 7), Figure(StatsAudioBitrate, kRightColumn, 7),
    Label("_estsize", kRightColumn, 8), Figure(StatsEstimatedSize, kRightColumn, 8),
};

// The width is 156 + 78 + 62 + 6 = 302, with the left margin repeated on the right. The height is
// 124 + 9 * 14 + 4 = 254: the performance rows 0 to 8 reach lowest, so a tenth one needs the 9
// raised.
constexpr DialogTemplate kStatsDialog[] = {
    {.id = kStatsDialogId,
     .style = StylePopup | StyleCaption | StyleSysMenu,
     .width = kRightColumn + kLabelWidth + kFigureWidth + kLeftColumn,
     .height = kPerformanceTop + 9 * kRowPitch + 4,
     .pointSize = 8,
     .caption = "_statistics",
     .controls = kStatsControls},
};

}  // namespace

void AddStatsResources(CResourceModule& module) { module.AddDialogs(kStatsDialog); }
