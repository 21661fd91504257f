/*
 * Keeps the option pages in one shared table of pointers and makes, titles and ends them.
 * CreateOptionTab only returns a new object; DestroyOptionPages finds a page only if the caller
 * has put it into its slot.
 */
#include "gui/option_pages.h"

#include "gui/dlg_audio.h"
#include "gui/dlg_avisynth.h"
#include "gui/dlg_demuxer.h"
#include "gui/dlg_muxer.h"
#include "gui/dlg_output.h"
#include "gui/dlg_picture.h"
#include "gui/dlg_preview.h"
#include "gui/dlg_remote.h"
#include "gui/dlg_sound.h"
#include "gui/dlg_subtitle.h"
#include "gui/dlg_time.h"
#include "gui/dlg_video_option.h"
#include "gui/gui_strings.h"

#include <new>

std::array<COptionTab*, kOptionPageCount>& OptionPageTable() {
    static std::array<COptionTab*, kOptionPageCount> pages{};
    return pages;
}

COptionTab* CreateOptionTab(int index) {
    // Case numbers are table positions, so a thirteenth page needs case 12 and a kOptionPageCount
    // of 13.
    switch (index) {
        case 0: return new (std::nothrow) CDlgPreview;
        case 1: return new (std::nothrow) CDlgOutput;
        case 2: return new (std::nothrow) CDlgVideoOption;
        case 3: return new (std::nothrow) CDlgAudio;
        case 4: return new (std::nothrow) CDlgMuxer;
        case 5: return new (std::nothrow) CDlgPicture;
        case 6: return new (std::nothrow) CDlgSound;
        case 7: return new (std::nothrow) CDlgDemuxer;
        case 8: return new (std::nothrow) CDlgTime;
        case 9: return new (std::nothrow) CDlgSubtitle;
        case 10: return new (std::nothrow) CDlgAviSynth;
        case 11: return new (std::nothrow) CDlgRemote;
        default: return nullptr;
    }
}

void DestroyOptionPages() {
    for (COptionTab*& page : OptionPageTable()) {
        if (!page) continue;
        // The window ends while its object still exists; clearing the slot afterwards lets a
        // repeated call pass over it.
        page->Destroy();
        delete page;
        page = nullptr;
    }
}

const char* ShownPageTitle(CDialogWindow& page) {
    const char* text = GuiText(page.GetTitle());
    return *text ? text : page.GetTitle();
}
