// svg_plot: a small line plot as SVG, both axes in powers of ten: one line
// of points per series, a legend beside it.
#pragma once

#include <string>
#include <vector>

namespace suite {

struct Series {
  std::string name;
  int group = 0;                                 // series of one group share a colour
  bool dashed = false;                           // references are dashed
  std::vector<std::pair<double, double>> points;  // x, y; both above zero
};

// The whole SVG document.
std::string svg_plot(const std::string& title, const std::string& x_label, const std::string& y_label,
                     const std::vector<Series>& series);

}  // namespace suite
