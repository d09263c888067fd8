// A report image built in memory for the SELECT tests: one data file "cust"
// (FILE 0) and another "other" (FILE 1), their fields, and condition trees
// and sort lists written as code words.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/selection_state.h"
#include "opcodes.h"
#include "report_image.h"
#include "values/value_heap.h"

// Collects fields, constants, strings and code words in vectors and copies them once into the
// ReportImage that the analysis reads. The leaf and node calls return code indexes that go into
// the next node call, so a tree grows from its leaves up. Whatever is added after the first
// image() call does not reach the image. The files point into slots_ of this object, so it has to
// stay in place while its image is in use. Key descriptors are made apart from the image, by
// descriptor.
inline constexpr int16_t kEq = 84, kGt = 82, kGe = 83, kLt = 80, kLe = 81, kAndNode = 86;

class SelectImage {
 public:
  SelectImage() {
    add_file("cust");
    add_file("other");
  }

  int16_t field(const char* name, int16_t file, uint16_t flags, int16_t type = ValueType::LongInteger,
                int16_t esize = 4) {
    // The braces zero the symbol, so members not set below are 0.
    VarSymbol v{};
    std::strncpy(v.name, name, kNameBytes);
    v.file = file;
    v.flags = flags;
    v.type = type;
    v.esize = esize;
    v.length = esize;
    v.elements = 1;
    v.link = -1;
    vars_.push_back(v);
    return static_cast<int16_t>(vars_.size() - 1);
  }
  // A double does not fit into a 16-bit code word, so the code holds this index instead.
  int16_t constant(double x) {
    constants_.push_back(x);
    return static_cast<int16_t>(constants_.size() - 1);
  }
  int16_t string(const char* s) {
    strings_.push_back(s);
    return static_cast<int16_t>(strings_.size() - 1);
  }

  // Nodes; each returns its code index.
  int16_t leaf_const(double x) { return emit({50, constant(x)}); }
  int16_t leaf_var(int16_t var) { return emit({51, var}); }
  int16_t leaf_str(const char* s) { return emit({53, string(s)}); }
  // The operands are arguments and therefore written before the node itself. C++ leaves open which
  // of the two is written first, so a test must not count on their relative places.
  int16_t node(int16_t op, int16_t left, int16_t right) { return emit({op, left, right}); }
  int16_t words(const std::vector<int16_t>& w) { return emit(w); }

  // Builds the image on the first call; every VAR gets value slots of its
  // type. Later calls return the same image.
  ReportImage& image() {
    ReportImage& im = image_;
    if (built_) return im;
    im.code_size = static_cast<int>(code_.size());
    // The extra element keeps the request above zero bytes, for which calloc may return null.
    im.code.reset(static_cast<int16_t*>(std::calloc(code_.size() + 1, sizeof(int16_t))));
    // An empty vector may have a null data(), which memcpy must not be given even for zero bytes.
    if (!code_.empty()) std::memcpy(im.code.get(), code_.data(), code_.size() * sizeof(int16_t));
    im.file_count = static_cast<int>(files_.size());
    im.files.reset(static_cast<FileSymbol*>(std::calloc(files_.size(), sizeof(FileSymbol))));
    for (size_t i = 0; i < files_.size(); ++i) {
      std::strncpy(im.files[i].name, files_[i].c_str(), kNameBytes);
      // The analysis fills these slots through the image, and slots() shows the same array to the
      // tests.
      im.files[i].lookup_pattern = slots_[i];
      im.files[i].key_number = im.files[i].index_number = -1;
    }
    im.var_count = static_cast<int>(vars_.size());
    im.vars.reset(static_cast<VarSymbol*>(std::calloc(vars_.size() + 1, sizeof(VarSymbol))));
    for (size_t i = 0; i < vars_.size(); ++i) {
      im.vars[i] = vars_[i];
      // Each VAR gets two separate value structures, and the destructor releases both.
      im.vars[i].value = value_structure_new();
      im.vars[i].value->type = vars_[i].type;
      im.vars[i].other_value = value_structure_new();
      im.vars[i].other_value->type = vars_[i].type;
    }
    im.string_count = static_cast<int>(strings_.size());
    im.strings.reset(static_cast<char**>(std::calloc(strings_.size() + 1, sizeof(char*))));
    for (size_t i = 0; i < strings_.size(); ++i) im.strings[i] = strdup(strings_[i].c_str());
    im.constant_count = static_cast<int>(constants_.size());
    im.constants.reset(static_cast<double*>(std::calloc(constants_.size() + 1, sizeof(double))));
    if (!constants_.empty()) std::memcpy(im.constants.get(), constants_.data(), constants_.size() * sizeof(double));
    built_ = true;
    return im;
  }

  ~SelectImage() {
    // Without a call of image() there are no values to release and no files to walk.
    if (!built_) return;
    for (int f = 0; f < image_.file_count; ++f) clear_slots(f);
    for (int i = 0; i < image_.var_count; ++i) {
      value_release(image_.vars[i].value);
      value_release(image_.vars[i].other_value);
    }
  }

  // Emptying each slot after the release keeps a second pass from releasing the same values again.
  // The match list points into these slots, so it is reset with them.
  void clear_slots(int f) {
    for (KeySlot& s : slots_[f]) {
      value_release(s.lower);
      value_release(s.upper);
      s = KeySlot{};
    }
    image_.files[f].match_list = nullptr;
  }

  KeySlot* slots(int f) { return slots_[f]; }

 private:
  void add_file(const char* name) { files_.push_back(name); }
  // Returns where the words begin. After the filler word a first leaf of two words lies at 1, the
  // next at 3 and the node joining them at 5.
  int16_t emit(const std::vector<int16_t>& w) {
    if (code_.empty()) code_.push_back(0);  // code index 0 is "none"
    int16_t at = static_cast<int16_t>(code_.size());
    code_.insert(code_.end(), w.begin(), w.end());
    return at;
  }

  std::vector<int16_t> code_;
  std::vector<std::string> files_;
  std::vector<VarSymbol> vars_;
  std::vector<double> constants_;
  std::vector<std::string> strings_;
  // One row for each file the constructor adds; a third file would need a third row, since image()
  // takes a row by file number.
  KeySlot slots_[2][kLookupSlots] = {};
  ReportImage image_;
  bool built_ = false;
};

// Takes at most kKeyComponents fields. Unused places are 0, which is also the number of the first
// VAR, so only the components count tells which places are valid.
inline KeyDescriptor descriptor(bool ordered, std::vector<int16_t> components) {
  KeyDescriptor d{};
  d.ordered = ordered ? 1 : 0;
  d.components = static_cast<int16_t>(components.size());
  for (int j = 0; j < kKeyComponents; ++j) d.component[j] = j < d.components ? components[j] : 0;
  return d;
}
