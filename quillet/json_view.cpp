/*
 * Builds the JSON text of one decoded message by appending to a single string, with no tree of
 * JSON values in between. AppendNumber and AppendText end each member with a comma, and EndObject
 * takes the last one back, so a member can be added without knowing whether another follows.
 * Arrays work the other way round and put the comma before each element but the first. MessageJson
 * walks the item tree from the children of its root, following child indexes through groups, and
 * then walks it again to gather the warnings into a flat list.
 */
#include "quillet/json_view.h"

#include "decoding/warnings.h"
#include "platform/cp437.h"

namespace {

constexpr char HexDigits[] = "0123456789abcdef";

// Two lowercase digits per byte, high half first: the bytes 0x0A 0xFF become "0aff". A count of
// zero gives an empty JSON string without reading bytes. No comma is written, so callers add their
// own.
void AppendHex(std::string& out, const std::uint8_t* bytes, std::size_t count) {
  out += '"';
  for (std::size_t i = 0; i < count; ++i) {
    out += HexDigits[bytes[i] >> 4];
    out += HexDigits[bytes[i] & 0x0F];
  }
  out += '"';
}

// The key goes out unescaped, so it must hold no quote, backslash or control character; the
// callers here pass literals.
void AppendKey(std::string& out, std::string_view key) {
  out += '"';
  out += key;
  out += "\":";
}

void AppendNumber(std::string& out, std::string_view key, std::int64_t value) {
  AppendKey(out, key);
  out += std::to_string(value);
  out += ',';
}

void AppendText(std::string& out, std::string_view key, std::string_view value) {
  AppendKey(out, key);
  AppendJsonString(out, value);
  out += ',';
}

void EndObject(std::string& out) {
  // Callers have already written the opening brace, so back() has a character to look at. After an
  // array the last character is a bracket and nothing is removed.
  if (out.back() == ',') out.pop_back();
  out += '}';
}

const char* KindName(decoding::ItemKind kind) {
  switch (kind) {
    case decoding::ItemKind::Group: return "group";
    case decoding::ItemKind::Warning: return "warning";
    // Shares the return below the switch, so a value outside the three kinds also comes out as
    // "field".
    case decoding::ItemKind::Field: break;
  }
  return "field";
}

void AppendWarning(std::string& out, const decoding::DecodedItem& w) {
  out += '{';
  AppendText(out, "kind", "warning");
  AppendText(out, "buffer", w.buffer == decoding::ItemBuffer::User ? "user" : "data");
  AppendNumber(out, "number", w.warningNumber);
  AppendNumber(out, "code", w.warningCode);
  AppendKey(out, "lines");
  out += '[';
  for (std::size_t i = 0; i < w.warningLines.size(); ++i) {
    if (i > 0) out += ',';
    AppendJsonString(out, w.warningLines[i]);
  }
  out += ']';
  EndObject(out);
}

void AppendItem(std::string& out, const decoding::ItemTree& tree, const decoding::DecodedItem& item) {
  // A warning has its own set of keys, so it leaves before the common ones are written.
  if (item.kind == decoding::ItemKind::Warning) {
    AppendWarning(out, item);
    return;
  }
  out += '{';
  AppendText(out, "kind", KindName(item.kind));
  AppendText(out, "name", item.name);
  AppendText(out, "value", item.value);
  AppendText(out, "meaning", item.meaning);
  AppendText(out, "buffer", item.buffer == decoding::ItemBuffer::User ? "user" : "data");
  AppendNumber(out, "byte", item.byteOffset);
  AppendNumber(out, "bit", item.bitOffset);
  AppendNumber(out, "bits", item.widthBits);
  AppendText(out, "order", item.bigEndian ? "big" : "little");
  AppendKey(out, "bytes");
  AppendHex(out, item.bytes.data(), item.bytes.size());
  out += ',';
  // A group gets the children key even when it has none, as an empty array; other kinds have no
  // such key, and EndObject then removes the comma written after bytes.
  if (item.kind == decoding::ItemKind::Group) {
    AppendKey(out, "children");
    out += '[';
    for (std::size_t i = 0; i < item.children.size(); ++i) {
      if (i > 0) out += ',';
      // Children are indexes that only this tree can resolve, hence the tree parameter passed down
      // each level. The recursion goes as deep as the groups are nested.
      AppendItem(out, tree, tree.At(item.children[i]));
    }
    out += ']';
  }
  EndObject(out);
}

// Every warning of the tree, in the order they happened.
void CollectWarnings(const decoding::ItemTree& tree, const decoding::DecodedItem& item, std::vector<const decoding::DecodedItem*>& into) {
  for (std::uint32_t child : item.children) {
    const decoding::DecodedItem& c = tree.At(child);
    // Pushed before its own children are visited, which keeps a parent ahead of what lies below
    // it. The pointers lead into the tree and hold only while it is unchanged.
    if (c.kind == decoding::ItemKind::Warning) into.push_back(&c);
    CollectWarnings(tree, c, into);
  }
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (char ch : text) {
    // char may be signed; without the cast, bytes from 0x80 up would be negative and pass the test
    // for control bytes.
    const auto byte = static_cast<std::uint8_t>(ch);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += ch;
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\u00";
      out += HexDigits[byte >> 4];
      out += HexDigits[byte & 0x0F];
    } else if (byte < 0x80) {
      out += ch;
    } else {
      // The screen shows FFh as a blank; the text keeps it apart from one, as the no-break space.
      platform::AppendUtf8(out, byte == 0xFF ? char32_t{0xA0} : platform::Cp437Glyph(byte));
    }
  }
  out += '"';
}

std::string MessageJson(std::int64_t startLine, const decoding::TraceMessage& m, const decoding::ItemTree& items,
                        const std::vector<std::string>& lines, const std::string* trace) {
  std::string out = "{";
  // A null trace leaves the key out altogether.
  if (trace) AppendText(out, "trace", *trace);
  AppendNumber(out, "line", startLine);
  // A message number of zero marks the message as one known by its MBID; it gets the mbid key in
  // place of the header fields.
  if (m.MessageNumber != 0) {
    AppendText(out, "kind", "header");
    AppendNumber(out, "number", m.MessageNumber);
    AppendText(out, "identity", m.Identity.view());
    AppendNumber(out, "length", m.LengthByte);
    AppendText(out, "path", m.Path);
    AppendNumber(out, "bufferSize", m.UserbufferSize);
  } else {
    AppendText(out, "kind", "mbid");
    AppendNumber(out, "mbid", m.MbidNumber);
  }
  AppendKey(out, "data");
  AppendHex(out, items.dataBytes.data(), items.dataBytes.size());
  out += ',';
  AppendKey(out, "user");
  AppendHex(out, items.userBytes.data(), items.userBytes.size());
  out += ',';
  AppendKey(out, "items");
  out += '[';
  // The root itself is not written; its children become the top level of the items array.
  const decoding::DecodedItem& root = items.Root();
  for (std::size_t i = 0; i < root.children.size(); ++i) {
    if (i > 0) out += ',';
    AppendItem(out, items, items.At(root.children[i]));
  }
  out += "],";
  std::vector<const decoding::DecodedItem*> warnings;
  CollectWarnings(items, root, warnings);
  AppendKey(out, "warnings");
  out += '[';
  for (std::size_t i = 0; i < warnings.size(); ++i) {
    if (i > 0) out += ',';
    AppendWarning(out, *warnings[i]);
  }
  out += "],";
  AppendKey(out, "lines");
  out += '[';
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += ',';
    AppendJsonString(out, lines[i]);
  }
  // The last member, so no comma follows and the brace closes the object without EndObject.
  out += ']';
  out += '}';
  return out;
}
