// fclongpic: the current country's long picture in place, without a copy:
// the text stays as it is until the set changes (fcountry, fcreset). The
// conversions know it by its address and read its sub-fields once per set.
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {

const char* fclongpic() { return detail::country().integer; }

}  // namespace conv
