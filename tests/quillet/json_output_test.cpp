// quillet --decode --format json, the real program on the bundled sample: every object is JSON
// that the schema in docs/ describes, and says what the text output says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "quillet/json_view.h"
#include "support/test_support.h"

using namespace decoding;
using namespace toolkit;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The part of JSON Schema the schema file uses: type, const, enum, pattern, minimum, maximum,
// required, properties, additionalProperties false, items, $ref into $defs, allOf and oneOf.
class SchemaCheck {
 public:
  // The whole schema is kept, because a $ref met at any depth is looked up from the root.
  explicit SchemaCheck(json schema) : root_(std::move(schema)) {}

  // Empty when the value is valid, else where and why not.
  std::string Errors(const json& value) const { return Check(root_, value, "$"); }

 private:
  // Walks schema and value together and returns the first failure, or an empty string. The
  // location grows with the descent, from "$" to "$.items[0].bit" for example. Keywords it does
  // not know are passed over in silence, so one newly used in the schema file needs a branch here.
  std::string Check(const json& schema, const json& value, const std::string& at) const {
    // The definition replaces the schema at this point: keywords beside a $ref are not looked at.
    // Its name must exist under $defs, since a const json cannot create a missing key.
    if (schema.contains("$ref")) {
      const std::string ref = schema["$ref"];
      const std::string prefix = "#/$defs/";
      if (ref.rfind(prefix, 0) != 0) return at + ": unknown $ref " + ref;
      return Check(root_["$defs"][ref.substr(prefix.size())], value, at);
    }
    if (schema.contains("allOf"))
      for (const json& part : schema["allOf"])
        if (std::string e = Check(part, value, at); !e.empty()) return e;
    // Exactly one alternative may match. With none, the message quotes the failure of the last
    // alternative tried; with two or more, the count tells what is wrong.
    if (schema.contains("oneOf")) {
      int matched = 0;
      std::string last;
      for (const json& part : schema["oneOf"]) {
        std::string e = Check(part, value, at);
        if (e.empty()) ++matched;
        else last = e;
      }
      if (matched != 1) return at + ": matches " + std::to_string(matched) + " of oneOf (" + last + ")";
    }
    if (schema.contains("type")) {
      const std::string type = schema["type"];
      // A type name outside these four fails for every value, so a schema that starts to use
      // "boolean" or "number" needs it added here.
      const bool ok = (type == "object" && value.is_object()) || (type == "array" && value.is_array()) ||
                      (type == "string" && value.is_string()) ||
                      (type == "integer" && value.is_number_integer());
      if (!ok) return at + ": not " + type;
    }
    if (schema.contains("const") && value != schema["const"]) return at + ": not " + schema["const"].dump();
    if (schema.contains("enum")) {
      bool found = false;
      for (const json& e : schema["enum"]) found = found || e == value;
      if (!found) return at + ": " + value.dump() + " not in enum";
    }
    // The whole string has to match, while JSON Schema itself lets a pattern match anywhere within
    // it. An unanchored pattern is thus held to more strictly here.
    if (schema.contains("pattern") && value.is_string() &&
        !std::regex_match(value.get<std::string>(), std::regex(schema["pattern"].get<std::string>())))
      return at + ": does not match " + schema["pattern"].get<std::string>();
    // Limits are read as 64-bit integers and apply to integers alone; both bounds are themselves
    // allowed.
    if (value.is_number_integer()) {
      if (schema.contains("minimum") && value.get<std::int64_t>() < schema["minimum"].get<std::int64_t>())
        return at + ": below minimum";
      if (schema.contains("maximum") && value.get<std::int64_t>() > schema["maximum"].get<std::int64_t>())
        return at + ": above maximum";
    }
    if (value.is_object()) {
      if (schema.contains("required"))
        for (const json& key : schema["required"])
          if (!value.contains(key.get<std::string>())) return at + ": lacks " + key.get<std::string>();
      // Without "properties" this is an empty object, so every key counts as unknown and the
      // lookup below is made only for keys that exist.
      const json properties = schema.value("properties", json::object());
      for (const auto& [key, member] : value.items()) {
        if (properties.contains(key)) {
          if (std::string e = Check(properties[key], member, at + "." + key); !e.empty()) return e;
        } else if (schema.contains("additionalProperties") && schema["additionalProperties"] == false) {
          return at + ": unknown key " + key;
        }
      }
    }
    if (value.is_array() && schema.contains("items"))
      for (std::size_t i = 0; i < value.size(); ++i)
        if (std::string e = Check(schema["items"], value[i], at + "[" + std::to_string(i) + "]"); !e.empty())
          return e;
    return {};
  }

  json root_;
};

// Blank lines are kept, but a final line end starts no further line: "a\n\nb\n" gives "a", "" and
// "b". Empty text gives no lines, and a last line without its end is still taken. The separator
// must not be empty, or the position would never advance.
std::vector<std::string> SplitLines(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t next = text.find(end, at);
    if (next == std::string::npos) next = text.size();
    lines.push_back(text.substr(at, next - at));
    at = next + end.size();
  }
  return lines;
}

// Each test has its own copy of the samples, so one may add to trace.txt or copy it without
// disturbing the others.
class JsonOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::CopySamples(dir.path);
  }
  static testsupport::CommandResult Quillet(const std::string& arguments) {
    return testsupport::RunCommand(testsupport::ProgramPath("quillet") + " " + arguments);
  }
  testsupport::ScopedTempDir dir;
};

// A message with a warning, for the objects that carry one: a mode the .mod file lacks.
constexpr const char* BrokenMessage = "   77 BROKEN    LTG-01-02 CP-000001 0600 0010 0003 0004A000  ....\r\nDATA = 01\r\n";

TEST_F(JsonOutput, EveryObjectOfTheSampleFollowsTheSchemaAndSaysWhatTheTextSays) {
  const SchemaCheck schema(json::parse(testsupport::ReadFileBytes(std::string(QUILLET_SOURCE_DIR) + "/docs/decode.schema.json")));
  const testsupport::CommandResult text = Quillet("--decode --all trace.txt");
  const testsupport::CommandResult objects = Quillet("--decode --format json --all trace.txt");
  ASSERT_EQ(objects.status, text.status) << objects.err;
  EXPECT_EQ(objects.err, text.err);
  EXPECT_EQ(Quillet("--decode --format text --all trace.txt").out, text.out);

  // The text's messages: each after its "=== line N ===".
  std::vector<std::pair<int, std::vector<std::string>>> messages;
  for (const std::string& line : SplitLines(text.out, "\r\n")) {
    int number = 0;
    if (std::sscanf(line.c_str(), "=== line %d ===", &number) == 1) messages.push_back({number, {}});
    else if (!messages.empty()) messages.back().second.push_back(line);
  }
  // Objects end in LF, the text's lines in CR LF. The equal counts asserted next are what allow
  // one index to serve both lists, and the minimum covers the fixed index 5 below.
  const std::vector<std::string> lines = SplitLines(objects.out, "\n");
  ASSERT_EQ(lines.size(), messages.size());
  ASSERT_GE(lines.size(), 7u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const json object = json::parse(lines[i]);
    EXPECT_EQ(schema.Errors(object), "");
    EXPECT_EQ(object["line"], messages[i].first);
    EXPECT_EQ(object["lines"].get<std::vector<std::string>>(), messages[i].second);
  }
  const json first = json::parse(lines[0]);
  EXPECT_EQ(first["kind"], "header");
  EXPECT_EQ(first["number"], 1);
  EXPECT_EQ(first["identity"], "1 SETUP");
  EXPECT_EQ(first["path"], "0003");
  EXPECT_EQ(first["user"], "0a0b0c0d");
  // The check itself sees what the schema forbids.
  json broken = first;
  // A checker that accepted everything would pass the loop above. A missing required key and a bit
  // number of 8 must therefore both be refused.
  broken.erase("lines");
  EXPECT_NE(schema.Errors(broken), "");
  broken = first;
  broken["items"][0]["bit"] = 8;
  EXPECT_NE(schema.Errors(broken), "");
  const json mbid = json::parse(lines[5]);
  EXPECT_EQ(mbid["kind"], "mbid");
  // The identifier is a JSON number, 33, not the hexadecimal text of the trace.
  EXPECT_EQ(mbid["mbid"], 0x21);
}

// With several traces every object names its trace and is otherwise the object of its trace
// alone; with one, no object has the key.
TEST_F(JsonOutput, SeveralTracesPutTheirNameOnEveryObject) {
  // The copy has the same content under another name, so the two halves of the output may differ
  // in nothing but the trace key.
  const SchemaCheck schema(json::parse(testsupport::ReadFileBytes(std::string(QUILLET_SOURCE_DIR) + "/docs/decode.schema.json")));
  fs::copy_file(fs::path(dir.path) / "trace.txt", fs::path(dir.path) / "copy.txt");
  const std::vector<std::string> alone = SplitLines(Quillet("--decode --format json trace.txt").out, "\n");
  const testsupport::CommandResult both = Quillet("--decode --format json trace.txt copy.txt");
  ASSERT_EQ(both.status, 0) << both.err;
  const std::vector<std::string> lines = SplitLines(both.out, "\n");
  ASSERT_EQ(lines.size(), 2 * alone.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    json object = json::parse(lines[i]);
    EXPECT_EQ(schema.Errors(object), "");
    EXPECT_EQ(object["trace"], i < alone.size() ? "trace.txt" : "copy.txt");
    // A number in place of the name must be refused, which shows that the schema describes the key
    // and does not merely let it through. It is then removed for the comparison with the object
    // written for one trace.
    object["trace"] = 1;
    EXPECT_NE(schema.Errors(object), "");
    object.erase("trace");
    // The objects of the second trace follow those of the first, so the remainder finds the
    // counterpart: with 7 objects alone, index 9 is compared with index 2.
    const json single = json::parse(alone[i % alone.size()]);
    EXPECT_FALSE(single.contains("trace"));
    EXPECT_EQ(object, single);
  }
}

// The standard DSS1 reading's items: the same as its text, placed on their bits, a malformation
// a warning of number 0 inside its item and in the message's list, the exit status untouched.
TEST_F(JsonOutput, TheStandardDss1ReadingFollowsTheSchemaWithItsProblemsAsWarnings) {
  const SchemaCheck schema(json::parse(testsupport::ReadFileBytes(std::string(QUILLET_SOURCE_DIR) + "/docs/decode.schema.json")));
  const testsupport::CommandResult text = Quillet("--decode --dss1 standard --line 14 trace.txt");
  const testsupport::CommandResult objects = Quillet("--decode --dss1 standard --format json --line 14 trace.txt");
  ASSERT_EQ(objects.status, 0) << objects.err;
  const json object = json::parse(objects.out);
  EXPECT_EQ(schema.Errors(object), "");
  // Blank lines that end the text output are not part of the object's lines, so they are taken off
  // before comparing.
  std::vector<std::string> textLines = SplitLines(text.out, "\r\n");
  while (!textLines.empty() && textLines.back().empty()) textLines.pop_back();
  EXPECT_EQ(object["lines"].get<std::vector<std::string>>(), textLines);
  const json& items = object["items"];
  // In DSS1 the flag is the top bit of the third octet. Byte 2 thus counts from zero, and with
  // order "big" bit 0 is the most significant one.
  EXPECT_EQ(items[2]["name"], "Call reference flag");
  EXPECT_EQ(items[2]["byte"], 2);
  EXPECT_EQ(items[2]["bit"], 0);
  EXPECT_EQ(items[2]["bits"], 1);
  EXPECT_EQ(items[2]["order"], "big");
  // Points into object, which must stay alive and unchanged while it is used. If several items
  // matched, the last would be taken.
  const json* facility = nullptr;
  for (const json& item : items)
    if (item["name"] == "IE" && item["value"] == "1C") facility = &item;
  ASSERT_NE(facility, nullptr);
  EXPECT_EQ((*facility)["meaning"], "Facility");
  // 1C is the element's identifier and 09 its length, covering the nine octets from 11 to 03. The
  // profile octet 11h is 0001 0001 in binary: its top bit, the extension bit, is 0, and this is
  // what the warning below reports.
  EXPECT_EQ((*facility)["bytes"], "1c0911a106020101020103");
  const json& profile = (*facility)["children"][2];
  EXPECT_EQ(profile["name"], "Protocol profile");
  EXPECT_EQ(profile["kind"], "group");
  EXPECT_EQ(profile["children"][0]["kind"], "warning");
  EXPECT_EQ(profile["children"][0]["number"], 0);
  ASSERT_EQ(object["warnings"].size(), 1u);
  EXPECT_EQ(object["warnings"][0]["lines"][0], "extension bit of the protocol profile octet is 0");
}

TEST_F(JsonOutput, AWarningIsInTheObjectAndOnStandardErrorWithTheSameStatus) {
  const std::string sample = testsupport::ReadFileBytes("trace.txt");
  // Without a final LF the broken header would join the sample's last line, and the line number
  // computed below would be wrong.
  ASSERT_EQ(sample.back(), '\n');
  testsupport::WriteFileBytes("trace.txt", sample + BrokenMessage);
  const SchemaCheck schema(json::parse(testsupport::ReadFileBytes(std::string(QUILLET_SOURCE_DIR) + "/docs/decode.schema.json")));
  const std::string line = std::to_string(std::count(sample.begin(), sample.end(), '\n') + 1);
  const testsupport::CommandResult text = Quillet("--decode --line " + line + " trace.txt");
  const testsupport::CommandResult object = Quillet("--decode --format json --line " + line + " trace.txt");
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(object.status, 1);
  EXPECT_EQ(object.err, text.err);
  const json parsed = json::parse(object.out);
  EXPECT_EQ(schema.Errors(parsed), "");
  ASSERT_EQ(parsed["warnings"].size(), 1u) << object.out;
  // Unlike the number 0 of the standard DSS1 reading, this warning also sets the exit status to 1
  // and appears on standard error.
  EXPECT_EQ(parsed["warnings"][0]["number"], 13);
  EXPECT_EQ(parsed["items"].back()["kind"], "warning");
}

// Code page 437 text keeps every byte: controls escaped, FFh apart from the blank.
TEST(JsonString, EveryByteComesBackFromTheParser) {
  // Holds all 256 byte values in order, so after decoding, the index of a character is the byte it
  // came from. NUL is among them, which is why the text is built as a std::string.
  std::string text;
  for (int byte = 0; byte < 256; ++byte) text += static_cast<char>(byte);
  std::string quoted;
  AppendJsonString(quoted, text);
  // Decodes the UTF-8 by hand into code points, one element for each original byte. The
  // continuation bytes are read without a check because the parser has already refused malformed
  // UTF-8.
  const std::u32string back = [&] {
    std::u32string decoded;
    const std::string utf8 = json::parse(quoted).get<std::string>();
    for (std::size_t at = 0; at < utf8.size();) {
      const auto lead = static_cast<unsigned char>(utf8[at]);
      const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      // The mask keeps the payload bits of the lead byte, 1Fh for a sequence of two. C3 A9 gives
      // 3, then 3 shifted by six with 29h added: E9h, the é expected for byte 82h.
      char32_t ch = length == 1 ? lead : lead & (0x3F >> (length - 1));
      for (std::size_t k = 1; k < length; ++k) ch = ch << 6 | (static_cast<unsigned char>(utf8[at + k]) & 0x3F);
      decoded += ch;
      at += length;
    }
    return decoded;
  }();
  ASSERT_EQ(back.size(), 256u);
  for (char32_t ch = 0; ch < 0x80; ++ch) EXPECT_EQ(back[ch], ch);
  EXPECT_EQ(back[0x82], U'\u00E9');   // é
  // FFh becomes the no-break space, so it stays distinct from the blank at 20h. The set below
  // extends this to every byte: 256 different characters mean that no two were merged.
  EXPECT_EQ(back[0xFF], U'\u00A0');
  EXPECT_EQ(std::set<char32_t>(back.begin(), back.end()).size(), 256u);
}

// An unknown format, a format without --decode and a format given twice are all refused before
// anything is written to standard output, and the message names the option.
TEST_F(JsonOutput, AnUnknownFormatIsACommandLineError) {
  for (const char* arguments : {"--decode --format xml trace.txt", "--format json trace.txt",
                                "--decode --format json --format text trace.txt"}) {
    SCOPED_TRACE(arguments);
    const testsupport::CommandResult r = Quillet(arguments);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find("--format"), std::string::npos) << r.err;
  }
}

}  // namespace
