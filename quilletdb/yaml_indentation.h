#pragma once
// Which line of a YAML document breaks its block structure, told by indentation: the parser
// itself only says that the end of a mapping or a list was not found.
#include <string>
#include <string_view>

namespace quilletdb {

// The parser's complaint about line (1-based) told as an indentation problem; empty when the
// line's indentation is not what is wrong.
std::string IndentationProblem(std::string_view document, int line, const std::string& parserMessage);

}  // namespace quilletdb
