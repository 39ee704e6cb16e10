// Placeholder until the window stack lands.
#include "toolkit/window_stack.h"
WindowStack& TheWindowStack() {
  static WindowStack stack;
  return stack;
}
void InitWindowStack(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) {}
void OpenWindow(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t,
                std::uint8_t, std::string_view, bool) {}
void CloseWindow() {}
void DrawFrame(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::string_view,
               bool) {}
void CopyScreenRect(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t*, CopyDirection) {}
