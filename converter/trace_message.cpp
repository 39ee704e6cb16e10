/*
 * Defines the one global message that the trace reader fills.
 */
#include "converter/trace_message.h"

TraceMessage gTraceMessage;
