// payload_ref: the reference held in a Value's payload whatever its type —
// a text, or the element store of an array Value (whose type is that of its
// elements) — read and written without relying on how the payload is laid
// out or aligned.
#pragma once

#include <cstring>

#include "values/value.h"

inline char* payload_ref(const Value& v) {
  char* p;
  std::memcpy(&p, &v.payload, sizeof p);
  return p;
}

inline void copy_payload(Value& to, const Value& from) { std::memcpy(&to.payload, &from.payload, sizeof to.payload); }
