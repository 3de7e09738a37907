/*
 * Checks the path from dictated text to final text: fillers removed, corrections applied, spacing
 * tidied and a closing full stop added, both step by step and through clean_dictated_text, whose
 * options turn the filler and full stop steps on or off. Corrections are a map from heard form to
 * written form that gets compiled before use. The cache tests check that equal dictionaries share
 * one compiled result, also when several threads ask at once.
 */
#include <gtest/gtest.h>

#include <thread>

#include "dictation/clean_up.hpp"
#include "dictation/settings.hpp"

namespace zuvo::dictation {
namespace {

struct Case {
  const char* in;
  const char* out;
};

TEST(CleanUp, FillersGoAsWholeWordsOnly) {
  // Punctuation is off so that only filler removal shows. A filler takes the comma after it along,
  // but a full stop stays: "Hmm." leaves ".". Case is ignored for letters outside ASCII too, and
  // "znaci" without its accent goes like "znači".
  CleanUpOptions options{.clean_fillers = true, .punctuate = false};
  for (const Case& c : {Case{"Um, I think, uh, we should go", "I think, we should go"},
                        Case{"the umbrella and humming", "the umbrella and humming"},
                        Case{"ZNAČI idemo, znači sutra znaci", "idemo, sutra"},
                        Case{"Hmm.", "."},
                        Case{"um, uh, erm,", ""},
                        Case{"  \t\u00A0 ", ""},
                        Case{"mislim da ovaj onaj radi", "da radi"}}) {
    EXPECT_EQ(clean_dictated_text(c.in, options, {}), c.out) << c.in;
  }
  EXPECT_EQ(clean_dictated_text("um hello", {.clean_fillers = false, .punctuate = false}, {}), "um hello");
}

TEST(CleanUp, SpacingIsTidiedWhateverTheSettings) {
  // A run of two or more spaces, tabs or newlines becomes one plain space, while a single one
  // between words stays as it is, such as the lone tab. Space before punctuation and at both ends
  // goes.
  for (const Case& c : {Case{"Hello , world !", "Hello, world!"}, Case{"a   b", "a b"}, Case{"a\tb", "a\tb"},
                        Case{"a \u3000b", "a b"}, Case{"x\u2003;", "x;"}, Case{" a\n\nb ", "a b"},
                        // Runs kept as they stand between runs that change: what follows moves down.
                        Case{"one two  three four , five\u00A0six\t\tseven .", "one two three four, five\u00A0six seven."}}) {
    EXPECT_EQ(tidy_spacing(c.in), c.out) << c.in;
    EXPECT_EQ(clean_dictated_text(c.in, {.clean_fillers = false, .punctuate = false}, {}), c.out) << c.in;
  }
}

TEST(CleanUp, AFullStopClosesTheText) {
  CleanUpOptions options{.clean_fillers = true, .punctuate = true};
  // Only a full stop, question mark, exclamation mark or ellipsis counts as an ending; a comma or
  // closing quote still gets a stop after it. Text that is empty, or becomes empty once "uh" is
  // gone, gets none.
  for (const Case& c : {Case{"Thanks", "Thanks."}, Case{"Really?", "Really?"}, Case{"Stop!", "Stop!"},
                        Case{"Done.", "Done."}, Case{"Wait\u2026", "Wait\u2026"}, Case{"hello,", "hello,."},
                        Case{"say \u201Chi\u201D", "say \u201Chi\u201D."}, Case{"", ""}, Case{"uh", ""}}) {
    EXPECT_EQ(clean_dictated_text(c.in, options, {}), c.out) << c.in;
  }
}

TEST(CleanUp, CorrectionsReplaceWholeWordsLongestFirst) {
  Corrections corrections{{"foo bar", "Foo Bar"}, {"foo", "Foo"}, {"c++", "C++"}, {"v.2", "V2"}, {".net", ".NET"}};
  // "foo bar" wins over "foo" where both fit; in "foo barn" the longer form would end inside a
  // word, so only "foo" is replaced. The dot is literal, so "vx2" stays. The edge rule holds at
  // the front as well: ".net" needs a word character before it.
  for (const Case& c : {Case{"foo bar baz foo", "Foo Bar baz Foo"}, Case{"FOO BAR", "Foo Bar"},
                        Case{"food foo", "food Foo"}, Case{"foo barn", "Foo barn"}, Case{"v.2 vx2", "V2 vx2"},
                        // A form ending in a non-word character needs a word character after it.
                        Case{"use c++ now", "use c++ now"}, Case{"c++x", "C++x"},
                        Case{"a.net", "a.NET"}, Case{"a .net", "a .net"}}) {
    EXPECT_EQ(apply_corrections(c.in, corrections), c.out) << c.in;
  }
  EXPECT_EQ(apply_corrections("Ćevap ćevap", {{"ćevap", "Čevap"}}), "Čevap Čevap");
}

// Where a form ends when the character after it is the pattern's edge, also at the text's end
// where that edge may be the end itself.
TEST(CleanUp, CorrectionsEndWhereTheirFormEnds) {
  Corrections corrections{{"a.b", "AB"}, {"a.", "A-"}, {"c.", "C."}, {"d", "D"}, {"\u0107evap", "\u010Cevap"}};
  // In "a.bc" the form "a.b" fails because "c" follows, so "a." matches instead, with "b" as the
  // word character it needs: "A-bc". That following character is looked at but not used up, so in
  // "c.d" the "d" is still free to match by itself: "C.D". At the very end of a text "a." finds no
  // word character and stays.
  for (const Case& c : {Case{"x a.b", "x AB"}, Case{"a.bc", "A-bc"}, Case{"a.b a.", "AB a."},
                        Case{"c.d", "C.D"}, Case{"c.dd", "C.dd"}, Case{"d", "D"},
                        Case{"\u0107evap.", "\u010Cevap."}, Case{"\u0107evap", "\u010Cevap"}}) {
    EXPECT_EQ(apply_corrections(c.in, corrections), c.out) << c.in;
  }
}

TEST(CleanUp, InvalidBytesBecomeReplacementCharacters) {
  // The stray 0xFF and the cut-off 0xC3 each become one U+FFFD, and spacing is still tidied around
  // them.
  EXPECT_EQ(clean_dictated_text("a\xFF  b \xC3", {.clean_fillers = true, .punctuate = false}, {}),
            "a\uFFFD b \uFFFD");
  // A three-byte sequence cut after two bytes gives one replacement character, not two.
  EXPECT_EQ(tidy_spacing("\xE2\x80 ,x"), "\uFFFD,x");
}

TEST(CorrectionsCache, KeepsTheCompiledDictionaryUntilItChanges) {
  CorrectionsCache cache;
  Corrections corrections{{"zuvo forge", "ZUVOFORGE"}};
  auto first = cache.compiled(corrections);
  // The argument is a separate but equal map, so the cache has to compare contents; the same
  // pointer coming back means nothing was compiled again.
  EXPECT_EQ(cache.compiled(Corrections{{"zuvo forge", "ZUVOFORGE"}}), first);
  corrections["zuvo forge"] = "ZuvoForge";
  auto changed = cache.compiled(corrections);
  EXPECT_NE(changed, first);
  EXPECT_EQ(changed->apply("open zuvo forge"), "open ZuvoForge");
  // Whoever holds the older result keeps it unchanged, with its old words, after the cache has
  // moved on.
  EXPECT_EQ(first->apply("open zuvo forge"), "open ZUVOFORGE");
  EXPECT_TRUE(cache.compiled({})->empty());
}

// A clean-up that asks while a take's warm-up still compiles the same dictionary waits for that
// compile and gets its result; a changed dictionary is compiled once more.
TEST(CorrectionsCache, AsksDuringACompileShareIt) {
  CorrectionsCache cache;
  Corrections corrections;
  for (int i = 0; i < 300; ++i) corrections["heard " + std::to_string(i)] = "Written" + std::to_string(i);
  // Asking whether it is ready must not compile: the count below is still 1 after the threads.
  EXPECT_FALSE(cache.ready(corrections));
  std::vector<std::shared_ptr<const CompiledCorrections>> answers(4);
  std::vector<std::thread> askers;
  // Each thread writes to its own element of a vector that was sized beforehand, so the references
  // stay valid; the answers are read only after the joins.
  for (auto& answer : answers) askers.emplace_back([&] { answer = cache.compiled(corrections); });
  for (auto& asker : askers) asker.join();
  EXPECT_EQ(cache.compile_count(), 1u);
  EXPECT_TRUE(cache.ready(corrections));
  for (const auto& answer : answers) EXPECT_EQ(answer, answers[0]);
  EXPECT_EQ(answers[0]->apply("say heard 42 and heard 299"), "say Written42 and Written299");
  corrections["heard 0"] = "Zero";
  EXPECT_FALSE(cache.ready(corrections));
  EXPECT_EQ(cache.compiled(corrections)->apply("heard 0"), "Zero");
  EXPECT_EQ(cache.compile_count(), 2u);
}

TEST(CleanUp, AUserEntryOverridesABuiltInOne) {
  Corrections corrections = builtin_corrections();
  // Ties the test to the size of the built-in list, so a change in the number of entries has to be
  // made here too.
  ASSERT_EQ(corrections.size(), 8u);
  EXPECT_EQ(apply_corrections("open Zuvo Forge now", corrections), "open ZUVOFORGE now");
  corrections["zuvo forge"] = "ZuvoForge";
  // Default options have both steps on: "um" goes and a full stop is added. The entry was replaced
  // under its existing key, so only the new form remains.
  EXPECT_EQ(clean_dictated_text("um open zuvo forge", {}, corrections), "open ZuvoForge.");
}

}  // namespace
}  // namespace zuvo::dictation
