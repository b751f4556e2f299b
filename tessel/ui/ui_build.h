// What differs between the register control's build of the shared controls and the script tool's.
#pragma once

namespace tessel {

// The script tool carries its own build of the controls (compiled with ZT_UI_SCRIPT_TOOL_BUILD);
// both come from these sources.
enum class UiBuild { RegisterControl, ScriptTool };

#ifdef ZT_UI_SCRIPT_TOOL_BUILD
inline constexpr UiBuild kUiBuild = UiBuild::ScriptTool;
#else
inline constexpr UiBuild kUiBuild = UiBuild::RegisterControl;
#endif

inline constexpr bool kScriptToolBuild = kUiBuild == UiBuild::ScriptTool;

// Corner radius factor of skin regions.
inline constexpr int SkinRegionCornerScale = kScriptToolBuild ? 1 : 2;
// Button style bits that give the button type.
inline constexpr unsigned kButtonTypeMask = kScriptToolBuild ? 0x1F : 0x0F;
// Highest style SetPressedOffsetStyle accepts (style 2 keeps pressed content in place).
inline constexpr int kMaxPressedOffsetStyle = kScriptToolBuild ? 2 : 1;
// The hover notice (SetHoverNotify) exists only in the script tool build, see icon_button.h.
// The shaded button records its kind; kind 7 draws its bitmap clear of the rim.
inline constexpr bool kShadedButtonRecordsKind = kScriptToolBuild;
// Application profile that keeps control positions (splitters).
inline constexpr const char* kProfileApp = kScriptToolBuild ? "Quillet" : "Tessel";
// Resource prefix of the images a control loads by id: ":/<prefix>/<id>.png".
inline constexpr const char* kResourceLibrary = kScriptToolBuild ? "quillet" : "tessel_ui";

}  // namespace tessel
