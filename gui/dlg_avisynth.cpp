/*
 * Ties the AviSynth page's controls to their preferences and lets the template button choose a
 * script file, which goes into the same preference as the template box.
 */
#include "gui/dlg_avisynth.h"

#include "core/prefs/pref_access.h"
#include "gui/file_list.h"

#include <filesystem>

namespace {

ControlBinding g_bindings[] = {
    {.id = AviSynthTemplateEdit, .key = "videosrc.avisynth.template"},
    {.id = AviSynthSourceList, .key = "videosrc.avisynth.source"},
    {.id = AviSynthFourccEdit, .key = "videosrc.avisynth.fourcc"},
    {.id = AviSynthKeepScriptCheck, .key = "videosrc.avisynth.keepScript"},
    {},
};

}  // namespace

CDlgAviSynth::CDlgAviSynth() {
    templateId = DialogAviSynth;
    title = "AviSynth";  // the same in every language
}

ControlBinding* CDlgAviSynth::GetBindings() { return g_bindings; }

bool CDlgAviSynth::OnCommand(int id) {
    if (id != AviSynthTemplateButton) return false;
    FileChoice choice;
    choice.title = "Choose an AviSynth script template";
    choice.filter = "AviSynth Script Template|*.avs;*.avt";
    choice.initial = GetPrefString("videosrc.avisynth.template");
    std::error_code error;
    // Must be read before the chooser opens. This overload reports failure through error instead
    // of throwing, and the restore is skipped when no folder was obtained.
    const std::filesystem::path folder = std::filesystem::current_path(error);
    std::string chosen;
    // Cancelling or an empty name keeps the old template; the controls are refreshed either way.
    if (ChooseFile(hwnd, choice, chosen) && !chosen.empty())
        SetPrefFromText("videosrc.avisynth.template", chosen.c_str());
    // The chooser may move the process's current folder; relative paths elsewhere rely on it.
    if (!error) std::filesystem::current_path(folder, error);
    UpdateControls();
    return true;
}
