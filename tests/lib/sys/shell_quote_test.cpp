// Tests of quoting for the shell: the quoted forms, the snprintf-like
// length, and that the shell reads every quoted name back unchanged.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "sys/syscmd.h"

namespace {

// Checks the quoting of text for the shell against fixed forms, against buffers too small for the
// result, and against the shell itself. as_word calls shell_quote twice: a null buffer of size 0
// yields the length n, then a buffer of n + 1 bytes takes the text and its terminator, which the
// final resize cuts off. Both the table of forms and the round trip go through it.
std::string as_word(const std::string& text) {
  size_t n = sys::shell_quote(nullptr, 0, text.c_str());
  std::string out(n + 1, '\0');
  EXPECT_EQ(sys::shell_quote(out.data(), out.size(), text.c_str()), n);
  out.resize(n);
  return out;
}

TEST(ShellQuote, GivesTheExpectedForms) {
  struct Case {
    const char* text;
    const char* quoted;
  } cases[] = {
      {"/tmp/sA0001K2", "/tmp/sA0001K2"},
      {"a-b_c.d+e,f:g@h%i=j", "a-b_c.d+e,f:g@h%i=j"},
      {"", "''"},
      {"my dir/sA", "'my dir/sA'"},
      {"it's", "'it'\\''s'"},
      {"'", "''\\'''"},
      {"$HOME", "'$HOME'"},
      {"a;rm -rf x", "'a;rm -rf x'"},
      {"~user", "'~user'"},
      {"*", "'*'"},
  };
  for (const Case& c : cases) EXPECT_EQ(as_word(c.text), c.quoted) << c.text;
}

TEST(ShellQuote, ASmallBufferHoldsTheTerminatedBeginningAndTheFullLengthIsReturned) {
  char buf[5];
  // Seven characters and two quotes make 9. The five bytes hold the first four characters, opening
  // quote included, and the terminator.
  EXPECT_EQ(sys::shell_quote(buf, sizeof buf, "a b c d"), 9u);  // 'a b c d'
  EXPECT_STREQ(buf, "'a b");
  char one[1] = {'x'};
  EXPECT_EQ(sys::shell_quote(one, 1, "plain"), 5u);
  EXPECT_EQ(one[0], '\0');
  char exact[6];
  EXPECT_EQ(sys::shell_quote(exact, sizeof exact, "plain"), 5u);
  EXPECT_STREQ(exact, "plain");
}

TEST(ShellQuote, TheShellReadsEveryQuotedTextBackAsOneWord) {
  char tmpl[] = "/tmp/shell_quote_testXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  std::string out = dir + "/out";
  const std::string texts[] = {
      "plain", "two words", "it's", "''", "\"double\"", "$HOME and ${PATH}", "`date`", "$(date)",
      "back\\slash", "new\nline", "tab\there", "*?[a]", "-n", "a;b|c&d>e<f", "~", "!bang", "#hash", "",
      "\x01\x7f\xc3\xa9",
  };
  for (const std::string& text : texts) {
    // The number of words and the word itself, as the shell sees them.
    std::string line = "set -- " + as_word(text) + "; printf '%d:%s' $# \"$1\" > " + as_word(out);
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
    std::ifstream in(out, std::ios::binary);
    std::string seen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The 1 is the shell's own word count: a text that split would give a higher number, and the
    // empty text must still count as one word.
    EXPECT_EQ(seen, "1:" + text) << line;
  }
  unlink(out.c_str());
  rmdir(dir.c_str());
}

}  // namespace
