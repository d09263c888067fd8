// fcmoneypic: the current country's money picture in place, without a copy:
// the text stays as it is until the set changes (fcountry, fcreset). The
// conversions know it by its address and read its sub-fields once per set.
#include "conv/conv.h"
#include "conv/convint.h"

namespace conv {

const char* fcmoneypic() { return detail::country().money; }

}  // namespace conv
