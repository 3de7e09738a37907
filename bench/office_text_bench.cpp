// Office text of a .docx whose document part is 20 MB beside the decompression floor: `unzip -p`
// of the same part to /dev/null. Goal: at most 3 times the floor.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "../tests/chat_files/zip_writer.hpp"
#include "../tests/support/temp_folder.hpp"
#include "chat_files/office_text.hpp"

namespace zuvo {
namespace {

// The size is tested before a paragraph is added, so the text ends slightly above 20,000,000
// bytes, plus the closing tags. The entity, the two-byte letters, the tab and the second run make
// each paragraph more than one plain stretch of text.
std::string document_part() {
  std::string xml = "<?xml version=\"1.0\"?><w:document><w:body>";
  int n = 0;
  while (xml.size() < 20'000'000) {
    // The hex escapes stop at "s" and at the space because neither is a hex digit; a letter from a
    // to f there would join the escape.
    xml += "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">"
           "Paragraph " + std::to_string(++n) + " says r\xC3\xA9sum\xC3\xA9 &amp; more</w:t></w:r>"
           "<w:r><w:tab/><w:t>tail text of the line</w:t></w:r></w:p>";
  }
  return xml + "</w:body></w:document>";
}

// folder must stay declared above file, whose initializer uses it.
struct Fixture {
  testing::TempFolder folder;
  std::filesystem::path file = folder / "big.docx";
  Fixture() { testing::write_zip(file, {{"word/document.xml", document_part()}}); }
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void BM_OfficeTextDocx(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    auto text = chat_files::office_text_extract(f.file, "word");
    if (!text) state.SkipWithError("extraction failed");
    benchmark::DoNotOptimize(text->text.data());
  }
}

// The command is built once, but each timed round includes starting the shell and unzip.
void BM_UnzipReference(benchmark::State& state) {
  auto& f = fixture();
  std::string command = "unzip -p '" + f.file.string() + "' word/document.xml > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("unzip failed");
  }
}

BENCHMARK(BM_UnzipReference)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OfficeTextDocx)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace zuvo

BENCHMARK_MAIN();
