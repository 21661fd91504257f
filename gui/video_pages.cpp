// The pages of the other video encoders: Xvid, VPX, FFmpeg, Video for
// Windows, the image sequencer and MEncoder.
#include "core/prefs/pref_access.h"
#include "gui/control_access.h"
#include "gui/dlg_screenshot.h"
#include "gui/ffmpeg_preset_list.h"
#include "gui/file_list.h"
#include "gui/video_encoder_pages.h"
#include "gui/video_resource_ids.h"
#include "gui/vfw_compressors.h"

#include <string>
#include <vector>

namespace {

// The control numbers are shared with other pages but mean other things here: the motion search
// list holds vhq, and 1263, a track bar on the x264 page, holds meQuality.
ControlBinding g_xvidBindings[] = {
    {.id = PageProfileList, .key = "videoenc.xvid.profile"},
    {.id = PageBFramesCombo, .key = "videoenc.xvid.bframes"},
    {.id = PageXvidGmcCheck, .key = "videoenc.xvid.gmc"},
    {.id = PageXvidQpelCheck, .key = "videoenc.xvid.qpel"},
    {.id = PageXvidCartoonCheck, .key = "videoenc.xvid.cartoon"},
    {.id = 1260, .key = "videoenc.xvid.hqac"},
    {.id = PageMotionSearchList, .key = "videoenc.xvid.vhq"},
    {.id = 1263, .key = "videoenc.xvid.meQuality"},
    {},
};

// Without separators the index counts the switches directly: 60000 is bvhq and 60006 is asm. From
// 60007 on, OnMenuCommand opens the settings page.
constexpr const char* kXvidMenuKeys[] = {
    "videoenc.xvid.bvhq",  "videoenc.xvid.trellis", "videoenc.xvid.chroma_me", "videoenc.xvid.chroma_opt",
    "videoenc.xvid.turbo", "videoenc.xvid.dx50",    "videoenc.xvid.asm",       nullptr,
};

ControlBinding g_vpxBindings[] = {
    {.id = PageQualityList, .key = "videoenc.vpxenc.quality"},
    {.id = PageProfileList, .key = "videoenc.vpxenc.profile"},
    {.id = PageVpxKeyintCombo, .key = "videoenc.vpxenc.keyint"},
    {},
};

// The track bar and edit 1091 share the range key. On the x264 page 1091 is the tune list and
// PageOptionsEdit shows the range, so rows cannot be copied between the two tables unchanged.
ControlBinding g_ffmpegBindings[] = {
    {.id = PagePresetControl, .key = "videoenc.ffmpeg.preset"},
    {.id = PageOptionsEdit, .key = "videoenc.ffmpeg.options"},
    {.id = PageFfmpegGopCombo, .key = "videoenc.ffmpeg.keyint"},
    {.id = 1073, .key = "videoenc.ffmpeg.bframes"},
    {.id = PageMotionSearchList, .key = "videoenc.ffmpeg.me"},
    {.id = PageMotionRangeTrack, .key = "videoenc.ffmpeg.me_range"},
    {.id = 1091, .key = "videoenc.ffmpeg.me_range"},
    {.id = PageSubqCombo, .key = "videoenc.ffmpeg.subq"},
    {},
};

// The compressor list has no row: its choice is kept as a handler or a codec name, which OnUpdate
// and OnSelChanged match with the entries' text.
ControlBinding g_vfwBindings[] = {
    {.id = PageVfwExtensionCombo, .key = "videoenc.vfw.fileext"},
    {.id = PageCheck1066, .key = "videoenc.vfw.dialog"},
    {},
};

// The three radio buttons share the mode key, and each row's value is the mode its button stands
// for: 1113 means mode 1.
ControlBinding g_imageSeqBindings[] = {
    {.id = 1112, .key = "videoenc.imageseq.mode", .value = 0},
    {.id = 1113, .key = "videoenc.imageseq.mode", .value = 1},
    {.id = 1114, .key = "videoenc.imageseq.mode", .value = 2},
    {.id = 1096, .key = "videoenc.imageseq.frameInterval"},
    {.id = 1094, .key = "videoenc.imageseq.timeInterval", .value = 3},
    {.id = 1089, .key = "videoenc.imageseq.res"},
    {.id = 1299, .key = "videoenc.imageseq.totalImages"},
    {.id = 1062, .key = "videoenc.imageseq.format"},
    {},
};

ControlBinding g_mencoderBindings[] = {
    {.id = PageOptionsEdit, .key = "videoenc.mencoder.options"},
    {},
};

}  // namespace

// --- Xvid ---

CDlgXvid::CDlgXvid() : CVideoEncoderPage(DialogXvid, "XviD", "videoenc.xvid", kXvidMenuKeys) {}

ControlBinding* CDlgXvid::GetBindings() { return g_xvidBindings; }

void CDlgXvid::OnUpdate() {
    // The Simple profiles have neither B-frames nor GMC nor quarter pixels.
    const int profile = GetPrefInt("videoenc.xvid.profile");
    // Profile 0 and those from 5 up keep the three controls open.
    const bool simple = profile >= 1 && profile <= 4;
    for (int id : {static_cast<int>(PageBFramesCombo), static_cast<int>(PageXvidGmcCheck),
                   static_cast<int>(PageXvidQpelCheck)})
        EnableItem(id, !simple);
}

// --- VPX ---

CDlgVPXEncoder::CDlgVPXEncoder() : CVideoEncoderPage(DialogVpx, "VPX Encoder", "videoenc.vpxenc", nullptr) {}

ControlBinding* CDlgVPXEncoder::GetBindings() { return g_vpxBindings; }

bool CDlgVPXEncoder::OnInit() {
    FillCombo(PageVpxKeyintCombo, "0|1|2|3|5|10|15|25|50|100|150|200|250|300", 0);
    return true;
}

// --- FFmpeg ---

CDlgFFmpeg::CDlgFFmpeg() : CVideoEncoderPage(DialogFFmpegVideo, "FFmpeg", "videoenc.ffmpeg", nullptr) {}

ControlBinding* CDlgFFmpeg::GetBindings() { return g_ffmpegBindings; }

bool CDlgFFmpeg::OnInit() {
    FillCombo(PageFfmpegGopCombo, "1|2|3|5|10|15|25|50|100|150|200|250|300", 0);
    return true;
}

// The result is ignored: unlike on the JM page, the options stay open beside a preset.
void CDlgFFmpeg::OnUpdate() { ShowPresetFileChosen("videoenc.ffmpeg.preset"); }

// The preset folder serves twice, as the place where the chooser starts and as an argument for
// AddPresetFile. Cancelling leaves before the preference is read.
void CDlgFFmpeg::AddPresetFileFromDialog() {
    const std::string folder = FfmpegPresetFolder();
    FileChoice choice;
    choice.title = "Choose FFmpeg preset file";
    choice.filter = "FFmpeg Preset Files (*.ffpreset)|*.ffpreset";
    choice.initial = folder + "/";
    std::string chosen;
    if (!ChooseFile(hwnd, choice, chosen)) return;
    // Works on a copy of the stored text, so a refusal by AddPresetFile leaves the preference as
    // it was. The controls are updated after the store, when the new value is there to be read.
    std::string list = GetPrefString("videoenc.ffmpeg.preset");
    if (!AddPresetFile(list, chosen, folder)) return;
    SetPrefString("videoenc.ffmpeg.preset", list.c_str());
    UpdateControls();
}

bool CDlgFFmpeg::OnCommand(int id) {
    switch (id) {
        case PageCheck1066: {
            const bool on = IsChecked(id);
            // Ticking stores the text now in the field and opens no chooser, unlike on the JM
            // page. The string from GetItemText lives to the end of the statement, so its pointer
            // holds during the call.
            SetPrefString("videoenc.ffmpeg.preset", on ? GetItemText(PagePresetControl).c_str() : "");
            EnableItem(PagePresetControl, on);
            return true;
        }
        case PageFfmpegAddButton: AddPresetFileFromDialog(); return true;
        default: return CVideoEncoderPage::OnCommand(id);
    }
}

// --- Video for Windows ---

CDlgVfw::CDlgVfw() : CVideoEncoderPage(DialogVfw, "VFW", "videoenc.vfw", nullptr) {}

ControlBinding* CDlgVfw::GetBindings() { return g_vfwBindings; }

bool CDlgVfw::OnInit() {
    // The handler is carried in the entry's text alone, and OnSelChanged later reads it from
    // there.
    if (WindowHandle codecs = GetItem(PageVfwCodecList))
        for (const VfwCompressor& compressor : ListVfwCompressors())
            AddItemString(codecs, VfwEntryText(compressor).c_str());
    FillCombo(PageVfwExtensionCombo, "m4v|264|vp6|vp7", 0);
    return true;
}

void CDlgVfw::OnUpdate() {
    WindowHandle codecs = GetItem(PageVfwCodecList);
    if (!codecs) return;
    std::vector<std::string> entries;
    // Reads the entries back from the control rather than asking the lister again: the list is
    // marked as sorted in its template, so its order may differ, and the index found must be the
    // control's.
    for (int n = 0; n < GetItemCount(codecs); ++n) entries.push_back(GetItemString(codecs, n));
    // The handler is kept in a signed preference; the casts here and in OnSelChanged carry its 32
    // bits unchanged, so 0xFFFFFFFF is stored as -1 and found again.
    const int found = FindVfwEntry(entries, static_cast<uint32_t>(GetPrefInt("videoenc.vfw.handler")),
                                   GetPrefString("videoenc.vfw.codec"));
    if (found < 0) return;
    ++updating;
    SetSelection(codecs, found);
    --updating;
}

bool CDlgVfw::OnSelChanged(int id) {
    if (id != PageVfwCodecList) return false;
    uint32_t handler = 0;
    if (VfwEntryHandler(GetComboText(id, -1), handler)) {
        SetPrefInt("videoenc.vfw.handler", static_cast<int>(handler));
        // The old name is cleared because FindVfwEntry tries both on each entry: a name left
        // behind could select an earlier entry than the one just chosen.
        SetPrefString("videoenc.vfw.codec", "");
    }
    return true;
}

// --- image sequencer ---

CDlgImageSeq::CDlgImageSeq() {
    // This page derives from COptionTab directly, so it sets its template and title itself and
    // takes no part in the advanced button's handling.
    templateId = DialogImageSeq;
    title = "Image Sequencer";
}

ControlBinding* CDlgImageSeq::GetBindings() { return g_imageSeqBindings; }

bool CDlgImageSeq::OnInit() {
    InitImageSequenceControls(*this);
    return true;
}

void CDlgImageSeq::OnUpdate() { UpdateImageSequenceControls(*this); }

bool CDlgImageSeq::OnCommand(int id) { return ImageSequenceCommand(*this, id); }

// --- MEncoder ---

CDlgMEncoder::CDlgMEncoder() : CVideoEncoderPage(DialogMEncoder, "MEncoder", "videoenc.mencoder", nullptr) {}

ControlBinding* CDlgMEncoder::GetBindings() { return g_mencoderBindings; }
