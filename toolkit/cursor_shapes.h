#pragma once

namespace toolkit {
// The three hardware cursor shapes, set through the BIOS set-cursor-type service.
void HideCursor();
void UnderlineCursor();
void BlockCursor();

}  // namespace toolkit
