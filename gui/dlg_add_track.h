// The "Add Track" dialog (150): lists the titles and chapters of a DVD, the
// tracks of a Video CD or the audio tracks of a CD (a drive or a BIN/CUE
// image) and queues one task per selected title, chapter or track.
#pragma once

#include "gui/cwindow.h"

#include <string>
#include <vector>

class CAddTrackDialog : public CWindow {
public:
    enum TrackType { TrackDvd = 0, TrackVcd = 1, TrackAudioCd = 2 };

    bool OnInitDialog() override;
    bool OnClicked(int id, int code, WindowHandle control) override;
    bool OnSelChange(int id, int code, WindowHandle control) override;

    void RefreshTracks();
    void FillChapters();
    // The disc root: the folder or image typed in, else the selected drive
    // (with the DVD's or Video CD's folder under it); no trailing '/'.
    std::string GetDiscRoot();
    void AddSelectedTracks();

    int trackType = TrackDvd;
    int trackCount = 0;

private:
    std::vector<int> audioTracks_;      // the audio CD's track numbers, in list order
    std::vector<std::string> vcdFiles_;  // the Video CD's .DAT files, sorted
};

CAddTrackDialog& TheAddTrackDialog();
// Opens the dialog (once) beside the owner.
void OpenAddTrackDialog(WindowHandle owner);
// Registers the dialog's template and its entry in the command services; before the main window.
void InstallAddTrackDialog();
