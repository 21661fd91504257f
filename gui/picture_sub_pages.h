// The picture page's sub-pages: effects, scale, thumbnails, stack and logo
// removal. Each is bound to its preferences; the hooks here do the rest.
#pragma once

#include "gui/option_tab.h"

class CDlgEffects final : public COptionTab {
public:
    CDlgEffects();
    ControlBinding* GetBindings() override;
};

class CDlgScale final : public COptionTab {
public:
    CDlgScale();
    ControlBinding* GetBindings() override;
    void OnUpdate() override;
    // The two auto-adjust boxes act as "width", "height" or neither.
    bool OnCommand(int id) override;
};

class CDlgStack final : public COptionTab {
public:
    CDlgStack();
    ControlBinding* GetBindings() override;
    void OnUpdate() override;
    bool OnCommand(int id) override;
};

class CDlgDelogo final : public COptionTab {
public:
    CDlgDelogo();
    ControlBinding* GetBindings() override;
    bool OnInit() override;
    bool OnCommand(int id) override;
    bool OnSelChanged(int id) override;
    bool OnEditChanged(int id) override;
};

// The sub-page of that index (1 scale, 2 thumbnails, 3 stack, 4 logo, any
// other effects); null only when memory runs out. The caller owns it.
COptionTab* CreateEffectsSubTab(int index);

// Stores the logo page's list box as "videofilter.delogo.list", items joined by '|'.
void SaveDelogoList(CDialogWindow& page);
