// Controls bound to preferences on a real dialog: what each control kind shows
// for each preference type, and what the user's changes store.
#include "core/prefs/pref_access.h"
#include "core/prefs/prefs.h"
#include "gui/control_access.h"
#include "gui/dialog_window.h"
#include "gui/refresh_request.h"
#include "tests/gui/gui_fixture.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <string>
#include <vector>

namespace {

using gui_test::PumpFor;
using gui_test::PumpUntil;

// The numbers also appear in the expected hook texts, such as "OnCommand 1203" for kRadioB, so a
// changed id needs a change there too.
enum : int {
    kPage = 910,
    kCheck = 1201,
    kRadioA = 1202,
    kRadioB = 1203,
    kSmall = 1204,
    kWide = 1205,
    kWidth = 1206,
    kFree = 1207,
    kGainTrack = 1208,
    kMode = 1209,
    kFolder = 1210,
    kPushed = 1211,
    kGainText = 1212,
    kTranslated = 1213,
    kUnknownKey = 1214,
    kName = 1215,
    kUnbound = 1216,
};

// CtlGroup on the first radio button starts the group that the second one joins, so choosing one
// clears the other. CtlToggle turns the push button into a wxToggleButton that can stay down.
// Texts with a leading underscore are keys for the translation.
constexpr ControlTemplate kControls[] = {
    {.kind = ControlKind::CheckBox, .id = kCheck, .text = "check", .x = 5, .y = 5, .width = 60, .height = 10},
    {.kind = ControlKind::RadioButton, .id = kRadioA, .text = "a", .x = 5, .y = 18, .width = 40, .height = 10,
     .style = CtlGroup},
    {.kind = ControlKind::RadioButton, .id = kRadioB, .text = "b", .x = 50, .y = 18, .width = 40, .height = 10},
    {.kind = ControlKind::DropList, .id = kSmall, .x = 5, .y = 31, .width = 50, .height = 80},
    {.kind = ControlKind::DropList, .id = kWide, .x = 60, .y = 31, .width = 50, .height = 80},
    {.kind = ControlKind::Edit, .id = kWidth, .x = 5, .y = 50, .width = 50, .height = 12},
    {.kind = ControlKind::Edit, .id = kFree, .x = 60, .y = 50, .width = 50, .height = 12},
    {.kind = ControlKind::TrackBar, .id = kGainTrack, .x = 5, .y = 65, .width = 100, .height = 15},
    {.kind = ControlKind::DropList, .id = kMode, .x = 115, .y = 31, .width = 50, .height = 80},
    {.kind = ControlKind::Edit, .id = kFolder, .x = 5, .y = 83, .width = 160, .height = 12},
    {.kind = ControlKind::PushButton, .id = kPushed, .text = "pushed", .x = 115, .y = 5, .width = 50, .height = 14,
     .style = CtlToggle},
    {.kind = ControlKind::Edit, .id = kGainText, .x = 115, .y = 50, .width = 50, .height = 12},
    {.kind = ControlKind::Static, .id = kTranslated, .text = "_prompt_no", .x = 5, .y = 100, .width = 50, .height = 10},
    {.kind = ControlKind::Static, .id = kUnknownKey, .text = "_no_such_key", .x = 60, .y = 100, .width = 60,
     .height = 10},
    {.kind = ControlKind::ComboBox, .id = kName, .x = 115, .y = 65, .width = 50, .height = 80},
    {.kind = ControlKind::Edit, .id = kUnbound, .x = 5, .y = 113, .width = 50, .height = 12},
};
constexpr DialogTemplate kDialogs[] = {{.id = kPage,
                                        .style = StylePopup | StyleCaption | StyleVisible,
                                        .width = 175,
                                        .height = 130,
                                        .caption = "_confirm",
                                        .controls = kControls}};

// The ranges decide how controls are prepared: "small" with 0 to 4 fills its list with numbers,
// while "wide" with 0 to 100 leaves it empty. "free" has no limits, so that any typed number can
// be stored. The defaults 64 and 0.5 are what the tests find when input is refused or not yet
// taken over.
const char* kDefinitions = R"(<definitions>
  <node type="node" key="overall"><node type="node" key="ui"><node type="int" key="mode"/></node></node>
  <node type="node" key="page">
    <node type="bool" key="check"/>
    <node type="int" key="radio"/>
    <node type="int" key="small" min="0" max="4"/>
    <node type="int" key="wide" min="0" max="100"/>
    <node type="int" key="width" min="8" max="320"><value>64</value></node>
    <node type="int" key="free"/>
    <node type="float" key="gain" min="0" max="2"><value>0.5</value></node>
    <node type="enum" key="mode"><enum>fast|good|best</enum></node>
    <node type="dir" key="folder"/>
    <node type="bool" key="pushed"/>
    <node type="string" key="name"/>
  </node>
</definitions>)";

// A page that acts on nothing itself: its hooks only write down their name and control id, so a
// test can check which one ran, how often and in what order.
class BoundPage : public CDialogWindow {
public:
    BoundPage() { templateId = kPage; }

    ControlBinding* GetBindings() override {
        // The rows are static because opening the dialog fills in their kind and sometimes their
        // value, and later calls have to see the same rows. The third field is the number a radio
        // button stores, or the decimals shown for a float. A null path leaves a control unbound,
        // and the empty row ends the table.
        static ControlBinding rows[] = {
            {kCheck, "page.check"},   {kRadioA, "page.radio", 0}, {kRadioB, "page.radio", 1},
            {kSmall, "page.small"},   {kWide, "page.wide"},       {kWidth, "page.width"},
            {kFree, "page.free"},     {kGainTrack, "page.gain"},  {kMode, "page.mode"},
            {kFolder, "page.folder"}, {kPushed, "page.pushed"},   {kGainText, "page.gain", 2},
            {kName, "page.name"},     {kUnbound, nullptr},        {},
        };
        return rows;
    }
    void OnUpdate() override { ++updates; }
    bool OnCommand(int id) override { return Hook("OnCommand", id); }
    bool OnSelChanged(int id) override { return Hook("OnSelChanged", id); }
    bool OnEditChanged(int id) override { return Hook("OnEditChanged", id); }
    bool OnScrolled(int id, int code) override { return Hook("OnScrolled " + std::to_string(code), id); }

    bool Hook(const std::string& name, int id) {
        hooks.push_back(name + " " + std::to_string(id));
        return true;
    }
    // Hands over the recorded hooks and empties the list in one step, so the next check sees only
    // newer ones.
    std::vector<std::string> TakeHooks() { return std::exchange(hooks, {}); }

    int updates = 0;
    std::vector<std::string> hooks;
};

std::vector<std::string> Items(WindowHandle control) {
    std::vector<std::string> items;
    for (int i = 0; i < GetItemCount(control); ++i) items.push_back(GetItemString(control, i));
    return items;
}

class ControlBindingsTest : public ::testing::Test {
protected:
    // The definitions must be loaded before the dialog is created, since list items and slider
    // limits come from them. The first UpdateControls brings the defaults into the controls, and
    // its count is then cleared so that tests count from 0.
    void SetUp() override {
        ThePrefs().Clear();
        ASSERT_EQ(0, ThePrefs().LoadDefinitionsFromMemory(kDefinitions, 0, "VelquarionPrefs"));
        module.AddDialogs(kDialogs);
        ASSERT_NE(nullptr, page.CreateDialog(&module, kPage, nullptr));
        page.UpdateControls();
        page.updates = 0;
    }
    // The page goes first, while its preferences still exist, and the pumping lets the pending
    // destruction finish. The refresh request is global and would carry a level over into the next
    // test.
    void TearDown() override {
        page.Destroy();
        PumpFor(20);
        ThePrefs().Clear();
        TheRefreshRequest() = {};
    }

    template <typename T>
    T* Control(int id) {
        // Gives null if the control is missing or of another class, so a wrong control kind shows
        // up at once.
        return dynamic_cast<T*>(page.GetItem(id));
    }

    // Sends a real click and waits for a hook as the sign that it arrived. The list must be empty
    // beforehand, otherwise the wait ends at once on an old entry. That is why the tests call
    // TakeHooks between two clicks.
    void Click(int id) {
        gui_test::RealClick(page.GetItem(id));
        ASSERT_TRUE(PumpUntil([this] { return !page.hooks.empty(); }, 3000)) << "no click reached control " << id;
    }

    // SetSelection sends no event in wxWidgets, so the one a user's choice would cause is built by
    // hand. A combo box and a choice use different event types, and the wrong one would not reach
    // the handler.
    void Select(int id, int index) {
        auto* choice = Control<wxItemContainer>(id);
        choice->SetSelection(index);
        wxCommandEvent e(dynamic_cast<wxComboBox*>(choice) ? wxEVT_COMBOBOX : wxEVT_CHOICE, id);
        e.SetEventObject(page.GetItem(id));
        e.SetInt(index);
        page.GetItem(id)->ProcessWindowEvent(e);
    }

    void Scroll(wxEventType type, int position) { gui_test::SendScroll(Control<wxSlider>(kGainTrack), type, position); }

    CResourceModule module;
    BoundPage page;
};

TEST_F(ControlBindingsTest, OpeningTranslatesTextsAndPreparesEachControlKind) {
    EXPECT_EQ("Confirm", page.GetText());
    EXPECT_EQ("No", page.GetItemText(kTranslated));
    EXPECT_EQ("_no_such_key", page.GetItemText(kUnknownKey));
    EXPECT_EQ((std::vector<std::string>{"0", "1", "2", "3", "4"}), Items(page.GetItem(kSmall)));
    EXPECT_TRUE(Items(page.GetItem(kWide)).empty());
    EXPECT_EQ((std::vector<std::string>{"fast", "good", "best"}), Items(page.GetItem(kMode)));
    auto* slider = Control<wxSlider>(kGainTrack);
    EXPECT_EQ(0, slider->GetMin());
    // A slider holds whole numbers, so a float preference is shown in tenths: its maximum of 2
    // becomes 20.
    EXPECT_EQ(20, slider->GetMax());

    struct Kind {
        int id;
        // The values show what opening the dialog adds to the rows: kSmall gets 1 although its row
        // gives none, while kRadioB keeps its 1 and kGainText its 2 decimals.
        int32_t kind, value;
    } kinds[] = {{kCheck, BindCheckBox, 0}, {kRadioB, BindRadio, 1},    {kSmall, BindCombo, 1},
                 {kWidth, BindText, 0},     {kGainTrack, BindTrackBar, 0}, {kPushed, BindPushButton, 0},
                 {kGainText, BindText, 2},  {kName, BindCombo, 0}};
    for (const Kind& k : kinds) {
        // The search has no check for the end of the table, so an id added to kinds must have a
        // row in GetBindings.
        const ControlBinding* row = page.GetBindings();
        while (row->id != k.id) ++row;
        EXPECT_EQ(k.kind, row->kind) << k.id;
        EXPECT_EQ(k.value, row->value) << k.id;
    }
    EXPECT_EQ(page.hwnd, EditMarker().window);
    // The marker names the page but no control yet, because nothing has been edited.
    EXPECT_EQ(0, EditMarker().id);
}

TEST_F(ControlBindingsTest, UpdateShowsEveryPreferenceInItsControl) {
    SetPrefInt("page.check", 1);
    SetPrefInt("page.radio", 1);
    SetPrefInt("page.small", 3);
    SetPrefInt("page.mode", 2);
    SetPrefFloat("page.gain", 1.5f);
    SetPrefInt("page.pushed", 1);
    SetPrefString("page.name", "abc");
    page.UpdateControls();
    EXPECT_TRUE(page.IsChecked(kCheck));
    EXPECT_FALSE(page.IsChecked(kRadioA));
    EXPECT_TRUE(page.IsChecked(kRadioB));
    EXPECT_EQ(3, page.GetCurSel(kSmall));
    EXPECT_EQ(2, page.GetCurSel(kMode));
    EXPECT_EQ("64", page.GetItemText(kWidth));
    // The position is ten times the preference: 1.5 * 10 = 15. The edit field bound to the same
    // key shows it with two decimals instead.
    EXPECT_EQ(15, Control<wxSlider>(kGainTrack)->GetValue());
    EXPECT_EQ("1.50", page.GetItemText(kGainText));
    // The folder was never set, and the field shows a placeholder in place of an empty path.
    EXPECT_EQ("<same folder as the source>", page.GetItemText(kFolder));
    EXPECT_TRUE(Control<wxToggleButton>(kPushed)->GetValue());
    EXPECT_EQ("abc", page.GetItemText(kName));
    EXPECT_EQ(1, page.updates);
    EXPECT_EQ(0, TheRefreshRequest().level);

    // This is set after the first update on purpose: the level was still 0 there, so the request
    // can only come from the new mode.
    SetPrefInt("overall.ui.mode", 2);  // expert mode asks the main window for a refresh
    page.UpdateControls();
    EXPECT_EQ(1, TheRefreshRequest().level);
    EXPECT_EQ(0, TheRefreshRequest().ticks);
}

TEST_F(ControlBindingsTest, ClicksStoreCheckBoxRadioAndToggleButton) {
    // A radio button stores the value of its row, here 1 for kRadioB. The check box and the toggle
    // button store 1 or 0 for their new state.
    Click(kRadioB);
    EXPECT_EQ(1, GetPrefInt("page.radio"));
    EXPECT_TRUE(page.IsChecked(kRadioB));
    EXPECT_FALSE(page.IsChecked(kRadioA));
    EXPECT_EQ(std::vector<std::string>{"OnCommand 1203"}, page.TakeHooks());

    Click(kCheck);
    EXPECT_EQ(1, GetPrefInt("page.check"));
    page.TakeHooks();
    Click(kCheck);
    EXPECT_EQ(0, GetPrefInt("page.check"));
    page.TakeHooks();

    Click(kPushed);
    EXPECT_EQ(1, GetPrefInt("page.pushed"));
    EXPECT_TRUE(Control<wxToggleButton>(kPushed)->GetValue());
    EXPECT_EQ(std::vector<std::string>{"OnCommand 1211"}, page.TakeHooks());
}

// The cases build on each other. 4 is below the minimum of 8, so the default 64 stays; 40 is
// stored; 999 is above 320, so 40 stays. A field without limits takes any of the numbers tried,
// and an emptied one stores 0.
TEST_F(ControlBindingsTest, TypedNumbersAreStoredOnlyInsideTheRange) {
    struct Case {
        int id;
        const char* typed;
        const char* key;
        int stored;
    } cases[] = {{kWidth, "4", "page.width", 64},  {kWidth, "40", "page.width", 40},
                 {kWidth, "999", "page.width", 40}, {kFree, "123456", "page.free", 123456},
                 {kFree, "", "page.free", 0}};
    for (const Case& c : cases) {
        // SetValue sends a text event, as typing does, so the binding runs before the next line
        // reads the preference.
        Control<wxTextCtrl>(c.id)->SetValue(c.typed);
        EXPECT_EQ(c.stored, GetPrefInt(c.key)) << c.typed;
        EXPECT_EQ(c.typed, page.GetItemText(c.id)) << "the typed text stays";
    }
}

TEST_F(ControlBindingsTest, TypingKeepsTheEditedTextWhileOtherControlsFollow) {
    auto* width = Control<wxTextCtrl>(kWidth);
    // ChangeValue sends no event, so the "3" is put in place without being stored or noted as an
    // edit. WriteText does send one, and the field then holds "32", which lies inside 8 to 320.
    width->ChangeValue("3");
    width->SetInsertionPointEnd();
    width->WriteText("2");  // the user types a second digit
    EXPECT_EQ(32, GetPrefInt("page.width"));
    EXPECT_EQ("32", page.GetItemText(kWidth));
    // The caret is still behind the second digit. If the refresh rewrote the field being edited,
    // the caret could jump and the next digit would land in the wrong place.
    EXPECT_EQ(2, width->GetInsertionPoint());
    EXPECT_EQ(page.hwnd, EditMarker().window);
    // The marker now names the edited field, by which a refresh can tell it from the controls it
    // should update.
    EXPECT_EQ(kWidth, EditMarker().id);

    SetPrefInt("page.check", 1);  // changed elsewhere; the next keystroke refreshes the page
    width->WriteText("0");
    // 320 is the maximum itself, so the limits are inclusive.
    EXPECT_EQ(320, GetPrefInt("page.width"));
    EXPECT_TRUE(page.IsChecked(kCheck));
    // There is one hook for each WriteText and none for ChangeValue or for the check box that the
    // refresh changed.
    EXPECT_EQ((std::vector<std::string>{"OnEditChanged 1206", "OnEditChanged 1206"}), page.TakeHooks());
}

TEST_F(ControlBindingsTest, FolderFieldsNeverStoreThePlaceholder) {
    Control<wxTextCtrl>(kFolder)->SetValue("/srv/out");
    EXPECT_STREQ("/srv/out", GetPrefString("page.folder"));
    // The placeholder is display text and not a path. Putting it into the field leaves the stored
    // folder as it was.
    Control<wxTextCtrl>(kFolder)->SetValue("<same folder as the source>");
    EXPECT_STREQ("/srv/out", GetPrefString("page.folder"));
}

TEST_F(ControlBindingsTest, RefreshingWritesNothingBack) {
    SetPrefFloat("page.gain", 1.234f);
    page.UpdateControls();  // the edit shows 1.23 with two decimals
    EXPECT_EQ("1.23", page.GetItemText(kGainText));
    // If showing the value counted as an edit, the rounded 1.23 would replace 1.234, and opening a
    // page would be enough to lose digits. The empty hook list shows that the refresh did not pass
    // for typing either.
    EXPECT_FLOAT_EQ(1.234f, GetPrefFloat("page.gain"));
    EXPECT_TRUE(page.TakeHooks().empty());
}

TEST_F(ControlBindingsTest, AFloatTrackBarStoresATenthOfItsPositionOnRelease) {
    // While the thumb is dragged nothing is stored and no hook runs, so the default 0.5 remains.
    // The change event at the end stores 15 / 10 = 1.5.
    Scroll(wxEVT_SCROLL_THUMBTRACK, 15);
    EXPECT_FLOAT_EQ(0.5f, GetPrefFloat("page.gain"));
    EXPECT_TRUE(page.TakeHooks().empty());
    Scroll(wxEVT_SCROLL_CHANGED, 15);
    EXPECT_FLOAT_EQ(1.5f, GetPrefFloat("page.gain"));
    // The edit field shares the slider's key and follows through the refresh after the store.
    EXPECT_EQ("1.50", page.GetItemText(kGainText));
    EXPECT_EQ(std::vector<std::string>{"OnScrolled 8 1208"}, page.TakeHooks());
    EXPECT_EQ(kGainTrack, EditMarker().id);
}

// Integer and enum preferences store the index of the chosen item, so "good" is kept as 1. A
// string preference stores the item's text.
TEST_F(ControlBindingsTest, SelectionsStoreByPreferenceType) {
    Select(kSmall, 2);
    EXPECT_EQ(2, GetPrefInt("page.small"));
    Select(kMode, 1);
    EXPECT_EQ(1, GetPrefInt("page.mode"));
    auto* name = Control<wxComboBox>(kName);
    // A string preference has no values to fill the list with, so the test adds the items itself
    // before it selects one.
    name->Append("first");
    name->Append("second");
    Select(kName, 1);
    EXPECT_STREQ("second", GetPrefString("page.name"));
    EXPECT_EQ((std::vector<std::string>{"OnSelChanged 1204", "OnSelChanged 1209", "OnSelChanged 1215"}),
              page.TakeHooks());
    Control<wxTextCtrl>(kUnbound)->SetValue("x");  // no binding: only the hook
    EXPECT_EQ(std::vector<std::string>{"OnEditChanged 1216"}, page.TakeHooks());
}

}  // namespace
