// Drag and drop onto the main window: files, folders, playlists, preset
// files (".xml" to the main window's LoadXmlFile), and text naming a path, a
// URL or a feed, from other programs over XDND. One CDropTarget is set on
// the main window and one on the task list, so a drop anywhere over the
// window is taken. GUI thread.
#pragma once

#include "gui/window_messages.h"

#include <wx/dnd.h>

#include <cstdint>
#include <string>
#include <vector>

enum DropEffect : uint32_t {
    DropEffectNone = 0,
    DropEffectCopy = 1,
    DropEffectMove = 2,
};

enum DropKeyState : uint32_t {
    DropKeyShift = 4,
    DropKeyControl = 8,
};

// Ctrl held: copy when allowed; else Shift: move when allowed; when that
// gives nothing, or no key is held: move, else copy, else none.
uint32_t ChooseDropEffect(uint32_t keyState, uint32_t allowed);
// The effects a drag allows, as far as the toolkit tells: it gives only the
// action it suggests, which the source offers; copying what is dropped is
// always possible for a file list or a text, so copy is taken as allowed too.
uint32_t AllowedDropEffects(wxDragResult suggested);

// The routing of what was dropped.
void OnDropFiles(const std::vector<std::string>& names);
void OnDropText(const std::string& text);

class CDropTarget : public wxDropTarget {
public:
    CDropTarget();

    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult suggested) override;
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) override;
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult suggested) override;

    // Hands the data the composite object received to OnDropFiles or OnDropText.
    void HandOver();

private:
    wxDragResult Effect(wxDragResult suggested) const;

    wxDataObjectComposite* composite_;
    wxFileDataObject* files_;
    wxTextDataObject* text_;
};

// Sets a drop target on the window (the toolkit owns it).
void AcceptDrops(WindowHandle window);
