/*
 * Extracts readable text from the XML parts of an office archive. office_text_extract opens the
 * archive and picks the reader: Word becomes Markdown-like lines and table rows, Excel one CSV
 * block per sheet, PowerPoint one section per slide. The readers walk XML tokens in a single pass,
 * with flags recording which element they are in, and their output gathers in a TextSink. Once the
 * sink is full, the sheet and slide loops stop early, and finish() trims the text and cuts it to
 * the limit. A part that is absent is passed over, while one that fails to read ends the whole
 * extraction with its error.
 */
#include "chat_files/office_text.hpp"

#include <algorithm>
#include <map>
#include <vector>

#include "chat_files/office_xml.hpp"
#include "chat_files/office_zip.hpp"
#include "common/unicode_text.hpp"
#include "common/utf8.hpp"

namespace zuvo::chat_files {

namespace {

using Kind = XmlToken::Kind;

// Also matches a self-closing element; is_open is the test for an element that will have content
// and an end.
bool is_start(const XmlToken& token, std::string_view name) { return token.kind == Kind::Start && token.name == name; }
bool is_open(const XmlToken& token, std::string_view name) { return is_start(token, name) && !token.self_closing; }
bool is_end(const XmlToken& token, std::string_view name) { return token.kind == Kind::End && token.name == name; }

// The range from tab to carriage return also covers line feed, vertical tab and form feed.
bool is_ascii_white(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Byte offset just past the leading white space of `text`.
std::size_t white_prefix(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (!is_ascii_white(byte)) break;
      ++i;
      continue;
    }
    auto decoded = decode_utf8_at(text, i);
    // An invalid sequence counts as text, not as white space, so it ends the run.
    if (!decoded.valid || !is_white_space(decoded.code)) break;
    i += decoded.length;
  }
  return i;
}

// True for empty text as well.
bool is_white_only(std::string_view text) { return white_prefix(text) == text.size(); }

// `text` (valid UTF-8) without its trailing white space, scanned from the end.
std::string_view trim_end_unicode(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    auto byte = static_cast<unsigned char>(text[end - 1]);
    if (byte < 0x80) {
      if (!is_ascii_white(byte)) break;
      --end;
      continue;
    }
    // Steps back over UTF-8 continuation bytes (binary 10xxxxxx) to the lead byte, so that the
    // whole character is decoded and removed as one.
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    auto decoded = decode_utf8_at(text, start);
    if (!decoded.valid || !is_white_space(decoded.code)) break;
    end = start;
  }
  return text.substr(0, end);
}

// The front goes first, so a text of nothing but white space is already empty when its end is
// scanned.
std::string_view trim_unicode(std::string_view text) { return trim_end_unicode(text.substr(white_prefix(text))); }

// The byte length of the first `chars` characters of valid UTF-8 (all of it when shorter).
std::size_t prefix_bytes(std::string_view text, std::uint64_t chars) {
  std::size_t i = 0;
  for (std::uint64_t n = 0; n < chars && i < text.size(); ++n) i += decode_utf8_at(text, i).length;
  return i;
}

// An unsigned decimal number, a leading '+' accepted; none for a lone sign, no digits or overflow.
std::optional<std::uint64_t> parse_unsigned(std::string_view digits) {
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    auto d = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying: value * 10 + d fits exactly when value is at most (UINT64_MAX - d)
    // / 10, so the next line cannot wrap.
    if (value > (UINT64_MAX - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  return value;
}

// 1 gives "1 sheet"; 0 and 2 give "0 sheets" and "2 sheets".
std::string count_text(std::size_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

// The growing text. It knows when it holds more than the kept characters (counted from its first
// non-blank one) followed by more than white space: from then on nothing further can change the
// result, so the remaining parts are skipped (a few shared strings repeated in thousands of cells
// must not expand to gigabytes).
class TextSink {
 public:
  // Stores the chunk whole, even when it goes over the limit; only the counting stops once the
  // sink is full. The count carries on from one chunk to the next.
  void append(std::string_view chunk) {
    text_.append(chunk);
    if (full_) return;
    std::size_t i = 0;
    while (i < chunk.size()) {
      auto byte = static_cast<unsigned char>(chunk[i]);
      bool white = false;
      if (byte < 0x80) {
        white = is_ascii_white(byte);
        ++i;
      } else {
        auto decoded = decode_utf8_at(chunk, i);
        i += decoded.length;
        white = decoded.valid && is_white_space(decoded.code);
      }
      // finish() trims leading white space, so counting it here would make the sink full too soon.
      if (!started_ && white) continue;
      started_ = true;
      // White space past the limit does not fill the sink, because finish() may still trim it as
      // the text's end. Only a visible character there proves that a cut is needed.
      if (++counted_ > kOfficeTextChars && !white) {
        full_ = true;
        return;
      }
    }
  }
  bool full() const { return full_; }
  std::string& text() { return text_; }

 private:
  std::string text_;
  std::uint64_t counted_ = 0;
  bool started_ = false;
  bool full_ = false;
};

// --- Word ---

std::string word_style_prefix(std::string_view value, const std::string& prefix) {
  // Maps a paragraph style to a Markdown prefix: "Title" gives "# " and "Heading 2" gives "## ".
  // Any other style, or a heading without a readable number, returns the prefix passed in, so a
  // list marker found earlier survives.
  std::string lowered(value);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lowered == "title") return "# ";
  if (lowered.size() < 7 || !lowered.starts_with("heading")) return prefix;
  auto level = parse_unsigned(trim_unicode(std::string_view(lowered).substr(7)));
  if (!level) return prefix;
  // Markdown has six heading levels, so "heading 9" gets six marks and "heading 0" gets one.
  std::uint64_t n = std::clamp<std::uint64_t>(*level, 1, 6);
  return std::string(n, '#') + " ";
}

// Lines ending at line feeds (a carriage return before one dropped); of consecutive blank lines
// only the first stays.
std::string collapse_blank_lines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool previous_blank = false;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? text.size() : end + 1;
    // Only a carriage return directly before a line feed belongs to the line end; one at the very
    // end of the text stays.
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    bool blank = is_white_only(line);
    if (blank && previous_blank) continue;
    previous_blank = blank;
    out.append(line);
    // The last line gets a line feed too, even if the input had none.
    out.push_back('\n');
  }
  return out;
}

// Builds one paragraph at a time and files it at its end tag: into the current cell when inside a
// table cell, otherwise into the document as a line. Cells gather into `row`, which is written out
// when the table row ends.
std::string word_text(std::string_view xml) {
  std::string doc, paragraph, prefix, cell;
  std::vector<std::string> row;
  std::size_t depth = 0;
  bool in_text = false;
  XmlTokenizer tokens(xml);
  for (auto token = tokens.next(); token.kind != Kind::Eof; token = tokens.next()) {
    if (token.kind == Kind::Text) {
      // Text outside w:t, such as the white space between elements, is not part of the document's
      // wording.
      if (in_text) paragraph += token.text;
    } else if (token.kind == Kind::Start) {
      if (token.name == "w:p") {
        paragraph.clear();
        prefix.clear();
      } else if (token.name == "w:t") {
        // A self-closing w:t encloses nothing, so it must not switch text collection on.
        in_text = in_text || !token.self_closing;
      } else if (token.name == "w:tab") {
        paragraph.push_back('\t');
      } else if (token.name == "w:br" || token.name == "w:cr") {
        paragraph.push_back('\n');
      } else if (token.name == "w:numPr") {
        // The list marker applies only when no style has set a prefix, so a heading that is also
        // numbered stays a heading. With the style coming second, word_style_prefix replaces the
        // marker for headings and keeps it for other styles.
        if (prefix.empty()) prefix = "- ";
      } else if (token.name == "w:pStyle") {
        if (auto value = xml_attribute(token.attributes, "w:val")) prefix = word_style_prefix(*value, prefix);
      } else if (token.name == "w:tc" && !token.self_closing) {
        ++depth;
        cell.clear();
      }
    } else if (token.name == "w:t") {
      in_text = false;
    } else if (token.name == "w:p") {
      std::string line = prefix + std::string(trim_end_unicode(paragraph));
      if (depth > 0) {
        auto trimmed = trim_unicode(line);
        // Joins the paragraphs of a cell with one space, since a table row has to stay on one
        // line: "a" and "b" become "a b". Empty paragraphs add no space.
        if (!cell.empty() && !trimmed.empty()) cell.push_back(' ');
        cell.append(trimmed);
      } else {
        doc += line;
        doc.push_back('\n');
      }
      paragraph.clear();
      prefix.clear();
    } else if (token.name == "w:tc") {
      if (depth > 0) --depth;
      std::string escaped;
      for (char c : cell) {
        // An unescaped bar would read as a cell border in the table row.
        if (c == '|') escaped.push_back('\\');
        escaped.push_back(c);
      }
      row.push_back(std::move(escaped));
      cell.clear();
    } else if (token.name == "w:tr") {
      doc += "| ";
      // Cells "a" and "b" give "| a | b |".
      for (std::size_t i = 0; i < row.size(); ++i) {
        if (i > 0) doc += " | ";
        doc += row[i];
      }
      doc += " |\n";
      row.clear();
    } else if (token.name == "w:tbl") {
      // An empty line sets the table off from the text that follows; collapse_blank_lines removes
      // any surplus.
      doc.push_back('\n');
    }
  }
  return collapse_blank_lines(doc);
}

// --- Excel ---

constexpr std::size_t kLastColumn = 1024;
// A row whose cells hold more bytes than this already holds more characters than the text keeps.
constexpr std::size_t kRowBytes = 4 * (kOfficeTextChars + 1);

// Cells refer to these strings by position, so the list must keep one entry for each si element,
// empty ones included. Text split over several t elements is joined.
std::vector<std::string> shared_strings(std::string_view xml) {
  std::vector<std::string> strings;
  std::string current;
  bool in_text = false;
  bool in_phonetic = false;
  XmlTokenizer tokens(xml);
  for (auto token = tokens.next(); token.kind != Kind::Eof; token = tokens.next()) {
    if (token.kind == Kind::Text) {
      // Phonetic runs (rPh) repeat the string as a reading aid and would otherwise be mixed into
      // it.
      if (in_text && !in_phonetic) current += token.text;
    } else if (is_start(token, "si")) {
      // No end tag will push this entry, so it is added here; leaving it out would shift the index
      // of the strings after it.
      if (token.self_closing) strings.emplace_back();
      current.clear();
    } else if (is_end(token, "si")) {
      strings.push_back(std::move(current));
      current.clear();
    } else if (is_open(token, "t")) {
      in_text = true;
    } else if (is_end(token, "t")) {
      in_text = false;
    } else if (is_open(token, "rPh")) {
      in_phonetic = true;
    } else if (is_end(token, "rPh")) {
      in_phonetic = false;
    }
  }
  return strings;
}

// Turns the letters of a cell reference into a zero-based column: "A1" is 0, "C7" is 2 and "AA1"
// is 26 (1 * 26 + 1, less 1). A reference that is missing or has no leading letters gives the
// fallback.
std::size_t column_of(const std::optional<std::string>& reference, std::size_t fallback) {
  if (!reference) return fallback;
  std::size_t value = 0;
  std::size_t letters = 0;
  for (char c : *reference) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') break;
    ++letters;
    // Capping at each step keeps a long run of letters from overflowing; "ZZZ1" ends at 1025 and
    // so returns 1024.
    value = std::min<std::size_t>(value * 26 + static_cast<std::size_t>(c - 'A' + 1), kLastColumn + 1);
  }
  return letters == 0 ? fallback : value - 1;
}

// Quotes a cell only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: a"b becomes "a""b".
std::string csv_field(const std::string& cell) {
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string out = "\"";
  for (char c : cell) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

// The cells of one sheet row, placed by column with gaps left empty. sheet_text reuses a single
// object and clears it at both ends of a row element.
class SheetRow {
 public:
  std::size_t size() const { return cells_.size(); }
  void clear() {
    cells_.clear();
    bytes_ = 0;
  }
  void store(std::size_t column, std::string value) {
    // Columns beyond the last index share its slot, where the latest value stays, so one far-off
    // reference cannot make the row huge.
    column = std::min(column, kLastColumn);
    // Past the bound the line is longer than the kept text already; more would only cost memory.
    if (bytes_ > kRowBytes) value.clear();
    // Cuts on a character boundary and keeps one character more than the limit, so the sink can
    // still notice that the text runs over.
    if (value.size() > kOfficeTextChars + 1) value.resize(prefix_bytes(value, kOfficeTextChars + 1));
    bytes_ += value.size();
    if (cells_.size() <= column) cells_.resize(column + 1);
    cells_[column] = std::move(value);
  }
  // The CSV line, or none when every cell is empty.
  std::optional<std::string> line() const {
    // Searching from the end drops trailing empty cells while keeping inner ones: "a", "", "b", ""
    // gives "a,,b".
    auto last = std::find_if(cells_.rbegin(), cells_.rend(), [](const std::string& c) { return !c.empty(); });
    if (last == cells_.rend()) return std::nullopt;
    std::size_t count = static_cast<std::size_t>(cells_.rend() - last);
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) out.push_back(',');
      out += csv_field(cells_[i]);
    }
    return out;
  }

 private:
  std::vector<std::string> cells_;
  std::size_t bytes_ = 0;
};

// Type "s" holds an index into the shared strings, and an unreadable or too large index gives an
// empty cell. Type "b" becomes TRUE only for "1". Other types, and cells without one, keep their
// raw value.
std::string cell_value(const std::optional<std::string>& type, const std::string& value,
                       const std::vector<std::string>& strings) {
  if (type == "b") return trim_unicode(value) == "1" ? "TRUE" : "FALSE";
  if (type == "s") {
    auto index = parse_unsigned(trim_unicode(value));
    return index && *index < strings.size() ? strings[*index] : std::string();
  }
  return value;
}

// Streams one sheet into the sink row by row, and stops reading as soon as the sink is full.
void sheet_text(std::string_view xml, const std::vector<std::string>& strings, TextSink& sink) {
  SheetRow row;
  std::size_t column = 0;
  std::optional<std::string> type;
  std::string value;
  bool in_value = false;
  bool first_line = true;
  XmlTokenizer tokens(xml);
  for (auto token = tokens.next(); token.kind != Kind::Eof && !sink.full(); token = tokens.next()) {
    if (token.kind == Kind::Text) {
      if (in_value) value += token.text;
    } else if (is_start(token, "row")) {
      row.clear();
    } else if (is_end(token, "row")) {
      if (auto line = row.line()) {
        // The separator goes before each line but the first, so rows without content leave no
        // blank lines.
        if (!first_line) sink.append("\n");
        sink.append(*line);
        first_line = false;
      }
      row.clear();
    } else if (is_start(token, "c")) {
      // A cell without a reference goes right after the last stored column.
      column = column_of(xml_attribute(token.attributes, "r"), row.size());
      type = xml_attribute(token.attributes, "t");
      value.clear();
      // Stored although empty, because that extends the row and so places a following cell that
      // has no reference.
      if (token.self_closing) row.store(column, {});
    } else if (is_open(token, "v") || is_open(token, "t")) {
      in_value = true;
    } else if (is_end(token, "v") || is_end(token, "t")) {
      in_value = false;
    } else if (is_end(token, "c")) {
      row.store(column, cell_value(type, value, strings));
    }
  }
  sink.append("\n");
}

// Links three parts: the workbook lists sheets by relationship id, the relationships map an id to
// a part name, and the shared strings fill in the cells. The returned text is the sheet count.
Result<std::optional<std::string>> excel_text(const OfficeArchive& archive, TextSink& sink) {
  auto strings_xml = office_read_part(archive, "xl/sharedStrings.xml");
  if (!strings_xml) return fail(strings_xml.error());
  std::vector<std::string> strings = *strings_xml ? shared_strings(**strings_xml) : std::vector<std::string>{};
  auto workbook = office_read_part(archive, "xl/workbook.xml");
  if (!workbook) return fail(workbook.error());
  auto rels = office_read_part(archive, "xl/_rels/workbook.xml.rels");
  if (!rels) return fail(rels.error());

  std::map<std::string, std::string> targets;
  if (*rels) {
    XmlTokenizer tokens(**rels);
    for (auto token = tokens.next(); token.kind != Kind::Eof; token = tokens.next()) {
      if (!is_start(token, "Relationship")) continue;
      auto id = xml_attribute(token.attributes, "Id");
      auto target = xml_attribute(token.attributes, "Target");
      if (!id || !target) continue;
      std::string_view part = *target;
      while (part.starts_with('/')) part.remove_prefix(1);
      // Brings targets to full part names: "worksheets/sheet1.xml" and "/xl/worksheets/sheet1.xml"
      // both become "xl/worksheets/sheet1.xml".
      targets[*id] = part.starts_with("xl/") ? std::string(part) : "xl/" + std::string(part);
    }
  }
  std::vector<std::pair<std::string, std::string>> sheets;  // name, part
  if (*workbook) {
    XmlTokenizer tokens(**workbook);
    for (auto token = tokens.next(); token.kind != Kind::Eof; token = tokens.next()) {
      if (!is_start(token, "sheet")) continue;
      auto name = xml_attribute(token.attributes, "name").value_or("Sheet " + std::to_string(sheets.size() + 1));
      auto id = xml_attribute(token.attributes, "r:id");
      auto target = id ? targets.find(*id) : targets.end();
      // A sheet whose id leads to no part is dropped, and so is missing from the count too.
      if (target != targets.end()) sheets.emplace_back(std::move(name), target->second);
    }
  }
  for (const auto& [name, part] : sheets) {
    // Ends the reading only; the count returned below still covers the sheets not reached.
    if (sink.full()) break;
    auto xml = office_read_part(archive, part);
    if (!xml) return fail(xml.error());
    if (!*xml) continue;
    sink.append("## Sheet: " + name + "\n\n");
    sheet_text(**xml, strings, sink);
  }
  return count_text(sheets.size(), "sheet");
}

// --- PowerPoint ---

std::vector<std::string> slide_parts(const OfficeArchive& archive) {
  constexpr std::string_view kHead = "ppt/slides/slide";
  constexpr std::string_view kTail = ".xml";
  std::vector<std::pair<std::uint64_t, std::string>> found;
  for (auto& name : archive.entry_names()) {
    std::string_view view = name;
    // The length test rules out names in which head and tail would overlap, which would make the
    // substr length below wrap around.
    if (view.size() < kHead.size() + kTail.size() || !view.starts_with(kHead) || !view.ends_with(kTail)) continue;
    auto number = parse_unsigned(view.substr(kHead.size(), view.size() - kHead.size() - kTail.size()));
    if (number) found.emplace_back(*number, std::move(name));
  }
  // Sorts by number, not by name, so slide2 comes before slide10.
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (auto& entry : found) names.push_back(std::move(entry.second));
  return names;
}

// Collects the a:t text of each paragraph and joins the paragraphs with line feeds; blank ones are
// left out.
std::string slide_text(std::string_view xml) {
  std::string paragraph, out;
  bool in_text = false;
  bool first = true;
  XmlTokenizer tokens(xml);
  for (auto token = tokens.next(); token.kind != Kind::Eof; token = tokens.next()) {
    if (token.kind == Kind::Text) {
      if (in_text) paragraph += token.text;
    } else if (is_open(token, "a:t")) {
      in_text = true;
    } else if (is_end(token, "a:t")) {
      in_text = false;
    } else if (is_start(token, "a:br")) {
      paragraph.push_back('\n');
    } else if (is_end(token, "a:p")) {
      if (!is_white_only(paragraph)) {
        if (!first) out.push_back('\n');
        out.append(trim_end_unicode(paragraph));
        first = false;
      }
      paragraph.clear();
    }
  }
  return out;
}

// Headings count the slides in order instead of using their file numbers, so slide2 and slide5
// alone become "Slide 1" and "Slide 2". An absent part still gets its heading, with no text below
// it.
Result<std::optional<std::string>> powerpoint_text(const OfficeArchive& archive, TextSink& sink) {
  auto slides = slide_parts(archive);
  std::size_t n = 0;
  for (const auto& part : slides) {
    if (sink.full()) break;
    auto xml = office_read_part(archive, part);
    if (!xml) return fail(xml.error());
    sink.append("## Slide " + std::to_string(++n) + "\n\n" + (*xml ? slide_text(**xml) : std::string()) + "\n\n");
  }
  return count_text(slides.size(), "slide");
}

// Trimmed, and cut with the note past the kept characters.
std::string finish(std::string_view text) {
  // Trimming before counting matches TextSink, which starts its count at the first visible
  // character.
  text = trim_unicode(text);
  std::size_t kept = prefix_bytes(text, kOfficeTextChars);
  if (kept == text.size()) return std::string(text);
  std::string out(text.substr(0, kept));
  out += kOfficeCutNote;
  return out;
}

}  // namespace

// Any kind other than "word" or "excel" is read as PowerPoint, so the caller has to pass one of
// the three. For Word, `parts` stays unset.
Result<OfficeText> office_text_extract(const std::filesystem::path& path, std::string_view kind) {
  auto archive = OfficeArchive::open(path);
  if (!archive) return fail(archive.error());
  TextSink sink;
  OfficeText result;
  if (kind == "word") {
    auto xml = office_read_part(*archive, "word/document.xml");
    if (!xml) return fail(xml.error());
    // The Word text is built in full before it reaches the sink, so here only finish() applies the
    // limit.
    if (*xml) sink.append(word_text(**xml));
  } else {
    auto parts = kind == "excel" ? excel_text(*archive, sink) : powerpoint_text(*archive, sink);
    if (!parts) return fail(parts.error());
    result.parts = std::move(*parts);
  }
  result.text = finish(sink.text());
  return result;
}

}  // namespace zuvo::chat_files
