// The main window's twelve option pages, made on first need and indexed as
// CreateOptionTab makes them. A slot whose page could not be made stays
// empty and the window shows no tab for it.
#pragma once

#include <array>

class CDialogWindow;
class COptionTab;

constexpr int kOptionPageCount = 12;

// The page objects; an empty slot has no page (yet). GUI thread only.
std::array<COptionTab*, kOptionPageCount>& OptionPageTable();
// A new page object for the index, or null (out of range, or out of memory).
COptionTab* CreateOptionTab(int index);
// Ends every page's window and deletes the objects (the main window goes).
void DestroyOptionPages();
// What a page's tab or frame caption shows: the translation of its title, or
// the title as it stands when it has none (the AviSynth page's).
const char* ShownPageTitle(CDialogWindow& page);
