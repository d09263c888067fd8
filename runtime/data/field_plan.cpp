// field_plan: the plan of a data file's fields, made at set-up.
#include "data/field_plan.h"

#include "data/file_chain.h"
#include "runtime.h"
#include "setup/setup_data_files.h"

// Arrays are sorted out first, since a text array is loaded through its slot's element table,
// which load_field handles. A number whose Esize has no direct load, such as an Integer of 3
// bytes, goes the general way too.
FieldLoad field_load(const VarSymbol& v) {
  if (v.flags & kVarArray) return FieldLoad::General;
  if (is_text_type(v.type)) return FieldLoad::Text;
  switch (v.type) {
    case ValueType::Integer:
    case ValueType::LongInteger:
      return v.esize == 2 ? FieldLoad::Int16 : v.esize == 4 ? FieldLoad::Int32 : FieldLoad::General;
    case ValueType::Real:
    case ValueType::Money:
      return v.esize == 8 ? FieldLoad::Double : v.esize == 4 ? FieldLoad::Single : FieldLoad::General;
    case ValueType::Date:
    case ValueType::Time:
      return v.esize == 4 ? FieldLoad::Int32 : FieldLoad::General;
    case ValueType::Boolean:
      return v.esize == 1 ? FieldLoad::Byte : FieldLoad::General;
    default:
      return FieldLoad::General;
  }
}

void make_field_plan(Runtime& rt, int file) {
  FileSymbol& f = rt.image.files[file];
  int count = 0;
  for_each_field(rt, file, [&](VarSymbol&) { ++count; });
  // One step is the least asked for, so a file without fields does not ask for an empty block.
  auto* steps = static_cast<FieldStep*>(data_file_block(static_cast<size_t>(count > 0 ? count : 1) * sizeof(FieldStep),
                                                        "field plan"));
  // Places must advance as in load_other_values: behind a record of 100 bytes, a Char of Esize 10
  // gets 100 and the next text 111.
  int32_t text = f.record_length;
  int i = 0;
  for_each_field(rt, file, [&](VarSymbol& v) {
    steps[i++] = FieldStep{&v, text, v.offset, v.esize > 0 ? v.esize : 0, field_load(v)};
    text += static_cast<int32_t>(field_text_bytes(v));
  });
  f.field_steps = steps;
  f.field_step_count = static_cast<int16_t>(count);
}
