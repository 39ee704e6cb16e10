#pragma once
// DSS1 signalling messages with their information elements and facility contents.

// Decodes the message in the data buffer and writes its lines.
void DecodeDss1();
