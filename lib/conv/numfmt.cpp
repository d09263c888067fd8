// numfmt: reads a number picture once for moneytoa and longtoa by a
// prepared picture: its sub-field for each sign, as sign_picture reads it.
#include "conv/conv.h"
#include "conv/convint.h"

#include <new>

namespace conv {

namespace {

// The sub-fields lie in the format's own storage: below, equal to and above 0.
detail::SignPicture* subfields(NumberFormat& f) {
  static_assert(sizeof(detail::SignPicture) * 3 <= sizeof f.subfields, "room for three sub-fields");
  static_assert(alignof(detail::SignPicture) <= 8, "the sub-fields' storage is aligned for them");
  return reinterpret_cast<detail::SignPicture*>(f.subfields);
}

}  // namespace

const detail::SignPicture& detail::prepared_sign_picture(const NumberFormat& f, int sign) {
  const auto* sub = reinterpret_cast<const detail::SignPicture*>(f.subfields);
  return sub[sign < 0 ? 0 : sign == 0 ? 1 : 2];
}

int numfmt(const char* picture, NumberFormat* out) {
  out->ready = false;
  const size_t length = picture ? strnlen(picture, sizeof out->text) : 0;
  if (picture == nullptr || length == sizeof out->text) return -4;
  std::memcpy(out->text, picture, length + 1);
  detail::SignPicture* sub = subfields(*out);
  for (int i = 0; i < 3; ++i) {
    new (&sub[i]) detail::SignPicture();
    detail::read_sign_picture(out->text, i - 1, &sub[i]);
  }
  out->ready = true;
  return 0;
}

}  // namespace conv
