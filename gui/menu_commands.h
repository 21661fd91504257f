// The main window's menu, popup and accelerator resources, and the pieces of
// its menu commands that are worth naming on their own.
#pragma once

#include "gui/resources.h"

#include <span>
#include <string>

// Registers menu 110, the popups of the main window and the tray, and
// accelerator table 112.
void AddMenuResources(CResourceModule& module);
// The keys of table 112, for the windows and tests that read them.
std::span<const AcceleratorEntry> MainAcceleratorKeys();

// The name a file dialog's answer is saved under: ".xml" is added when the
// file name itself (not a folder above it) has no dot.
std::string WithXmlExtension(const std::string& path);
