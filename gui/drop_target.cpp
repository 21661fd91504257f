/*
 * Takes drags over a window and routes what is dropped to the preset loader, the path adder or the
 * file list. While the drag moves, OnEnter and OnDragOver answer with an effect worked out from
 * the held keys and the toolkit's suggestion. On the drop, OnData fetches the data, and HandOver
 * passes it by format to OnDropFiles or OnDropText.
 */
#include "gui/drop_target.h"

#include "core/files/path_text.h"
#include "gui/dlg_main_base.h"
#include "gui/file_list.h"
#include "gui/gui_helpers.h"
#include "gui/refresh_request.h"
#include "kzcommon/file_utils.h"

#include <wx/utils.h>
#include <wx/window.h>

namespace {

bool IsXmlName(const std::string& name) { return HasExtension(name, "xml"); }

// The wxWidgets drag callbacks carry no key state, so the keyboard is asked directly.
uint32_t HeldKeys() {
    uint32_t keys = 0;
    if (wxGetKeyState(WXK_CONTROL)) keys |= DropKeyControl;
    if (wxGetKeyState(WXK_SHIFT)) keys |= DropKeyShift;
    return keys;
}

wxDragResult ToDragResult(uint32_t effect) {
    return effect == DropEffectMove ? wxDragMove : effect == DropEffectCopy ? wxDragCopy : wxDragNone;
}

void QueueDropped(const std::string& path) {
    TheFileList().AddFile(path.c_str(), nullptr, 0, 0);
    TheFileList().ShowQueuedCount();
}

}  // namespace

// Ctrl is tested first, so Ctrl with Shift asks for a copy. Shift with only copy allowed gives 1 &
// 2 = 0 and falls through to copy.
uint32_t ChooseDropEffect(uint32_t keyState, uint32_t allowed) {
    uint32_t effect = DropEffectNone;
    if (keyState & DropKeyControl) effect = allowed & DropEffectCopy;
    else if (keyState & DropKeyShift) effect = allowed & DropEffectMove;
    if (effect) return effect;
    if (allowed & DropEffectMove) return DropEffectMove;
    return allowed & DropEffectCopy;
}

// A suggested link, like a suggested copy, allows copy alone.
uint32_t AllowedDropEffects(wxDragResult suggested) {
    if (suggested == wxDragNone || suggested == wxDragError || suggested == wxDragCancel) return DropEffectNone;
    uint32_t allowed = DropEffectCopy;
    if (suggested == wxDragMove) allowed |= DropEffectMove;
    return allowed;
}

void OnDropFiles(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (!IsXmlName(name)) QueueDropped(name);
        else if (CDlgMainBase* main = MainWindow()) main->LoadXmlFile(name.c_str());
    }
    // Requested once after the loop, not per name.
    RequestGuiRefresh(1, 0);
}

void OnDropText(const std::string& dropped) {
    // One path or address: the first line, without the blanks around it.
    std::string text = dropped.substr(0, dropped.find_first_of("\r\n"));
    size_t first = text.find_first_not_of(" \t");
    size_t last = text.find_last_not_of(" \t");
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    // Text that starts with a line break has an empty first line and is ignored.
    if (text.empty()) return;
    if (IsXmlName(text)) {
        if (CDlgMainBase* main = MainWindow()) main->LoadXmlFile(text.c_str());
    } else if (IsNetworkPath(text.c_str())) {
        AddPath(text.c_str(), nullptr);
    } else {
        QueueDropped(text);
    }
}

// Files are the preferred format when a source offers both. The composite owns the two objects and
// the drop target owns the composite, so none is deleted here.
CDropTarget::CDropTarget()
    : composite_(new wxDataObjectComposite), files_(new wxFileDataObject), text_(new wxTextDataObject) {
    composite_->Add(files_, true);
    composite_->Add(text_);
    SetDataObject(composite_);
}

wxDragResult CDropTarget::Effect(wxDragResult suggested) const {
    return ToDragResult(ChooseDropEffect(HeldKeys(), AllowedDropEffects(suggested)));
}

wxDragResult CDropTarget::OnEnter(wxCoord, wxCoord, wxDragResult suggested) {
    if (CDlgMainBase* main = MainWindow(); main && main->hwnd) main->hwnd->SetFocus();
    return Effect(suggested);
}

wxDragResult CDropTarget::OnDragOver(wxCoord, wxCoord, wxDragResult suggested) { return Effect(suggested); }

wxDragResult CDropTarget::OnData(wxCoord, wxCoord, wxDragResult suggested) {
    // The data object is filled by GetData; reading it earlier would give nothing from this drop.
    if (!GetData()) return wxDragNone;
    HandOver();
    return Effect(suggested);
}

void CDropTarget::HandOver() {
    // Tells which of the two objects was filled; the other holds nothing from this drop.
    const wxDataFormat received = composite_->GetReceivedFormat();
    if (received == files_->GetFormat()) {
        std::vector<std::string> names;
        for (const wxString& name : files_->GetFilenames()) names.emplace_back(name.utf8_str());
        OnDropFiles(names);
    } else if (received == text_->GetFormat()) {
        OnDropText(std::string(text_->GetText().utf8_str()));
    }
}

void AcceptDrops(WindowHandle window) {
    // A new target per window, because the window deletes its own.
    if (window) window->SetDropTarget(new CDropTarget);
}
