/*
 * Runs a compact main window whose size, pictures, menus and presets come from an XML definition.
 * OnInit starts LoadXmlFile, which gets the text from a file or the web, reads its properties,
 * fills gaps with built-in pictures and sizes, and lays out the window. Afterwards the choice box
 * decides what the value box holds: the definition's name, the values of one bound preference, or
 * the presets of a catalog. The object owns its SDL surfaces, and drawing has to stop before they
 * are freed.
 */
#include "gui/dlg_drop_box.h"

#include "core/host/engine_host.h"
#include "core/job/task_control.h"
#include "core/prefs/pref_access.h"
#include "core/prefs/prefs.h"
#include "core/tasks/task_queue.h"
#include "gui/drop_box_ids.h"
#include "gui/control_access.h"
#include "gui/drop_target.h"
#include "gui/file_list.h"
#include "gui/gui_helpers.h"
#include "gui/gui_strings.h"
#include "gui/message_box.h"
#include "gui/message_loop.h"
#include "gui/resource_ids.h"
#include "gui/run_control.h"
#include "gui/startup_state.h"
#include "gui/window_route.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/http_client.h"
#include "kzcommon/value_utils.h"

#include <SDL/SDL_image.h>
#include <SDL/SDL_rotozoom.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/statusbr.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kLoader = "Dropbox Loader";
constexpr const char* kTitle = "Velquarion Dropbox";
constexpr size_t kCaptionLimit = 128;
constexpr int kStatusBarHeight = 22;
constexpr int kFirstStatusPart = 70;
constexpr int kButton = 22;
// The value box begins where the choice box ends: 88 + 150 = 238.
constexpr int kChoiceX = 88, kChoiceWidth = 150, kValueX = 238;
constexpr int kDefaultWidth = 480, kDefaultHeight = 380, kMinWidth = 320, kMinHeight = 240;
constexpr int kBackgroundPicture = 299, kBarPicture1 = 302, kBarPicture2 = 303;
constexpr Uint8 kBar1Alpha = 192;
constexpr int kStopWaitMs = 3000;
constexpr int kRevertCommand = 40082, kStartCommand = 40006, kSourceDetailsCommand = 40198;
constexpr int kPlayButton = 3, kInfoButton = 4, kRemoveButton = 1024, kClearButton = 1028;
constexpr int kRunMenu = 316, kAddMenu = 287, kDefinitionMenu = 327;

constexpr int kControls[] = {DropBoxMenuButton, DropBoxAddButton, DropBoxQueueButton, DropBoxStartButton,
                             DropBoxChoiceCombo, DropBoxValueCombo, DropBoxBrowseButton};
constexpr struct {
    int id;
    const char* tip;
} kTips[] = {{DropBoxMenuButton, "tip_dropbox_menu"}, {DropBoxAddButton, "tip_add"}, {DropBoxQueueButton, "tip_queue"},
             {DropBoxStartButton, "tip_start"}, {DropBoxBrowseButton, "browse"}};

// A label of the definition: a leading '_' makes the rest a string-table key.
std::string Label(const char* text) {
    // "_browse" is looked up as "browse", "Video" is used as it stands, and null gives an empty
    // label.
    if (!text) return "";
    return text[0] == '_' ? GuiText(text + 1) : text;
}

// Only a completed request with status 200 counts. The body is copied out before httpClean
// releases the request, and on failure the caller's string is unchanged.
bool Fetch(const std::string& url, std::string& body) {
    HttpRequest request;
    httpInitReq(&request, nullptr);
    const bool fetched = httpRequest(&request, url.c_str()) == 0 && request.statusCode == 200;
    if (fetched) body = request.body;
    httpClean(&request);
    return fetched;
}

// Takes the pointer by reference and nulls it, so freeing the same member again does nothing and
// later null tests hold.
void Free(SDL_Surface*& surface) {
    if (surface) SDL_FreeSurface(surface);
    surface = nullptr;
}

// The surface scaled to the size, smoothed; null when that fails.
SDL_Surface* ScaledTo(SDL_Surface* surface, int width, int height) {
    // Rejects empty surfaces, which would otherwise mean a division by zero. A 240x190 picture
    // scaled to 480x380 gets the factor 2.0 both ways. The result is a new surface for the caller
    // to free; the source is left as it is.
    if (!surface || surface->w <= 0 || surface->h <= 0) return nullptr;
    return zoomSurface(surface, static_cast<double>(width) / surface->w, static_cast<double>(height) / surface->h,
                       SMOOTHING_ON);
}

std::string DefaultDefinition() { return GetAppPath() + "dropbox/default.xml"; }

}  // namespace

CDlgDropBox::CDlgDropBox(const std::string& dropBoxName) : dropBoxName_(dropBoxName) {
    // The row's id is fixed, while its key follows the chosen menu through GetBindings.
    bindings_[0].id = DropBoxValueCombo;
}

CDlgDropBox::~CDlgDropBox() {
    // Drawing stops first because it may still use the surfaces freed below.
    StopDrawing();
    Free(background_);
    Free(bar1_);
    Free(bar2_);
    Free(overlay_);
}

// --- the main-window operations ---

void CDlgDropBox::SetCaption(const char* text) {
    std::string caption = kTitle;
    // The limit covers the whole caption, title and separator included; null leaves just the
    // title.
    if (text) caption = (caption + " - " + text).substr(0, kCaptionLimit);
    SetText(caption.c_str());
}

// Both names are cleared before the window closes, because OnExit stores dropBoxName_ as a
// preference and would otherwise save the old one. The rebuild flag tells start-up to make another
// window once the loop has ended.
void CDlgDropBox::ApplyUiMode() {
    TheStartup().dropBoxName.clear();
    dropBoxName_.clear();
    TheStartup().rebuild = true;
    if (hwnd) hwnd->Close();
}

void CDlgDropBox::UpdateStats() { ShowProgress(nullptr); }

WindowHandle CDlgDropBox::CreateMainWindow() { return CreateDialog(&ProgramModule(), DialogDropBox, nullptr); }

void CDlgDropBox::OnTranscodeStarted(bool) {
    // Caps the preview interval at 50: 200 becomes 50, while 20 is kept.
    if (GetPrefInt("overall.preview.interval") > 50) SetPrefInt("overall.preview.interval", 50);
    ShowControls(false);
}

void CDlgDropBox::OnTranscodeStopped() {
    ShowControls(true);
    ShowState(static_cast<int32_t>(GetTaskState(nullptr)));
}

void CDlgDropBox::ShowControls(bool show) {
    for (int id : kControls) ShowItem(id, show);
    // Redraws just the top strip, as high as a button, where the controls appear or vanish.
    if (hwnd) hwnd->RefreshRect(wxRect(0, 0, hwnd->GetClientSize().x, kButton), false);
}

// Returns the text's length, or -1 on failure. text_ is emptied first, so a failed load never
// leaves the previous definition in it. A name containing "://" is fetched and cleaned; any other
// is read as a file.
long CDlgDropBox::LoadDefinitionText(const char* name) {
    text_.clear();
    if (!name) return -1;
    if (std::string(name).find("://") != std::string::npos) {
        std::string body;
        if (!Fetch(name, body)) return -1;
        text_ = CleanFetchedDefinition(body);
        return static_cast<long>(text_.size());
    }
    std::string whole;
    if (LoadTextFile(name, whole) < 0) return -1;
    text_ = whole;
    return static_cast<long>(text_.size());
}

SDL_Surface* CDlgDropBox::LoadPicture(const std::string& name) {
    if (name.find("://") == std::string::npos) return IMG_Load(name.c_str());
    std::string body;
    if (!Fetch(name, body) || body.empty()) return nullptr;
    // The stream reads straight from body without copying it, so body has to live until decoding
    // is done. The 1 below makes IMG_Load_RW close the stream, whether or not decoding works.
    SDL_RWops* memory = SDL_RWFromConstMem(body.data(), static_cast<int>(body.size()));
    return memory ? IMG_Load_RW(memory, 1) : nullptr;
}

// The new text is loaded and its XML located before anything of the old definition is released, so
// a failure in either step returns false with the old pictures and document still in place. With
// no name and no default file, both steps are skipped and the built-in look is used.
bool CDlgDropBox::LoadXmlFile(const char* path) {
    SetCaption("Loading Dropbox...");
    std::string name = path && *path ? path : "";
    if (name.empty() && FileExist(DefaultDefinition().c_str())) name = DefaultDefinition();
    size_t start = 0, length = 0;
    if (!name.empty()) {
        if (LoadDefinitionText(name.c_str()) < 0) {
            ShowMessageBox(hwnd, ("Failed to load dropbox:\n" + name).c_str(), kLoader, wxOK | wxICON_ERROR);
            SetCaption(nullptr);
            return false;
        }
        if (!FindDefinitionXml(text_, start, length)) {
            ShowMessageBox(hwnd, "Error parsing dropbox XML", kLoader, wxOK | wxICON_ERROR);
            SetCaption(nullptr);
            return false;
        }
    }
    ShowControls(false);
    // A background means a definition was loaded before; on the first load there is nothing to
    // release or revert.
    if (background_) {
        ReleaseUi();
        OnMenuCommand(kRevertCommand);
    }
    // ReadProperties counts menus upwards and appends to the choice box, so the counters and the
    // list have to start afresh. Columns keep 6 unless the definition gives another number.
    menus_ = menuSelection_ = presetSelection_ = 0;
    width_ = height_ = 0;
    columns_ = 6;
    name_.clear();
    boundKey_.clear();
    zoom_ = false;
    ClearItems(GetItem(DropBoxChoiceCombo));
    // Item 0 stands for the definition itself; menus and catalogs are added after it.
    AddItemString(GetItem(DropBoxChoiceCombo), "DropBox");
    source_ = name;
    xml_ = name.empty() ? std::string() : text_.substr(start, length);
    document_ = std::make_unique<CXML>();
    // If there is no XML or it cannot be read, document_ ends up null, and the methods that use it
    // later return early.
    if (!xml_.empty() && document_->Read(xml_.c_str(), xml_.size(), name.c_str()) == 0) ReadProperties();
    else document_.reset();
    // A size in the definition wins, then the background's, then the default, and the minimum
    // applies last. A width of 200 with no height and a 400x300 picture gives 320x300.
    if (background_) {
        if (width_ == 0) width_ = background_->w;
        if (height_ == 0) height_ = background_->h;
    } else {
        background_ = LoadPngResource(ResourceLibrary(), kBackgroundPicture);
        if (width_ == 0) width_ = kDefaultWidth;
        if (height_ == 0) height_ = kDefaultHeight;
    }
    width_ = std::max(width_, kMinWidth);
    height_ = std::max(height_, kMinHeight);
    CImageBox::Create(width_, height_, 0, 0, nullptr, hwnd);
    LayOut();
    LoadBars();
    // Scaling waits until the size is final. If it fails, the unscaled picture is kept and
    // DrawBackground centres it.
    if (zoom_ && background_) {
        if (SDL_Surface* scaled = ScaledTo(background_, width_, height_)) {
            Free(background_);
            background_ = scaled;
        }
    }
    DrawBackground();
    ShowControls(true);
    SetCurSel(DropBoxChoiceCombo, 0);
    // Brings the value box to the state OnMenuSelected gives for item 0: no bound preference, and
    // the definition's name as its text.
    boundKey_.clear();
    bindings_[0].key = nullptr;
    ClearItems(GetItem(DropBoxValueCombo));
    presetSelection_ = 0;
    SetItemText(DropBoxValueCombo, name_.c_str());
    if (hwnd) hwnd->Raise();
    SetCaption(nullptr);
    return true;
}

void CDlgDropBox::ReadProperties() {
    XmlNode root = document_->goRoot();
    for (XmlNode p = root.child("properties").first_child(); p; p = p.next_sibling()) {
        const std::string element = p.name();
        if (element == "name") {
            name_ = p.child_value();
        } else if (element == "window") {
            zoom_ = ParseLeadingInt(p.attribute("zoom").value()) != 0;
            width_ = ParseLeadingInt(p.attribute("width").value());
            height_ = ParseLeadingInt(p.attribute("height").value());
            // A missing attribute reads as an empty string, so this one is tested first to
            // preserve the default set by LoadXmlFile.
            if (p.attribute("columns")) columns_ = ParseLeadingInt(p.attribute("columns").value());
            const char* bg = p.attribute("bg").value();
            // The first background that loads is kept; a later window element does not replace it.
            // The name is resolved against the place the definition came from.
            if (*bg && !background_) background_ = LoadPicture(DefinitionRelativeName(source_, bg));
        } else if (element == "image") {
            const std::string id = p.attribute("id").value();
            const char* src = p.attribute("src").value();
            SDL_Surface** bar = id == "progbar1" ? &bar1_ : id == "progbar2" ? &bar2_ : nullptr;
            if (bar && *src) {
                // A repeated image element for the same bar replaces the earlier picture, which
                // has to be freed first.
                Free(*bar);
                *bar = LoadPicture(DefinitionRelativeName(source_, src));
            }
        }
    }
    // Menus go into the list before catalogs, and the index is later split by menus_. With three
    // labelled menus, items 1 to 3 are menus and item 4 is the first catalog.
    WindowHandle choice = GetItem(DropBoxChoiceCombo);
    for (XmlNode m = root.child("menus").first_child(); m; m = m.next_sibling()) {
        if (m.type() != pugi::node_element) continue;
        ++menus_;
        if (std::string(m.name()) == "menu" && m.attribute("text"))
            AddItemString(choice, Label(m.attribute("text").value()).c_str());
    }
    for (XmlNode c = root.child("presets").child("catalog"); c; c = c.next_sibling("catalog"))
        if (c.attribute("text")) AddItemString(choice, Label(c.attribute("text").value()).c_str());
}

// Fills in only the bars the definition did not supply. The first bar is made translucent wherever
// it came from: 192 of 255, about three quarters opaque.
void CDlgDropBox::LoadBars() {
    if (!bar1_) bar1_ = LoadPngResource(ResourceLibrary(), kBarPicture1);
    if (!bar2_) bar2_ = LoadPngResource(ResourceLibrary(), kBarPicture2);
    if (bar1_) SDL_SetAlpha(bar1_, SDL_SRCALPHA, kBar1Alpha);
}

void CDlgDropBox::LayOut() {
    if (!hwnd) return;
    // The status bar sits below the picture, so a 380-pixel picture needs a client area 402 high.
    hwnd->SetClientSize(width_, height_ + kStatusBarHeight);
    const wxRect work = wxDisplay(0u).GetClientArea();
    const wxSize outer = hwnd->GetSize();
    // Puts the window in the bottom right corner of the first display's work area. GetRight is the
    // last pixel inside, hence the + 1: with a right edge of 1919 and a window 500 wide, x is
    // 1420.
    hwnd->Move(work.GetRight() + 1 - outer.x, work.GetBottom() + 1 - outer.y);
    const int buttons[] = {DropBoxMenuButton, DropBoxAddButton, DropBoxQueueButton, DropBoxStartButton};
    // Four 22-pixel buttons take x 0 to 88, which is where the choice box starts.
    for (size_t i = 0; i < std::size(buttons); ++i)
        if (WindowHandle b = GetItem(buttons[i])) b->SetSize(static_cast<int>(i) * kButton, 0, kButton, kButton);
    if (WindowHandle c = GetItem(DropBoxChoiceCombo)) c->SetSize(kChoiceX, 0, kChoiceWidth, -1);
    if (WindowHandle c = GetItem(DropBoxValueCombo)) {
        // 260 is the value box's start (238) plus the browse button (22). A 480-pixel window gives
        // a box 220 wide, ending at 458, where the button begins. A negative result keeps the
        // present width.
        const int width = width_ - 260 < 0 ? c->GetSize().x : width_ - 260;
        c->SetSize(kValueX, 0, width, -1);
    }
    if (WindowHandle b = GetItem(DropBoxBrowseButton)) b->SetSize(width_ - kButton, 0, kButton, kButton);
    // Called directly so that the status bar is placed even if the window's size did not change.
    OnSize(hwnd->GetClientSize().x, hwnd->GetClientSize().y);
}

void CDlgDropBox::DrawBackground() {
    {
        // The lock covers the drawing alone; the block ends before Flip, so the lock taken here is
        // released by then.
        std::lock_guard<std::recursive_mutex> lock(screenMutex());
        SDL_Surface* surface = screen();
        if (!surface) return;
        SDL_FillRect(surface, nullptr, 0);
        if (background_) {
            // Centres the picture: 400 wide in a 480-wide window starts at x 40. A larger one gets
            // a negative offset and is cropped on both sides.
            SDL_Rect at{static_cast<Sint16>((width_ - background_->w) / 2),
                        static_cast<Sint16>((height_ - background_->h) / 2), 0, 0};
            SDL_BlitSurface(background_, nullptr, surface, &at);
        }
    }
    Flip();
}

// Releases the old definition while the window stays open for the next one; drawing stops before
// its surfaces go.
void CDlgDropBox::ReleaseUi() {
    StopDrawing();
    document_.reset();
    Free(background_);
    Free(bar1_);
    Free(bar2_);
    CImageBox::Close();
}

bool CDlgDropBox::OnExit() {
    // The background also marks that there is something to tear down. It is null afterwards, so a
    // second call only posts the quit message. The name is saved before it is cleared.
    if (background_) {
        StopDrawing();
        document_.reset();
        if (TheFileList().hwnd) SendWindowMessage(TheFileList().hwnd, MsgClose, 0, 0);
        Free(background_);
        CImageBox::Close();
        SetPrefString("overall.ui.dropbox", dropBoxName_.c_str());
        dropBoxName_.clear();
    }
    // Start-up builds the next window, or the program ends, once the loop has ended.
    PostQuitMessage(0);
    return true;
}

// --- the window's handlers ---

ControlBinding* CDlgDropBox::GetBindings() {
    // The key points into boundKey_'s own buffer, so this has to run again after every change to
    // boundKey_; OnMenuSelected calls it for that reason.
    bindings_[0].key = boundKey_.empty() ? nullptr : boundKey_.c_str();
    return bindings_;
}

bool CDlgDropBox::OnInit() {
    for (const auto& t : kTips) AddToolTip(t.id, GuiText(t.tip));
    auto* bar = new wxStatusBar(hwnd, wxID_ANY, 0);
    // The first field is fixed at 70 pixels and the negative width gives the second the rest.
    const int widths[] = {kFirstStatusPart, -1};
    bar->SetFieldsCount(2, widths);
    statusBar = bar;
    AcceptDrops(hwnd);
    // Comes after the status bar is created, since the layout done here positions it.
    LoadXmlFile(dropBoxName_.empty() ? nullptr : dropBoxName_.c_str());
    return true;
}

bool CDlgDropBox::OnSize(int width, int height) {
    if (statusBar) {
        statusBar->SetSize(0, height - kStatusBarHeight, width, kStatusBarHeight);
    }
    return true;
}

bool CDlgDropBox::OnPaint() {
    wxPaintDC dc(hwnd);
    PaintEmbedded(dc);
    return true;
}

void CDlgDropBox::OnExpose() {
    if (hwnd) hwnd->RefreshRect(wxRect(0, 0, kDefaultWidth, kButton), false);
}

bool CDlgDropBox::OnSelChanged(int id) {
    if (id == DropBoxChoiceCombo) {
        menuSelection_ = GetCurSel(DropBoxChoiceCombo);
        OnMenuSelected(menuSelection_);
        return true;
    }
    if (id == DropBoxValueCombo) {
        const DropBoxChoice choice = ChoiceOfIndex(menuSelection_, menus_);
        // Only a catalog needs work here, as its presets are not bound to a preference.
        // choice.number counts from 1, while ApplyPreset counts from 0.
        if (choice.kind == DropBoxChoice::Catalog) {
            presetSelection_ = GetCurSel(DropBoxValueCombo);
            ApplyPreset(choice.number - 1, presetSelection_);
        }
        return true;
    }
    return OnMenuCommand(id);
}

void CDlgDropBox::OnMenuSelected(int index) {
    // Unbinds the value box before it is emptied, so that the old preference is no longer tied to
    // it while its contents change.
    boundKey_.clear();
    GetBindings();
    ClearItems(GetItem(DropBoxValueCombo));
    presetSelection_ = 0;
    const DropBoxChoice choice = ChoiceOfIndex(index, menus_);
    if (choice.kind == DropBoxChoice::Box) {
        SetItemText(DropBoxValueCombo, name_.c_str());
        return;
    }
    if (!document_) return;
    char path[64];
    if (choice.kind == DropBoxChoice::Menu) {
        // The bracketed index counts from 1, as choice.number does, so the first menu is menu[1].
        std::snprintf(path, sizeof path, "/dropbox/menus/menu[%d]", choice.number);
        XmlNode menu = document_->goToKey(path);
        if (!menu) return;
        boundKey_ = menu.attribute("key").value();
        GetBindings();
        InitControls();
        UpdateControls();
        return;
    }
    std::snprintf(path, sizeof path, "/dropbox/presets/catalog[%d]", choice.number);
    XmlNode catalog = document_->goToKey(path);
    if (!catalog) return;
    WindowHandle values = GetItem(DropBoxValueCombo);
    int n = 0;
    for (XmlNode preset = catalog.child("preset"); preset; preset = preset.next_sibling("preset"), ++n) {
        if (preset.attribute("text")) AddItemString(values, Label(preset.attribute("text").value()).c_str());
        // The attribute's presence is what counts, so sel="0" selects too. The last marked preset
        // wins, and with none marked it is the first.
        if (preset.attribute("sel")) presetSelection_ = n;
    }
    SetCurSel(DropBoxValueCombo, presetSelection_);
    // Choosing a catalog applies its selected preset at once, without a further click.
    ApplyPreset(choice.number - 1, presetSelection_);
}

void CDlgDropBox::ApplyPreset(int catalog, int preset) {
    if (!document_) return;
    char path[96];
    // Both arguments count from 0 and the path from 1: catalog 0 with preset 2 gives
    // catalog[1]/preset[3].
    std::snprintf(path, sizeof path, "/dropbox/presets/catalog[%d]/preset[%d]", catalog + 1, preset + 1);
    // The common values are loaded first so that the preset can override them; an entry without
    // values is skipped.
    for (const char* at : {"/dropbox/presets/common", static_cast<const char*>(path)}) {
        const std::string values = PresetValuesText(document_->goToKey(at));
        if (!values.empty()) LoadPrefs(values.c_str(), values.size(), nullptr);
    }
}

bool CDlgDropBox::OnClicked(int id, int code, WindowHandle control) {
    switch (id) {
        case DropBoxMenuButton: ShowPopupMenu(id, MenuDropBoxWindow, 0, 0); return true;
        case DropBoxAddButton: ShowPopupMenu(id, kAddMenu, 0, 0); return true;
        case DropBoxQueueButton:
            if (TheFileList().Open(this, DialogQueueManager)) TheFileList().Refill();
            return true;
        case DropBoxStartButton:
            // Only a Ready state starts directly; in any other the run menu offers the choices.
            if (GetTaskState(nullptr) != TaskState::Ready) ShowPopupMenu(id, kRunMenu, 0, 0);
            else OnMenuCommand(kStartCommand);
            return true;
        case DropBoxBrowseButton: BrowseOrLoad(); return true;
        case kPlayButton:
        case kRemoveButton:
        case kClearButton: return CDlgMainBase::OnClicked(id, code, control);
        case kInfoButton: return OnMenuCommand(kSourceDetailsCommand);
        default: return false;
    }
}

// What the button does follows the choice box: a menu for item 0, a folder chooser for a menu
// bound to a folder preference, and nothing for catalogs or other types. A failed type query also
// counts as nothing to browse.
void CDlgDropBox::BrowseOrLoad() {
    const DropBoxChoice choice = ChoiceOfIndex(menuSelection_, menus_);
    if (choice.kind == DropBoxChoice::Box) {
        ShowPopupMenu(DropBoxBrowseButton, kDefinitionMenu, 0, 0);
        return;
    }
    int32_t type = 0;
    if (choice.kind != DropBoxChoice::Menu || boundKey_.empty() ||
        GetPrefInfo(boundKey_.c_str(), PrefInfoType, &type) != 0 || type != static_cast<int32_t>(PrefType::Dir))
        return;
    BrowseForPrefFolder(boundKey_.c_str());
    UpdateControls();
}

// A mouse press asks to stop while a task is encoding and to start in every other state. After a
// stop, kStopWaitMs (3000) is passed to the wait for the transcoding threads.
bool CDlgDropBox::OnButtonDown(uint32_t, int, int) {
    if (GetTaskState(nullptr) == TaskState::Encoding) {
        if (ShowMessageBox(hwnd, "Stop transcoding?", "Confirm", wxYES_NO | wxICON_QUESTION) == wxID_YES) {
            StopTask(nullptr);
            WaitTranscodeThreads(kStopWaitMs);
        }
    } else if (ShowMessageBox(hwnd, "Starttranscoding?", "Confirm", wxYES_NO | wxICON_QUESTION) == wxID_YES) {
        OnMenuCommand(kStartCommand);
    }
    return true;
}
