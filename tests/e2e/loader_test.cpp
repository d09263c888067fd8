// The loader's refusals: wrong magic numbers, truncated and damaged files,
// and every table index, chain link and code target out of range.
#include <gtest/gtest.h>

#include <functional>

#include "e2e/e2e_texts.h"
#include "report_format.h"
#include "support/zar_run.h"
#include "zasm.h"

namespace {

// The check is EXPECT because an ASSERT can't be used in a function that returns a value. After a
// failed assembly the test therefore goes on with whatever bytes there are.
std::vector<uint8_t> assembled(const std::string& text) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(assemble_report(text, &bytes, &error)) << error;
  return bytes;
}

// Overwrites one little-endian 16-bit word at a byte offset, not a word index. The bound is on at
// + 1 because both bytes must lie inside the report. A failed ASSERT leaves only this function, so
// the caller goes on with the bytes unchanged.
void put16(std::vector<uint8_t>& b, size_t at, int v) {
  ASSERT_LT(at + 1, b.size());
  put_le16(b.data() + at, static_cast<int16_t>(v));
}

using Bytes = std::vector<uint8_t>;

// The bytes are made by a function, not stored, so that each case is assembled inside the loop,
// under its own title; a failure in assembled() or put16() is then reported with that title.
struct DamageCase {
  const char* title;
  std::function<Bytes()> make;
};

// The message contains the file's name, so a test that compares with it has to write its report as
// r.rpt.
const char* kNotCompiled = "zar: r.rpt is not a compiled report\n";

// One FILE entry with a path and two fields, one PROC, one string, one constant.
const char* kFull = R"(
file data path="/data/x"
var a type=integer len=2
var b type=real len=8
proc p start=main
const 2.5
main:
    end @1
)";

// Offset of the FILE count in a report with n code words.
size_t file_count_at(int n) { return 6 + 2 * static_cast<size_t>(n); }

// Damage is made in three ways: bytes are cut off, a word is overwritten with put16, or the
// report's text itself asks for a bad index (#9) or target (500). The last way needs an assembler
// that lets such values through, since assembled() expects success.
TEST(Loader, RefusesDamagedReports) {
  // A code target must leave room for a statement, which takes at least an opcode and a line
  // number. "goto @1 2" fills words 0 to 2, so target 2 is inside the code but on its last word,
  // and is refused like 500.
  const DamageCase cases[] = {
      {"empty file", [] { return Bytes{}; }},
      {"one byte", [] { return Bytes{0xD0}; }},
      {"other magic", [] { Bytes b = assembled(kEndOnly); put16(b, 0, 0x1234); return b; }},
      {"magic bytes swapped", [] { Bytes b = assembled(kEndOnly); b[0] = 0x08; b[1] = 0xD0; return b; }},
      {"negative code size", [] { Bytes b = assembled(kEndOnly); put16(b, 2, -1); return b; }},
      {"code size past the end", [] { Bytes b = assembled(kEndOnly); put16(b, 2, 0x7000); return b; }},
      {"cut inside the header", [] { Bytes b = assembled(kEndOnly); b.resize(5); return b; }},
      {"cut inside the code", [] { Bytes b = assembled(kEndOnly); b.resize(8); return b; }},
      {"no FILE count", [] { Bytes b = assembled(kEndOnly); b.resize(file_count_at(2)); return b; }},
      {"FILE count past the end", [] { Bytes b = assembled(kEndOnly); put16(b, file_count_at(2), 5); return b; }},
      {"negative FILE count", [] { Bytes b = assembled(kEndOnly); put16(b, file_count_at(2), -1); return b; }},
      {"negative VAR count", [] { Bytes b = assembled(kEndOnly); put16(b, file_count_at(2) + 2, -3); return b; }},
      {"VAR count past the end", [] { Bytes b = assembled(kEndOnly); put16(b, file_count_at(2) + 2, 1); return b; }},
      {"PROC count past the end", [] { Bytes b = assembled(kEndOnly); put16(b, file_count_at(2) + 4, 2); return b; }},
      {"STRING count past the end", [] { Bytes b = assembled(kEndOnly); put16(b, file_count_at(2) + 6, 1); return b; }},
      {"no CONSTANT count", [] { Bytes b = assembled(kEndOnly); b.resize(b.size() - 2); return b; }},
      {"CONSTANT count past the end", [] { Bytes b = assembled(kEndOnly); put16(b, b.size() - 2, 1); return b; }},
      {"cut inside a constant", [] { Bytes b = assembled(kFull); b.resize(b.size() - 3); return b; }},
      {"string length 0", [] {
         // With no constants the report ends in the string's length word (2 bytes), "ab" with its
         // zero (3 bytes) and the CONSTANT count (2 bytes), so offsets are counted back from the
         // end.
         Bytes b = assembled("string \"ab\"\nmain:\n end @1\n");
         put16(b, b.size() - 2 - 3 - 2, 0);  // length word before "ab\0"
         return b;
       }},
      {"string without its terminating zero", [] {
         Bytes b = assembled("string \"ab\"\nmain:\n end @1\n");
         // Steps back over the 2 bytes of the CONSTANT count to the string's last byte, its zero.
         // The length stays right, so only the missing terminator can cause the refusal.
         b[b.size() - 2 - 1] = 'c';
         return b;
       }},
      {"string longer than the file", [] {
         Bytes b = assembled("string \"ab\"\nmain:\n end @1\n");
         // Only 5 bytes follow the length word, so a length of 100 reaches past the end of the
         // file.
         put16(b, b.size() - 2 - 3 - 2, 100);
         return b;
       }},
      {"FILE path index out of range", [] {
         Bytes b = assembled("file f path=\"\"\nmain:\n end @1\n");
         // The path index is at byte 20 of a FILE entry. With 2 code words the count is at 6 + 4 =
         // 10, the entry starts at 12 and the index is at 32.
         put16(b, file_count_at(2) + 2 + 20, 7);
         return b;
       }},
      {"negative FILE path index", [] {
         Bytes b = assembled("file f path=\"\"\nmain:\n end @1\n");
         // Minus one is refused as well, so it can't be used to say that a file has no path.
         put16(b, file_count_at(2) + 2 + 20, -1);
         return b;
       }},
      {"FILE Var Link out of range", [] { return assembled("file f link=#4\nmain:\n end @1\n"); }},
      {"FILE Var Link -2", [] { return assembled("file f link=-2\nmain:\n end @1\n"); }},
      {"VAR Link out of range", [] { return assembled("file f\nvar x link=#9\nmain:\n end @1\n"); }},
      {"VAR file number out of range", [] { return assembled("file f\nvar x file=#3\nmain:\n end @1\n"); }},
      {"VAR file number without a FILE table", [] { return assembled("var x file=#0\nmain:\n end @1\n"); }},
      {"VAR Total out of range", [] { return assembled("file f\nvar x total=#9\nmain:\n end @1\n"); }},
      {"field chain that loops", [] { return assembled("file f\nvar a link=b\nvar b link=a\nmain:\n end @1\n"); }},
      {"PROC start out of range", [] { return assembled("proc p start=99\nmain:\n end @1\n"); }},
      {"MAIN entry out of range", [] { return assembled(".main 40\nmain:\n end @1\n"); }},
      {"negative MAIN entry", [] { return assembled(".main -1\nmain:\n end @1\n"); }},
      {"MAIN entry on the last word", [] { return assembled(".main 1\nmain:\n end @1\n"); }},
      {"empty code", [] { return assembled(""); }},
      {"GOTO target out of range", [] { return assembled("main:\n goto @1 500\n"); }},
      {"GOTO target on the last word", [] { return assembled("main:\n goto @1 2\n"); }},
      {"CALL target out of range", [] { return assembled("main:\n call @1 -5\n end @2\n"); }},
      {"Test target out of range", [] { return assembled("main:\n test @1 ok 99 ( const 1 )\nok:\n end @2\n"); }},
      {"statement runs off the end", [] { return assembled("main:\n .word 11 5\n"); }},
      {"CALL falls off the end", [] { return assembled("p:\n return @2\nmain:\n call @1 p\n"); }},
      {"operand past the end", [] { return assembled("main:\n .word 1 5\n"); }},
      {"expression without end marker", [] { return assembled("const 1\nmain:\n .word 6 1 50 0\n"); }},
      {"constant index out of range", [] { return assembled("main:\n skip @1 ( const #3 )\n end @2\n"); }},
      {"VAR index out of range in Assign", [] { return assembled("main:\n assign @1 #2 ( )\n end @2\n"); }},
      {"VAR index out of range in an expression", [] { return assembled("main:\n skip @1 ( var #0 )\n end @2\n"); }},
      {"string index out of range", [] { return assembled("main:\n skip @1 ( str #9 )\n end @2\n"); }},
      {"FILE index out of range in READ", [] { return assembled("main:\n read @1 #4\n end @2\n"); }},
      {"FILE index out of range in Eof", [] { return assembled("main:\n skip @1 ( eof #4 )\n end @2\n"); }},
      {"subscript VAR out of range", [] {
         // The outer element x is valid, as VAR 0; only the index inside the subscript is bad, so
         // the loader has to check nested expressions too.
         return assembled("file f\nvar x\nmain:\n skip @1 ( elem x ( var #7 ) )\n end @2\n");
       }},
      {"subscript without its own end marker", [] {
         // Raw words are used because the notation with parentheses would close the subscript as
         // well as the expression around it.
         return assembled("file f\nvar x\nmain:\n .word 6 1 52 0 32\n end @2\n");
       }},
      {"lookup VAR out of range", [] { return assembled("main:\n skip @1 ( lookup var #5 )\n end @2\n"); }},
      {"PRINT expression index out of range", [] { return assembled("main:\n print @1 value ( const #2 )\n end @2\n"); }},
      {"Break AT skip target out of range", [] { return assembled("main:\n break @1 900 start page\n end @2\n"); }},
      {"Break AT block past the end", [] { return assembled("main:\n break @1 main start report\n"); }},
      {"Break AT negative field count", [] { return assembled("main:\n .word 9 1 after 1 1 -1\nafter:\n end @2\n"); }},
      {"Break AT field VAR out of range", [] {
         // The skip target and the block are in order, and the report has no VAR table at all, so
         // the field's index 3 is the only damage.
         return assembled("main:\n break @1 after start fields var #3\n return @2\nafter:\n end @3\n");
       }},
      {"CHECK FILE index out of range", [] {
         return assembled("main:\n check @1 #2 0 0 after end page\n return @2\nafter:\n end @3\n");
       }},
      {"SELECT continuation out of range", [] { return assembled("file f\nmain:\n select @1 all f 300 0 0 0\n"); }},
      {"SELECT condition out of range", [] {
         // FILE index and continuation are valid here, so that the refusal can come only from the
         // condition's address 400, far beyond this short code.
         return assembled("file f\nmain:\n select @1 all f next 400 0 0\nnext:\n end @2\n");
       }},
      {"SELECT condition tree that loops", [] {
         // Both children of the node are the node itself. Each address is within the code, so a
         // range check alone would pass it, and a walk that doesn't notice the loop would never
         // end.
         return assembled("file f\nmain:\n select @1 all f next 0 t 0\nt:\n .node and t t\nnext:\n end @2\n");
       }},
      {"SELECT condition tree leaf out of range", [] {
         // The tree is well formed down to its leaf, but the report has no fields, so VAR 6
         // doesn't exist.
         return assembled("file f\nmain:\n select @1 all f next 0 t 0\nt:\n .leaf var #6\nnext:\n end @2\n");
       }},
      {"SELECT condition tree child out of range", [] {
         return assembled("file f\nmain:\n select @1 all f next 0 t 0\nt:\n .node eq 0 700\nnext:\n end @2\n");
       }},
      {"SELECT sort list past the end", [] {
         // The list is the last thing in the code and nothing ends it after its one entry, so
         // reading on for the next entry leaves the code.
         return assembled("file f\nvar k\nmain:\n select @1 all f next 0 0 s\nnext:\n end @2\ns:\n .word 51 0\n");
       }},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.title);
    ZarSandbox box;
    box.write_file("r.rpt", c.make());
    // Even with -d nothing but the refusal may appear, which means that the whole report is
    // checked before any table is dumped.
    RunResult r = box.run({"-d", "r.rpt"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kNotCompiled);
    EXPECT_EQ(r.status, 1);
  }
}

TEST(Loader, PreviousCompilerVersionMustBeRecompiled) {
  ZarSandbox box;
  Bytes b = assembled(kEndOnly);
  // Only the first two bytes differ from a good report, which starts with 0xD0 0x08. The other
  // magic number alone must bring the message about compiling again, in place of the general
  // refusal.
  b[0] = 0xD1;
  b[1] = 0x08;
  box.write_file("old.rpt", b);
  RunResult r = box.run({"old.rpt"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "zar: old.rpt must be re-compiled with new compiler\n");
  EXPECT_EQ(r.status, 1);
}

// At a boundary the parts before the cut are whole, so the loader has to notice that the next
// count or entry is absent. The last cut, 146, keeps a CONSTANT count of 1 with no constant after
// it.
TEST(Loader, RefusesEveryCutAtAPartBoundary) {
  Bytes full = assembled(kFull);
  // header 6, code 2 words, FILE count + 1 entry, VAR count + 2, PROC count + 1,
  // STRING count + "/data/x", CONSTANT count + 1.
  std::vector<size_t> cuts = {0, 2, 4, 6, 10, 12, 42, 44, 78, 112, 114, 132, 134, 136, 144, 146};
  // The cuts are fixed offsets, so this stops the test if the format or kFull changes and they no
  // longer fall on boundaries. The parts add up as 6 + 4 + (2 + 30) + (2 + 2 * 34) + (2 + 18) + (2
  // + 2 + 8) + (2 + 8) = 154.
  ASSERT_EQ(full.size(), 154u);
  for (size_t cut : cuts) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    ZarSandbox box;
    box.write_file("r.rpt", Bytes(full.begin(), full.begin() + static_cast<long>(cut)));
    RunResult r = box.run({"r.rpt"});
    EXPECT_EQ(r.err, kNotCompiled);
    EXPECT_EQ(r.status, 1);
  }
}

TEST(Loader, BytesAfterTheConstantsAreNotRead) {
  ZarSandbox box;
  // The report's data file, at the path its FILE entry names.
  std::string full = kFull;
  // The 7 characters of the absolute path become a relative one, so that the run opens the file
  // made in the sandbox.
  full.replace(full.find("/data/x"), 7, "x");
  // The run goes beyond loading and looks up the report's fields in the file's dictionary, so both
  // a and b must be there for status 0.
  box.make_data_file("x", "field a integer\nfield b real\n");
  Bytes b = assembled(full.c_str());
  // The bytes go after the last constant, where no count covers them, so the offsets and counts
  // before them stay right.
  b.insert(b.end(), {1, 2, 3, 4, 5});
  box.write_file("r.rpt", b);
  RunResult r = box.run({"-P0", "r.rpt"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(Loader, UnreachableWordsAreNotChecked) {
  // Words that no statement reaches (here after End of code) may hold anything.
  ZarSandbox box;
  // End of code fills words 0 and 1 and nothing jumps past it. The loader follows the statements
  // from the entry and doesn't scan the code word by word, so 9999 and -7 are not taken for
  // indexes or targets.
  box.assemble("r.rpt", "main:\n end @1\n .word 1 2 9999 -7 52\n");
  RunResult r = box.run({"-P0", "r.rpt"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
