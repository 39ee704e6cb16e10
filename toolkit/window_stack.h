#pragma once
// Pop-up windows that save and restore the screen beneath them.
#include <cstdint>
#include <string_view>

namespace toolkit {

// How a window laid out for 25 rows fits a screen that shows fewer: it moves up to end on the
// last row shown, or (a window that ends on the row above the browser's status row) it ends on
// the row above the last one shown, losing rows above its bottom edge.
enum class WindowFit : std::uint8_t { MoveUp, EndAboveLastRow };

struct WindowRecord {
  std::uint8_t left = 1, right = 80, top = 1, bottom = 25;
  std::uint8_t designTop = 1, designBottom = 25;  // where it is on 25 rows, shadow included
  std::uint8_t designLeft = 1, designRight = 80;  // where it is on 80 columns, shadow included
  WindowFit fit = WindowFit::MoveUp;
  std::uint8_t cursorColumn = 1, cursorRow = 1;  // 0-based as the BIOS reports them
  std::uint8_t attribute = 7;
  std::uint8_t* savedScreen = nullptr;           // a memory block of the platform
  std::uint16_t savedSize = 0;
  bool framed = false;
  bool shadow = false;
};

struct WindowStack {
  static constexpr int MaxWindows = 8;
  WindowRecord entries[MaxWindows + 1];
  std::uint16_t depth = 0;
  std::uint16_t hiddenAbove = 0;  // windows asked for beyond the eighth: neither shown nor stored
  // The text attribute when the first of those hidden windows was opened; its cursor is kept in
  // the top entry as for any window above it.
  std::uint8_t hiddenAttribute = 7;
};

// The one stack of a program run.
WindowStack& TheWindowStack();

enum class CopyDirection { Save, Restore };

// Frees the saved screens of any windows still open, then starts an empty stack whose entry 0 is
// the given rectangle.
void InitWindowStack(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom);
// Beyond the eighth window, or when the saved screen does not fit in memory, the window is
// counted but not shown: output goes to the window beneath, and the matching CloseWindow puts
// back the attribute, text window and cursor it found.
void OpenWindow(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
                std::uint8_t textForeground, std::uint8_t textBackground,
                std::uint8_t frameForeground, std::uint8_t frameBackground,
                std::string_view title, bool framed, WindowFit fit = WindowFit::MoveUp);
// A screen wider than 80 columns (one that fits the terminal) shows every window centred on it,
// as the window stood on 80 columns, with the size and the shadow it has there.
// For a change of the rows the screen shows: LiftWindows takes the open windows off the screen
// (innermost first, each putting back what it covered) and keeps their cells; the caller redraws
// what lies beneath for the new rows; PutBackWindows puts the windows back where they now
// belong (outermost first), with their text windows and the cursor moved along.
void LiftWindows();
void PutBackWindows();
// Closing with no window open does nothing.
void CloseWindow();
void DrawFrame(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
               std::uint8_t foreground, std::uint8_t background, std::string_view title, bool shadow);
// Cells outside the screen's columns or beyond video memory are skipped (their place in the
// buffer is kept), so the buffer layout never depends on the screen.
void CopyScreenRect(std::uint8_t left, std::uint8_t right, std::uint8_t top, std::uint8_t bottom,
                    std::uint8_t* buffer, CopyDirection direction);

}  // namespace toolkit
