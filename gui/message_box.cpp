#include "gui/message_box.h"

#include <wx/msgdlg.h>

int ShowMessageBox(WindowHandle owner, const char* text, const char* caption, long style) {
    wxGenericMessageDialog box(owner, wxString::FromUTF8(text ? text : ""), wxString::FromUTF8(caption ? caption : ""),
                               style);
    return box.ShowModal();
}
