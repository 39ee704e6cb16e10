// Placeholder until the cursor shapes land.
#include "toolkit/cursor_shapes.h"
void HideCursor() {}
void UnderlineCursor() {}
void BlockCursor() {}
