#include "gui/option_pages.h"

#include "gui/dlg_picture.h"
#include "gui/dlg_preview.h"
#include "gui/dlg_video_option.h"

#include <new>

std::array<COptionTab*, kOptionPageCount>& OptionPageTable() {
    static std::array<COptionTab*, kOptionPageCount> pages{};
    return pages;
}

COptionTab* CreateOptionTab(int index) {
    switch (index) {
        case 0: return new (std::nothrow) CDlgPreview;
        case 2: return new (std::nothrow) CDlgVideoOption;
        case 5: return new (std::nothrow) CDlgPicture;
        default: return nullptr;
    }
}

void DestroyOptionPages() {
    for (COptionTab*& page : OptionPageTable()) {
        if (!page) continue;
        page->Destroy();
        delete page;
        page = nullptr;
    }
}
