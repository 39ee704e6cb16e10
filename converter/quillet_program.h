#pragma once
// The program quillet: configuration, trace file name, and the browse-and-convert loop.

// Returns the exit status: 0 after an orderly end, 1 when the configuration failed (its lines
// stay on the console).
int QuilletMain();
