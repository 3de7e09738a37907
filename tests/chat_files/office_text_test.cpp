// Office text: Word, Excel and PowerPoint parts written into real archives, the cut, bombs, broken
// archives and parts, and the description of attached office files.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "chat_files/chat_file.hpp"
#include "chat_files/office_text.hpp"
#include "chat_files/office_zip.hpp"
#include "chat_files/zip_writer.hpp"
#include "support/temp_folder.hpp"

namespace zuvo::chat_files {
namespace {

namespace fs = std::filesystem;
using testing::ZipEntries;

// Small office documents are put together from XML strings, packed into real archives and run
// through the extractor, and the complete text is compared. Helpers nest: runs go into paragraphs,
// paragraphs into cells or a body, and the parts into an archive under the paths the extractor
// looks for. Further tests push sizes past the character and part limits and feed in damaged
// input. The last one goes through the chat file import, to see where the extracted text ends up
// in the record.
std::string word_body(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
         body + "</w:body></w:document>";
}
// The text is inserted unescaped, so callers must write &amp; themselves and can slip markup into
// the run, as "a&amp;b<w:tab/>tab" does.
std::string para(const std::string& text, const std::string& properties = "") {
  return "<w:p>" + properties + "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}
std::string styled(const std::string& style, const std::string& text) {
  return para(text, "<w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>");
}
std::string cell(const std::string& inner) { return "<w:tc><w:tcPr/>" + inner + "</w:tc>"; }

class OfficeDocs : public ::testing::Test {
 protected:
  fs::path archive(const std::string& name, const ZipEntries& entries) {
    auto path = dir_ / name;
    testing::write_zip(path, entries);
    return path;
  }
  // Writes to the same doc.zip on each call, so a test that extracts twice relies on write_zip
  // replacing the earlier archive.
  OfficeText extract(const ZipEntries& entries, std::string_view kind) {
    auto result = office_text_extract(archive("doc.zip", entries), kind);
    // EXPECT and an empty result, because the fatal ASSERT macros can't be used in a function that
    // returns a value.
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().detail());
    return result ? *result : OfficeText{};
  }
  // GoogleTest builds a new fixture object for each test, so archives from one test are not seen
  // by another.
  testing::TempFolder dir_;
};

TEST_F(OfficeDocs, WordParagraphsHeadingsListsAndTables) {
  // Covers the style names at their edges: "heading 9" has a level but is held to six marks, while
  // "Heading" and "HeadingX" have no number and give plain text. The field instruction at the end
  // is there to be left out.
  std::string body = styled("Title", "Report") + styled("Heading2", "Results") + styled("heading 9", "Deep") +
                     styled("Heading", "No level") + styled("HeadingX", "Not a number") +
                     para("first item", "<w:pPr><w:numPr><w:ilvl w:val=\"0\"/></w:numPr></w:pPr>") +
                     "<w:p></w:p><w:p></w:p><w:p></w:p>" +
                     para("a&amp;b<w:tab/>tab") + "<w:p><w:r><w:t>line</w:t><w:br/><w:t>break  </w:t></w:r></w:p>" +
                     "<w:tbl><w:tr>" + cell(para("a|b")) + cell(para(" one ") + para("two")) + "</w:tr><w:tr>" +
                     cell(para("c")) + cell("<w:p/>") + "</w:tr></w:tbl>" + para("after") +
                     "<w:p><w:r><w:instrText>HIDDEN</w:instrText></w:r></w:p>";
  auto text = extract({{"word/document.xml", word_body(body)}}, "word");
  // Three empty paragraphs shrink to one blank line and trailing blanks are cut. Inside a table, a
  // pipe is escaped, the two paragraphs of a cell are joined by a space and an empty cell keeps
  // its place, so the columns still line up.
  EXPECT_EQ(text.text,
            "# Report\n## Results\n###### Deep\nNo level\nNot a number\n- first item\n\n"
            "a&b\ttab\nline\nbreak\n| a\\|b | one two |\n| c |  |\n\nafter");
  EXPECT_FALSE(text.parts);
  // An archive without the main document part gives empty text, not an error.
  EXPECT_EQ(extract({{"word/other.xml", "x"}}, "word").text, "");
}

std::string workbook(const std::string& sheets) {
  return "<workbook xmlns:r=\"r\"><sheets>" + sheets + "</sheets></workbook>";
}
std::string rels(const std::string& body) { return "<Relationships>" + body + "</Relationships>"; }

TEST_F(OfficeDocs, ExcelSheetsCellsAndSharedStrings) {
  // Shared strings are addressed by position: 0 is "shared", 1 the empty entry, 2 "rich" without
  // its phonetic run and 3 the quoted one. The empty entry must keep its position or the later
  // ones would shift. The id rId2 occurs twice and the later target is used. Two sheets, one with
  // an unknown id and one with none, are to be skipped.
  ZipEntries entries = {
      {"xl/sharedStrings.xml",
       "<sst><si><t>shared</t></si><si/><si><r><t>ri</t></r><r><t>ch</t></r><rPh><t>PHON</t></rPh></si>"
       "<si><t>a,\"b\"</t></si></sst>"},
      {"xl/workbook.xml", workbook("<sheet name=\"Data\" r:id=\"rId1\"/><sheet r:id=\"rId2\"/>"
                                   "<sheet name=\"Lost\" r:id=\"rId9\"/><sheet name=\"NoId\"/>")},
      {"xl/_rels/workbook.xml.rels",
       rels("<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
            "<Relationship Id=\"rId2\" Target=\"/xl/worksheets/old.xml\"/>"
            "<Relationship Id=\"rId2\" Target=\"/xl/worksheets/sheet2.xml\"/>")},
      {"xl/worksheets/sheet1.xml",
       "<worksheet><sheetData>"
       "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><f>1+1</f><v>42.5</v></c>"
       "<c r=\"C1\" t=\"b\"><v>1</v></c><c r=\"D1\" t=\"b\"><v>0</v></c></row>"
       "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\" t=\"s\"><v>3</v></c><c t=\"s\"><v>99</v></c>"
       "<c t=\"inlineStr\"><is><t>inline</t></is></c></row>"
       "<row r=\"3\"><c r=\"AB3\"><v>x</v></c></row>"
       "<row r=\"4\"><c r=\"A4\" t=\"s\"><v>1</v></c><c r=\"B4\"/></row>"
       "<row r=\"5\"/>"
       "<row r=\"6\"><c r=\"XFD6\"><v>far</v></c></row>"
       "</sheetData></worksheet>"},
      {"xl/worksheets/sheet2.xml", "<worksheet><sheetData><row><c><v>s2</v></c></row></sheetData></worksheet>"},
  };
  auto text = extract(entries, "excel");
  // AB is column 1 * 26 + 2 = 28, so 27 commas come before the value.
  std::string ab = std::string(27, ',') + "x";
  // XFD is column 16,384, yet only 1,024 commas are written: the padding is capped, so one far
  // cell can't blow a row up.
  std::string far = std::string(1024, ',') + "far";
  // The formula cell shows its stored value, 42.5. The reference to shared string 99, which does
  // not exist, leaves an empty field, and rows 4 and 5, with nothing to show, produce no line. The
  // sheet without a name is called after its position.
  EXPECT_EQ(text.text, "## Sheet: Data\n\nshared,42.5,TRUE,FALSE\nrich,\"a,\"\"b\"\"\",,inline\n" + ab + "\n" + far +
                           "\n## Sheet: Sheet 2\n\ns2");
  // Sheets without a usable relationship are not counted.
  EXPECT_EQ(text.parts, "2 sheets");

  auto one = extract({{"xl/workbook.xml", workbook("<sheet name=\"Only\" r:id=\"a\"/>")},
                      {"xl/_rels/workbook.xml.rels", rels("<Relationship Id=\"a\" Target=\"xl/missing.xml\"/>")}},
                     "excel");
  EXPECT_EQ(one.text, "");
  // Here the relationship exists and just its part is absent, so the sheet is counted although it
  // gives no text, not even a heading.
  EXPECT_EQ(one.parts, "1 sheet");
}

TEST_F(OfficeDocs, PowerPointSlidesInNumberOrder) {
  auto slide = [](const std::string& paragraphs) { return "<p:sld><p:txBody>" + paragraphs + "</p:txBody></p:sld>"; };
  // Listed out of order on purpose: sorted as text, slide10 would come before slide2. Names
  // without digits after "slide" and the relationship file in the subfolder must not be taken for
  // slides.
  ZipEntries entries = {
      {"ppt/slides/slide10.xml", slide("<a:p><a:r><a:t>ten</a:t></a:r></a:p>")},
      {"ppt/slides/slide2.xml", slide("<a:p><a:r><a:t>two</a:t></a:r><a:br/><a:r><a:t>lines  </a:t></a:r></a:p>"
                                      "<a:p><a:r><a:t>  </a:t></a:r></a:p><a:p><a:r><a:t>next</a:t></a:r></a:p>")},
      {"ppt/slides/slide1.xml", slide("<a:p><a:r><a:t>one</a:t></a:r></a:p>")},
      {"ppt/slides/slide.xml", slide("<a:p><a:r><a:t>no number</a:t></a:r></a:p>")},
      {"ppt/slides/slide+.xml", slide("<a:p><a:r><a:t>lone sign</a:t></a:r></a:p>")},
      {"ppt/slides/_rels/slide1.xml.rels", "<Relationships/>"},
  };
  auto text = extract(entries, "powerpoint");
  // Headings number the slides by position, so slide10.xml becomes Slide 3. The paragraph of
  // blanks is dropped, and a line break inside a paragraph becomes a newline.
  EXPECT_EQ(text.text, "## Slide 1\n\none\n\n## Slide 2\n\ntwo\nlines\nnext\n\n## Slide 3\n\nten");
  EXPECT_EQ(text.parts, "3 slides");
  auto empty = extract({{"ppt/presentation.xml", "<p/>"}}, "powerpoint");
  EXPECT_EQ(empty.text, "");
  // A presentation without slides is a valid result with a count of zero.
  EXPECT_EQ(empty.parts, "0 slides");
}

TEST_F(OfficeDocs, CutAfterFourMillionCharacters) {
  // Two-byte characters: the cut counts characters, not bytes.
  std::string exact;
  // Four million characters of two bytes each make 8,000,000 bytes; a limit in bytes would cut
  // this text in half.
  for (int i = 0; i < 4'000'000; ++i) exact += "\xc3\xa9";
  auto kept = extract({{"word/document.xml", word_body(para(exact))}}, "word");
  // Text of exactly the limit stays whole and carries no note.
  EXPECT_EQ(kept.text, exact);
  auto cut = extract({{"word/document.xml", word_body(para(exact + "x"))}}, "word");
  // One character over: the first four million stay and the note is added after them, on top of
  // the limit.
  EXPECT_EQ(cut.text, exact + std::string(kOfficeCutNote));
}

TEST_F(OfficeDocs, SharedStringBombStopsAtTheCut) {
  // One 100,000-character string in 200,000 cells would be 20 billion characters.
  std::string rows;
  for (int r = 1; r <= 200; ++r) {
    rows += "<row>";
    for (int c = 0; c < 1000; ++c) rows += "<c t=\"s\"><v>0</v></c>";
    rows += "</row>";
  }
  // Both sheets point to the same part, so the repeated string would be written out for each of
  // them.
  ZipEntries entries = {
      {"xl/sharedStrings.xml", "<sst><si><t>" + std::string(100'000, 'x') + "</t></si></sst>"},
      {"xl/workbook.xml", workbook("<sheet name=\"S\" r:id=\"a\"/><sheet name=\"T\" r:id=\"a\"/>")},
      {"xl/_rels/workbook.xml.rels", rels("<Relationship Id=\"a\" Target=\"s.xml\"/>")},
      {"xl/s.xml", "<sheetData>" + rows + "</sheetData>"},
  };
  auto text = extract(entries, "excel");
  ASSERT_TRUE(text.text.ends_with(kOfficeCutNote));
  // With 13 characters of heading and 100,001 for each cell and its comma, the limit falls within
  // the 40th cell of the first row.
  EXPECT_EQ(text.text.size(), 4'000'000 + kOfficeCutNote.size());
  EXPECT_TRUE(text.text.starts_with("## Sheet: S\n\nxxx"));
  // The count covers both sheets even though the text ends inside the first.
  EXPECT_EQ(text.parts, "2 sheets");
}

TEST_F(OfficeDocs, PartReadStopsAt64MiB) {
  // A part that inflates past the bound is read only up to it (a few hundred KB in the archive):
  // the paragraph after the padding is never seen, and the character cut in two by the bound is
  // dropped rather than taken for invalid UTF-8.
  const std::string tail = "</w:body></w:document>";
  std::string start = word_body(para("before") + "<!--");
  // Takes off the closing tags that word_body added, so that the comment stays open for the
  // padding. The tail has to match the end of word_body exactly.
  start.resize(start.size() - tail.size());
  // The padding fills the part to one byte below the bound, so the first byte of the two-byte
  // character is the last one read and its second byte lies beyond.
  std::string huge = start + std::string(kOfficePartLimit - 1 - start.size(), ' ') + "\xc3\xa9" +
                     std::string(6u << 20, ' ') + "-->" + para("beyond") + tail;
  EXPECT_EQ(extract({{"word/document.xml", huge}}, "word").text, "before");
  // The same layout with just 1 MiB of padding: the text after the comment does appear, so above
  // it is the bound and not the comment that hides it.
  std::string small = word_body(para("before") + "<!--" + std::string(1u << 20, ' ') + "-->" + para("beyond"));
  EXPECT_EQ(extract({{"word/document.xml", small}}, "word").text, "before\nbeyond");
}

TEST_F(OfficeDocs, BrokenArchivesAndParts) {
  auto not_zip = dir_ / "plain.docx";
  std::ofstream(not_zip) << "just text";
  // Calls the extractor itself, as the helper above would report the expected failure as an error.
  auto refused = office_text_extract(not_zip, "word");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::InvalidInput);
  EXPECT_TRUE(refused.error().detail().starts_with("not a readable Office file: ")) << refused.error().detail();

  auto missing = office_text_extract(dir_ / "none.docx", "word");
  ASSERT_FALSE(missing);
  // A file that can't be opened is a different kind of error from one that opens but is no
  // archive.
  EXPECT_EQ(missing.error().kind(), ErrorKind::Io);

  // A single invalid byte refuses the whole document; there is no replacement character as in
  // plain text decoding.
  auto bad_utf8 = office_text_extract(archive("bad.docx", {{"word/document.xml", word_body(para("a\xff"))}}), "word");
  ASSERT_FALSE(bad_utf8);
  EXPECT_EQ(bad_utf8.error().detail(), "not a readable Office file: stream did not contain valid UTF-8");

  // A broken part of a workbook ends the whole extraction.
  auto bad_sheet = office_text_extract(
      archive("bad.xlsx", {{"xl/workbook.xml", workbook("<sheet name=\"S\" r:id=\"a\"/>")},
                           {"xl/_rels/workbook.xml.rels", rels("<Relationship Id=\"a\" Target=\"s.xml\"/>")},
                           {"xl/s.xml", "<row><c><v>\xc0</v></c></row>"}}),
      "excel");
  EXPECT_FALSE(bad_sheet);

  // Malformed XML is no failure: the text up to the unterminated tag.
  auto broken = extract({{"word/document.xml", word_body(para("kept")).substr(0, 200) + "<w:p><w:t>lost"}}, "word");
  EXPECT_EQ(broken.text, "");
  // Here the first paragraph is closed and its text stays; the second never closes and is dropped.
  auto truncated = extract({{"word/document.xml", "<w:p><w:t>kept</w:t></w:p><w:p><w:t>tail<w:t"}}, "word");
  EXPECT_EQ(truncated.text, "kept");
}

TEST_F(OfficeDocs, ChatFileImportCarriesTheText) {
  auto store = dir_ / "store";
  // The archive is named .bin on disk, so the kind has to come from the name handed to the import.
  auto docx = archive("report.bin", {{"word/document.xml", word_body(styled("Heading1", "Intro") + para("body"))}});
  auto word = chat_file_import(docx, "report.docx", false, store);
  ASSERT_TRUE(word);
  EXPECT_EQ(word->kind, "word");
  EXPECT_EQ(word->text, "# Intro\nbody");
  EXPECT_EQ(word->text_lines, 2u);
  EXPECT_FALSE(word->parts);

  // The sheet part has no outer elements and its cells no references, and the value is still
  // found.
  auto xlsx = archive("book.bin", {{"xl/workbook.xml", workbook("<sheet name=\"S\" r:id=\"a\"/>")},
                                   {"xl/_rels/workbook.xml.rels", rels("<Relationship Id=\"a\" Target=\"s.xml\"/>")},
                                   {"xl/s.xml", "<row><c><v>1</v></c></row>"}});
  auto excel = chat_file_import(xlsx, "book.xlsx", false, store);
  ASSERT_TRUE(excel);
  EXPECT_EQ(excel->parts, "1 sheet");
  EXPECT_EQ(excel->text, "## Sheet: S\n\n1");

  // A long text goes to a file of its own in the store.
  auto long_docx = archive("long.bin", {{"word/document.xml", word_body(para(std::string(100'001, 'z')))}});
  auto long_word = chat_file_import(long_docx, "long.docx", false, store);
  // Both are asserted together because the lines below read through the import result and its text
  // path.
  ASSERT_TRUE(long_word && long_word->text_path);
  EXPECT_FALSE(long_word->text);
  EXPECT_EQ(long_word->text_chars, 100'001u);
  EXPECT_EQ(fs::path(*long_word->text_path).filename(), "long.docx.txt");
  EXPECT_EQ(fs::file_size(*long_word->text_path), 100'001u);

  // An unreadable document keeps its kind and goes without text.
  auto plain = dir_ / "fake.bin";
  std::ofstream(plain) << "not an archive";
  auto fake = chat_file_import(plain, "fake.pptx", false, store);
  // The import succeeds even though the extraction is refused, so a damaged document can still be
  // handed to the chat. Its kind rests on the name alone.
  ASSERT_TRUE(fake);
  EXPECT_EQ(fake->kind, "powerpoint");
  EXPECT_FALSE(fake->text);
  EXPECT_FALSE(fake->parts);
}

}  // namespace
}  // namespace zuvo::chat_files
