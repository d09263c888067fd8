// PRINT end to end: every item kind through zar, output compared whole.
#include <gtest/gtest.h>

#include "e2e_run.h"

namespace output_e2e {
namespace {

}  // namespace
}  // namespace output_e2e
