// fmtmatch: the number of leading characters of a text that equal those of
// a word, A-Z compared as a-z; counting stops at the end of the word, at a
// blank in the text or at the first difference.
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {

int fmtmatch(const char* text, const char* word) {
  if (text == nullptr || word == nullptr) return 0;
  int n = 0;
  while (word[n] != '\0' && text[n] != ' ' &&
         detail::lower(text[n]) == detail::lower(word[n]))
    ++n;
  return n;
}

}  // namespace conv
