// zasm: the text form assembles to the expected words, lists back to text
// that assembles to the same bytes, and reports mistakes with their line.
#include "zasm.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "code_check.h"
#include "load_report.h"

namespace {

// Every statement layout, every expression code, tables with chains.
const char* kEverything = R"(
file _parmf
var $page type=integer len=2
file data path="/d/data" flags=1
var key type=string len=10 esize=10 flags=ki
var amt type=money len=8 esize=8
var arr type=real len=40 esize=8 elem=5 flags=a
file _varf
var tot type=money flags=t total=amt
proc sub
string "lit"
const 2
main:
    test @1 yes no ( var key str "abc" eq )
yes:
    set @2 pagelength ( const 60 )
    set @3 77 ( const 1 )
    skip @4 ( const 5 )
    print @5 tab ( const 10 )
    print @6 tabrel ( const 2 )
    print @7 bp
    print @8 nl
    print @9 value ( var amt )
    print @10 len ( var amt ) ( const 8 )
    print @11 lenprec ( var amt ) ( const 8 ) ( const 2 )
    print @12 prec ( var amt ) ( const 2 )
    print @13 using ( var amt ) ( str "###.##" )
    print @14 4
no:
    check @15 data 0 0 afterc start fields var key elem arr ( const 1 )
    return @16
afterc:
    break @17 afterb end page
    return @18
afterb:
    break @19 afterr start report
    return @20
afterr:
    select @21 all data cont cond tree sort
cond:
    .expr ( var key str "a*" eq )
tree:
    .node and t1 t2
t1:
    .leaf var key
t2:
    .leaf str "x\ty\"z\x01"
sort:
    .sort var key asc elem arr ( const 2 ) desc
cont:
    open @22 data
    read @23 data
    update @24 data
    delete @25 data
    insert @26 data
    assign @27 amt ( var amt const 1.5 add neg )
    assignel @28 arr ( const 1 ) ( lookup var amt )
    assignel @29 arr ( const 2 ) ( lookup elem arr ( const 3 ) lookup 7 )
    skip @30 ( eof data full data error data not date year month day round time hour minute second stop )
    skip @31 ( sub mul div rem idiv pow lt le gt ge ne and or 11 )
    select @32 first data fin 0 0 0
    call @33 sub
    .word 11 34
    goto @35 fin
sub:
    return @36
fin:
    end @37
    .word 1 2 3
)";

// A failed assembly is recorded with EXPECT, because gtest's ASSERT macros can only return from
// void functions. The caller goes on with whatever bytes holds, so its later checks may fail too.
std::vector<uint8_t> assemble_ok(const std::string& text) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(assemble_report(text, &bytes, &error)) << error;
  return bytes;
}

// The name r.rpt passed here is printed in the listing's heading line, which ListingOfASmallReport
// expects word for word, so the two must change together.
std::string list_ok(const std::vector<uint8_t>& bytes) {
  std::string text, error;
  EXPECT_TRUE(disassemble(bytes, "r.rpt", &text, &error)) << error;
  return text;
}

TEST(Zasm, EverythingLoadsAndPassesTheCodeCheck) {
  std::vector<uint8_t> bytes = assemble_ok(kEverything);
  ReportImage im;
  std::string message;
  EXPECT_TRUE(load_report(bytes.data(), bytes.size(), "r", im, &message)) << message;
}

// Bytes go to text and back. Equal bytes show that the listing lost nothing the assembler encodes,
// and the last check that listing again changes no text.
TEST(Zasm, ListingAssemblesToTheSameBytes) {
  std::vector<uint8_t> bytes = assemble_ok(kEverything);
  std::string listing = list_ok(bytes);
  std::vector<uint8_t> again = assemble_ok(listing);
  EXPECT_EQ(again, bytes) << listing;
  EXPECT_EQ(list_ok(again), listing);
}

// The listing names targets by word index, not by source label: call, print and end fill words 0
// to 13, so p comes back as L14, also as the start of proc p. The path moves to the string table
// and is shown as #0, and the 1 in the expression becomes a const line. Attributes left out of the
// source appear with their defaults, such as elem=1.
TEST(Zasm, ListingOfASmallReport) {
  std::vector<uint8_t> bytes = assemble_ok(R"(
file cust path="$HOME/c"
var no type=integer len=2 esize=2 flags=k
proc p
main:
    call @10 p
    print @11 value ( var no const 1 add )
    end @12
p:
    return @13
)");
  EXPECT_EQ(list_ok(bytes),
            "; zasm listing of r.rpt\n"
            ".main L0\n"
            "\n"
            "file cust path=#0 flags=0 link=no\n"
            "var no file=cust link=-1 flags=k type=integer len=2 esize=2 elem=1 total=-1 sub=-1\n"
            "proc p start=L14\n"
            "string \"$HOME/c\"\n"
            "const 1\n"
            "\n"
            "L0:\n"
            "    call @10 L14\n"
            "    print @11 value ( var no const 1 add )\n"
            "    end @12\n"
            "L14:\n"
            "    return @13\n");
}

TEST(Zasm, WordsOfStatementsAndExpressions) {
  ReportModel m;
  std::string error;
  ASSERT_TRUE(assemble(R"(
file f
var a
var b
string "first"
const 7
main:
    goto @3 next
next:
    assign @9 b ( str "second" str "first" const 7 const 0.5 elem a ( const 1 ) )
    break @1 main start fields var a elem b ( const 2 )
    end
)", &m, &error)) << error;
  // In the assign line, 51, 9, 1 is the statement, its line and variable b; then come pairs of
  // code and operand, such as 53, 2 for the string at index 2. The elem subscript is an expression
  // with its own closing 32, so two 32s stand together, the second closing the whole.
  const std::vector<int16_t> expected = {
      1, 3, 3,                                              // goto at line 3 to index 3
      51, 9, 1, 53, 2, 53, 0, 50, 0, 50, 1, 52, 0, 50, 2, 32, 32,
      9, 1, 0, 1, 1, 2, 51, 0, 52, 1, 50, 3, 32,            // field list: count 2
      30, 12};                                              // default line: the text line
  EXPECT_EQ(m.code, expected);
  EXPECT_EQ(m.strings, (std::vector<std::string>{"first", "", "second"}));  // file path "" interned before code
  // Each value is stored once here, in order of first use after the declared one. const 7 reuses
  // index 0, 0.5 and the subscript 1 get 1 and 2, and the subscript 2 in the break gets 3, as in
  // the words 50, 3 above.
  EXPECT_EQ(m.constants, (std::vector<double>{7, 0.5, 1, 2}));
  ASSERT_EQ(m.files.size(), 1u);
  EXPECT_EQ(m.files[0].var_link, 0);   // fields chained in declaration order
  EXPECT_EQ(m.vars[0].link, 1);
  EXPECT_EQ(m.vars[1].link, -1);
}

TEST(Zasm, MistakesNameTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"main:\n frobnicate @1\n", "line 2: unknown statement: frobnicate"},
      {"main:\n goto @1 nowhere\n", "line 2: undefined label: nowhere"},
      {"file a_name_of_seventeen\n", "line 1: name longer than 16 characters: a_name_of_seventeen"},
      {"main:\n skip @1 ( const 1\n", "line 2: missing ) to end the expression"},
      {"file f\nvar x\nvar x\nmain:\n skip @1 ( var x )\n", "line 5: ambiguous var name (use #index): x"},
      {"file f\nvar x flags=kz\n", "line 2: unknown flag letter: z"},
      {"a:\na:\n end\n", "line 2: label defined twice: a"},
      {"string \"open\n", "line 1: unterminated string"},
      {"main: file f\n", "line 1: a label must stand before code, not before file"},
      {"main:\n skip @1 ( plus )\n", "line 2: unknown expression code: plus"},
      {"main:\n end @1 extra\n", "line 2: unexpected extra"},
      {"main:\n skip @1 ( var nosuch )\n", "line 2: unknown var: nosuch"},
      {"main:\n .word 70000\n", "line 2: not a 16-bit word: 70000"},
      {"string \"bad \\q\"\n", "line 1: bad escape in string"},
      {"main:\n print @1 len ( const 1 )\n", "line 2: print len takes 2 expression(s), not 1"},
      {"main:\n print @1 nl ( const 1 )\n", "line 2: print nl takes 0 expression(s), not 1"},
  };
  for (const Case& c : cases) {
    ReportModel m;
    std::string error;
    EXPECT_FALSE(assemble(c.text, &m, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// A numeric target is taken as written, so 500 assembles although the code has only three words.
// The goto is code, line, target, hence the complaint about word 2. It is listed on a line
// starting with a semicolon, which the assembler skips, so the bytes stay the same.
TEST(Zasm, DamagedCodeIsStillListed) {
  std::vector<uint8_t> bytes = assemble_ok("main:\n goto @1 500\n");
  std::string listing = list_ok(bytes);
  EXPECT_NE(listing.find("; code check failed at word 2: statement target out of range\n"), std::string::npos)
      << listing;
  EXPECT_EQ(assemble_ok(listing), bytes);
}

TEST(Zasm, UnreadableTablesAreRefused) {
  std::string text, error;
  EXPECT_FALSE(disassemble({0xD0, 0x08, 5}, "x.rpt", &text, &error));
  EXPECT_EQ(error, "x.rpt is not a compiled report");
}

}  // namespace

namespace {

// The indented blocks of the Examples section of docs/zasm.md, except the
// trace listing.
std::vector<std::string> documented_examples() {
  // If the page cannot be opened the loop reads nothing and the result is empty, which the
  // caller's count of four then reports.
  std::ifstream in(std::string(ZAR_SOURCE_DIR) + "/docs/zasm.md");
  std::vector<std::string> blocks;
  std::string line, block;
  bool in_examples = false;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) in_examples = (line == "## Examples");
    if (!in_examples) continue;
    // Four spaces are cut off and deeper indentation stays. Any other line ends the block, an
    // empty one included, so an example with an empty line inside would count as two.
    if (line.rfind("    ", 0) == 0) {
      block += line.substr(4) + "\n";
    } else if (!block.empty()) {
      if (block.rfind("Line\t", 0) != 0) blocks.push_back(block);
      block.clear();
    }
  }
  if (!block.empty()) blocks.push_back(block);
  return blocks;
}

TEST(Zasm, DocumentedExamplesAssembleAndLoad) {
  std::vector<std::string> blocks = documented_examples();
  ASSERT_EQ(blocks.size(), 4u);
  for (size_t i = 0; i < blocks.size(); ++i) {
    std::vector<uint8_t> bytes = assemble_ok(blocks[i]);
    ReportImage im;
    std::string message;
    // The fourth example must assemble and then be refused by the loader, so the order of the
    // examples in the page matters.
    bool damaged_example = (i == 3);
    EXPECT_EQ(load_report(bytes.data(), bytes.size(), "r", im, &message), !damaged_example) << blocks[i];
  }
}

}  // namespace

namespace {

// Random lines built from zasm's own words: assembling them either fails
// with a line number or gives a report the loader reads or refuses cleanly.
TEST(Zasm, RandomTextNeverBreaksTheAssembler) {
  const char* words[] = {"file", "var", "proc", "string", "const", ".magic", ".main", ".word", ".expr", ".node",
                         ".leaf", ".sort", "goto", "call", "return", "test", "set", "skip", "print", "check",
                         "break", "select", "open", "end", "assign", "assignel", "(", ")", "\"t\"", "#", "#1",
                         "-1", "0", "7", "x", "x:", "main:", "path=\"p\"", "link=x", "file=#0", "flags=kz",
                         "type=long", "@3", "@", "var", "elem", "str", "const", "lookup", "stop", "add", "nl",
                         "value", "start", "fields", "all", "asc", "=", "a=", "\"\\x4\"", "70000", "1e999"};
  // The seed is fixed and std::mt19937 gives the same numbers on every platform, so a failing
  // round comes back on the next run. Standard distributions may differ between libraries; plain
  // remainders do not.
  std::mt19937 rng(99);
  int assembled = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    int lines = 1 + static_cast<int>(rng() % 6);
    for (int l = 0; l < lines; ++l) {
      int n = static_cast<int>(rng() % 7);
      for (int k = 0; k < n; ++k) text += std::string(words[rng() % std::size(words)]) + " ";
      text += "\n";
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!assemble_report(text, &bytes, &error)) {
      EXPECT_EQ(error.rfind("line ", 0), 0u) << text << "\n" << error;
      continue;
    }
    ReportImage im;
    std::string message;
    // What assembles either loads, with no message, or is refused as a
    // whole with the loader's own words.
    ++assembled;
    if (load_report(bytes.data(), bytes.size(), "r", im, &message)) {
      EXPECT_EQ(message, "") << text;
    } else {
      EXPECT_TRUE(message == "r is not a compiled report" ||
                  message == "r must be re-compiled with new compiler")
          << text << "\n" << message;
    }
  }
  // Guards the test itself: if nearly every text were refused by the assembler, the loader checks
  // above would hardly run and the test would still pass.
  EXPECT_GT(assembled, 30);
}

}  // namespace
