// Joins the web interface to the shell: text commands, calls on the GUI
// thread and the desktop's browser.
#pragma once

void InstallWebInterfaceHooks();
