/*
 * Checks how the held keys and the allowed effects settle on one drop effect, and how the drag
 * result suggested by wxWidgets becomes that allowed set.
 */
#include "gui/drop_target.h"

#include <gtest/gtest.h>

namespace {

// Control prefers a copy, even with Shift held; otherwise a move is preferred. A preference yields
// to what is allowed: Control with only a move allowed still moves.
TEST(DropTarget, TheEffectRule) {
    constexpr uint32_t copy = DropEffectCopy, move = DropEffectMove, both = copy | move, none = DropEffectNone;
    struct {
        uint32_t keys, allowed, effect;
    } cases[] = {
        {DropKeyControl, both, copy},  {DropKeyControl, move, move}, {DropKeyControl, copy, copy},
        {DropKeyShift, both, move},    {DropKeyShift, copy, copy},   {DropKeyShift | DropKeyControl, both, copy},
        {0, both, move},               {0, copy, copy},              {0, move, move},
        {0, none, none},               {DropKeyControl, none, none},
    };
    for (const auto& c : cases) EXPECT_EQ(c.effect, ChooseDropEffect(c.keys, c.allowed)) << c.keys << " " << c.allowed;
}

// A suggested move permits a copy too, while a link is treated as a copy.
TEST(DropTarget, TheAllowedEffectsFromTheToolkitsSuggestion) {
    EXPECT_EQ(uint32_t(DropEffectCopy | DropEffectMove), AllowedDropEffects(wxDragMove));
    EXPECT_EQ(uint32_t(DropEffectCopy), AllowedDropEffects(wxDragCopy));
    EXPECT_EQ(uint32_t(DropEffectCopy), AllowedDropEffects(wxDragLink));
    EXPECT_EQ(uint32_t(DropEffectNone), AllowedDropEffects(wxDragNone));
    EXPECT_EQ(uint32_t(DropEffectNone), AllowedDropEffects(wxDragCancel));
}

}  // namespace
