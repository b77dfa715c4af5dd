// The student's first-login wizard `ob_student_wizard` (object 61, placed by
// room 14): a panel with a welcome, the teacher's message and three pages
// (0 the accent colour, 1 the display name, 2 the profile picture) under
// which stand a Back and a Next button. Its units: StudentWizard.cpp
// (Create, Step, the click, the image-loaded event, Destroy) and
// StudentWizardDraw.cpp (Draw: the screen, the widgets' vertical places and
// the save of a loaded picture).
//
// Invariants: the four widgets exist from Create to the end of the room and
// are never replaced; `options_index` is 0, 1 or 2 and Back is disabled
// exactly on page 0; `surface_to_save` is -1 outside a save; a picture is
// saved once per image-loaded event of the pending sprite.
#pragma once

class CInstance;

namespace tovarin::accounts {

inline constexpr int kFontWizardTitle = 18;
inline constexpr int kFontWizardText = 19;

inline constexpr int kPageColour = 0, kPageName = 1, kPagePicture = 2;
// The side of the picture square, and the gap between the two buttons' inner
// edges and the room's centre line.
inline constexpr double kWizardPicture = 100;
inline constexpr double kButtonGap = 60;
inline constexpr double kWizardBorder = 40;

inline constexpr const char* kImageFilter = "Image|*.jpg;*.png";

// The pointer lies on page 2's picture square, whose top is `image_yy` of
// the last frame drawn (all four edges count as inside).
bool PointerOnWizardPicture(CInstance* wizard);

}  // namespace tovarin::accounts
